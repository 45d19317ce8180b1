// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/WaveTable.h"
#include "designer/wave/WaveSamples.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// y = f(x) over one period, x = column / 256 (0 at column 0, 255/256 at the last).
//
//   formula := [ "y" "=" ] sum
//   sum     := product { ("+" | "-" | "−") product }
//   product := signed { ("*" | "×" | "/" | "÷") signed }
//   signed  := ("-" | "−" | "+") signed | power
//   power   := atom [ "^" signed ]                      right-associative: 2^3^2 = 2^9
//   atom    := number | "x" | "pi" | function "(" sum { "," sum } ")" | "(" sum ")"
//   number  := digits [ "." [digits] ] | "." digits, then optionally e[+-]digits
//
// -x^2 is -(x^2); 2^-1 is 0.5. Functions (angles in radians, log natural): sin cos tan abs sqrt
// exp log floor ceil with one argument, min max with two, clamp(v, lo, hi) = min(max(v, lo), hi).
// Names are taken in any letter case; spaces are ignored. Messages give the 1-based column of
// the fault in characters: at 7: ")" expected.
namespace tabulor {

enum class FormulaScale {
    Normalised, // min -> 0, max -> 255 (as the harmonic mix; a flat result gives 128)
    Clamped,    // each value rounded (ties to even) and clamped to 0..255
};

// An operator or a function: its name as written, how many values it takes and what it makes of
// them. Formula.cpp holds one row for each.
struct FormulaOperation;

// A parsed formula: a small stack program, made once and run for each column.
class Formula {
public:
    struct Instruction {
        enum class Kind : unsigned char { Number, X, Apply } kind;
        const FormulaOperation* operation; // for Kind::Apply
        int column;                        // where it was written (1-based), for messages
        double value;                      // for Kind::Number
    };

    // The value at x, or nothing when some step gives an infinite or undefined value; then
    // `failure` (when given) says which step, as a message without the place in the table.
    std::optional<double> at(double x, QString* failure = nullptr) const;

    std::vector<Instruction> program;
    int stackDepth = 0;
};

struct FormulaParse {
    std::optional<Formula> formula;
    QString error; // empty on success
};

// Formulas longer than this many characters, or nested deeper than kFormulaMaxNesting, are
// refused rather than parsed.
inline constexpr int kFormulaMaxLength = 4096;
inline constexpr int kFormulaMaxNesting = 100;

FormulaParse parseFormula(QStringView text);

struct FormulaValues {
    WaveSamples samples{};
    // Empty on success; otherwise the first step that gave no finite value and the column of
    // the table where it happened: at 5: division by zero at column 0 (x = 0).
    QString error;
};
FormulaValues formulaSamples(const Formula& formula);

struct FormulaTable {
    WaveTable table{};
    QString error; // the parser's or the evaluation's message; empty on success
};
// Parses, evaluates at the 256 columns and scales into a table.
FormulaTable formulaTable(QStringView text, FormulaScale scale);

} // namespace tabulor
