// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "designer/raster/WaveTable.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

// Tools that reshape a table: each one a pure function from table to table, the same result for
// the same input every time. Values are rounded to nearest with ties to even and clamped to
// 0..255 wherever a rule makes fractions or leaves the range.
namespace tabulor {

enum class ToolArgument {
    None,  // the tool takes no argument
    Whole, // a whole number
    Real,  // any decimal number
};

// One tool: one row of waveTools(), which drives the command line and the tool window.
struct WaveTool {
    const char* name;    // on the command line: --tool NAME[=ARG]
    const char* caption; // in the window
    ToolArgument argument;
    double defaultArgument; // used when ARG is left out
    double minArgument;     // the range ARG must lie in, both ends included
    double maxArgument;
    WaveTable (*apply)(const WaveTable& table, double argument);
};

// normalise:      the smallest value becomes 0 and the largest 255, linearly, ties to even; a
//                 flat table has nothing to stretch and stays as it is.
// centre:         every value moves by the same whole number, 127.5 - mean rounded (ties to
//                 even), then clamped: the shape is kept and the mean lands within 0.5 of 127.5.
// invert:         v -> 255 - v.
// reverse:        column c takes column 255 - c.
// shift-left=n:   column c takes column (c + n) mod 256, n = 0..255 (default 1).
// shift-right=n:  column c takes column (c - n) mod 256, n = 0..255 (default 1).
// smooth=n:       a cyclic moving average of n columns centred on c, n = 1..256 (default 3); for
//                 an even n the window has n + 1 columns, the two ends weighing one half each, so
//                 the wave does not move by half a column. Exact rational mean, ties to even.
// mirror:         the first half kept, the second half its mirror image: column c >= 128 takes
//                 column 255 - c.
// halve-period:   two periods in the table: column c takes column 2c mod 256.
// double-period:  half a period in the table: column c takes column c / 2, an odd column the
//                 mean of its two neighbours c div 2 and c div 2 + 1 (mod 256), ties to even.
// scale=k:        about the mid line: v -> 127.5 + k · (v - 127.5), k = -16..16 (default 0.5);
//                 k = 1 changes nothing, k = -1 inverts.
// offset=n:       v -> v + n, n = -255..255 (default 16), clamped. Whole numbers only: a table
//                 holds whole numbers, and half a step would round alternate values apart.
std::span<const WaveTool> waveTools();

// The tool named `name` (letter case does not count), or nullptr.
const WaveTool* findWaveTool(QStringView name);

// A tool with its argument, ready to apply.
struct ToolStep {
    const WaveTool* tool = nullptr;
    double argument = 0;
    WaveTable apply(const WaveTable& table) const { return tool->apply(table, argument); }
};

struct ToolParse {
    std::optional<ToolStep> step;
    QString error; // empty on success
};

// "NAME" or "NAME=ARG" as --tool takes it; the message names what is wrong (an unknown tool with
// the list of tools, an argument to a tool that takes none, a missing, malformed or out of range
// argument).
ToolParse parseTool(QStringView text);

} // namespace tabulor
