// SPDX-License-Identifier: GPL-3.0-or-later
// The formula parser and its evaluation into a table.
#include "designer/wave/Formula.h"

#include <QPoint>
#include <QTest>
#include <algorithm>

using tabulor::FormulaScale;

using Spots = QList<QPoint>;

// Tests the path from formula text to table. The slots value and fault cover parseFormula, which
// yields either a formula or a message; notFinite, table and normalisedScaleFree go through
// formulaTable, which evaluates at x = column / 256 and fits the results into 0..255. Each of
// these slots runs once per row of its _data partner.
class TestFormula : public QObject {
    Q_OBJECT
private slots:
    void value_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("value");
        // Grouped from the right this is 2^9 = 512; from the left it would be 8^2 = 64.
        QTest::newRow("^ is right-associative") << "y = 2^3^2" << 0.0 << 512.0;
        // Reads as -(2^2); the other binding would give +4.
        QTest::newRow("unary minus binds looser than ^") << "-2^2" << 0.0 << -4.0;
        QTest::newRow("negative exponent") << "2^-1" << 0.0 << 0.5;
        // 1 + 6 - 1 = 6, where 8/4/2 is (8/4)/2 = 1. Grouped from the right it would be 4 and the
        // sum 3.
        QTest::newRow("* before +, left to right") << "1 + 2*3 - 8/4/2" << 0.0 << 6.0;
        QTest::newRow("Unicode signs") << u"2 × 3 ÷ 4 − 1"_qs << 0.0 << 0.5;
        // Signs may be stacked: 1 + 1 + 1.
        QTest::newRow("double minus") << "1 - -1 + --1" << 0.0 << 3.0;
        QTest::newRow("parentheses") << "(1 + 2) * (3 - (4 - 2))" << 0.0 << 3.0;
        QTest::newRow("min and max") << "min(x, 0.25) + max(1, 2)" << 0.5 << 2.25;
        // One value above the range, one below and one inside: 3 + 0 + 0.5.
        QTest::newRow("clamp") << "clamp(5, 0, 3) + clamp(-5, 0, 3) + clamp(x, 0, 3)" << 0.5 << 3.5;
        QTest::newRow("sqrt abs floor ceil")
            << "sqrt(16) + abs(-2) + floor(2.7) + ceil(2.2)" << 0.0 << 11.0;
        QTest::newRow("sin cos tan of pi") << "sin(pi/2) + cos(0) + tan(0)" << 0.0 << 2.0;
        QTest::newRow("names in any letter case") << "Y = SIN(2*PI*X)" << 0.25 << 1.0;
        // Digits may be missing on either side of the point, and the exponent may use either case:
        // 0.5 + 10 + 0.2 + 3.
        QTest::newRow("number forms") << ".5 + 1.e1 + 2E-1 + 3." << 0.0 << 13.7;
        QTest::newRow("x itself") << "x" << 0.75 << 0.75;
        // Holds only if log is the natural logarithm, the inverse of exp.
        QTest::newRow("exp of log") << "exp(log(3))" << 0.0 << 3.0;
    }
    void value() {
        QFETCH(QString, formula);
        QFETCH(double, x);
        QFETCH(double, value);
        const tabulor::FormulaParse p = tabulor::parseFormula(formula);
        // Must come before the formula is used, since a failed parse leaves it empty; the parser's
        // own message then becomes the failure text.
        QVERIFY2(p.formula, qPrintable(p.error));
        const std::optional<double> v = p.formula->at(x);
        QVERIFY(v);
        // The tolerance allows for rounding in sums such as 13.7 and in the sine of an inexact pi.
        // The message prints 17 digits, enough to tell any two doubles apart.
        QVERIFY2(qAbs(*v - value) < 1e-12,
                 qPrintable(QStringLiteral("%1, not %2").arg(*v, 0, 'g', 17).arg(value)));
    }

    // What a user types wrong, with the exact message; columns count characters from 1.
    void fault_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("error");
        // Something missing at the end is reported one past the last character: five characters,
        // so column 6.
        QTest::newRow("unclosed call") << "sin(x"
                                       << "at 6: \")\" expected";
        // Columns count from the start of the whole text, with the "y =" part included.
        QTest::newRow("unclosed call after y =") << "y = sin(2*pi*x"
                                                 << "at 15: \")\" expected";
        QTest::newRow("unclosed parenthesis") << "(1 + x * 2"
                                              << "at 11: \")\" expected";
        QTest::newRow("misspelt function") << "y=sine(x)"
                                           << "at 3: unknown name \"sine\"";
        // The name y is accepted only in front of the equals sign, not as a variable.
        QTest::newRow("y on the right") << "x + y"
                                        << "at 5: unknown name \"y\"";
        // A wrong number of arguments is reported at the function's name, not at the parenthesis
        // where the count becomes known.
        QTest::newRow("min with one argument") << "min(x)"
                                               << "at 1: \"min\" takes 2 arguments, not 1";
        QTest::newRow("sin with two") << "1 + sin(1, 2)"
                                      << "at 5: \"sin\" takes 1 argument, not 2";
        QTest::newRow("clamp with two") << "clamp(x,0)"
                                        << "at 1: \"clamp\" takes 3 arguments, not 2";
        QTest::newRow("empty call") << "sin()"
                                    << "at 1: \"sin\" takes 1 argument, not 0";
        // The column is that of the x found instead of the parenthesis, after the space has been
        // skipped.
        QTest::newRow("function without parentheses") << "sin x"
                                                      << "at 5: \"(\" expected after \"sin\"";
        QTest::newRow("empty") << ""
                               << "at 1: empty formula";
        // Spaces are skipped before the end is noticed, so the column is 4 and not 1.
        QTest::newRow("only spaces") << "   "
                                     << "at 4: empty formula";
        QTest::newRow("only y =") << "y = "
                                  << "at 5: empty formula";
        QTest::newRow("implicit product") << "2x"
                                          << "at 2: unexpected \"x\"";
        // Without digits after it the e is no exponent, so the number ends at 2 and the e is left
        // over.
        QTest::newRow("2e is no number") << "2e"
                                         << "at 2: unexpected \"e\"";
        QTest::newRow("one ) too many") << "sin(x))"
                                        << "at 7: unexpected \")\"";
        QTest::newRow("a second =") << "x = 1"
                                    << "at 3: unexpected \"=\"";
        // At the end of the text there is no character to quote, so the message lacks the "not"
        // part that the next row has.
        QTest::newRow("operator at the end") << "1 +"
                                             << "at 4: number, name or \"(\" expected";
        QTest::newRow("two operators") << "1 + * 2"
                                       << "at 5: number, name or \"(\" expected, not \"*\"";
        // In UTF-8 bytes the second sign would stand at 6, because the first one takes two bytes.
        QTest::newRow("Unicode sign counted as one column")
            << u"2 × ÷ 3"_qs << u"at 5: number, name or \"(\" expected, not \"÷\""_qs;
        QTest::newRow("stray character") << "3 $ 4"
                                         << "at 3: unexpected character \"$\"";
        QTest::newRow("control character escaped") << "x\x07"
                                                   << "at 2: unexpected character \"\\x07\"";
        // The literal exceeds the largest double, about 1.8e308, and is refused while parsing,
        // before any column is evaluated.
        QTest::newRow("number beyond double") << "1e999 * x"
                                              << "at 1: number \"1e999\" out of range";
        // The error falls on the x, the first character after the hundredth parenthesis.
        QTest::newRow("100 parentheses deep")
            << QString(100, u'(') + u'x' + QString(100, u')') << "at 101: nested too deeply";
        // 2048 * 2 + 1 = 4097 characters, one more than allowed. This message carries no column.
        QTest::newRow("too long") << QStringLiteral("x+").repeated(2048) + u'x'
                                  << "formula longer than 4096 characters";
        QTest::newRow("far too long")
            << QString(1 << 20, u'x') << "formula longer than 4096 characters";
    }
    void fault() {
        QFETCH(QString, formula);
        QFETCH(QString, error);
        const tabulor::FormulaParse p = tabulor::parseFormula(formula);
        QCOMPARE(p.error, error);
        // A message and a formula never come together in these cases, so callers can test either
        // one.
        QVERIFY(!p.formula);
    }
    // One parenthesis fewer than the refused row in fault_data, so the two tests together fix the
    // limit from both sides.
    void deepestAccepted() {
        const tabulor::FormulaParse p =
            tabulor::parseFormula(QString(99, u'(') + u'x' + QString(99, u')'));
        QVERIFY2(p.formula, qPrintable(p.error));
        QCOMPARE(*p.formula->at(0.5), 0.5);
    }

    // Non-finite values stop the evaluation at the first column where they happen.
    void notFinite_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("error");
        QTest::newRow("log of 0") << "log(x)"
                                  << "at 1: \"log\" gives no finite value at column 0 (x = 0)";
        // Column 128 is x = 128 / 256 = 0.5, the one place where the divisor is zero. The position
        // points at the division sign.
        QTest::newRow("division by zero in the middle")
            << "1/(x-0.5)"
            << "at 2: division by zero at column 128 (x = 0.5)";
        QTest::newRow("root of a negative")
            << "sqrt(x - 0.5)"
            << "at 1: \"sqrt\" gives no finite value at column 0 (x = 0)";
        // The power leaves the range of double once 400 * x passes about 308.25, that is x >
        // 0.7706. Column 197 is still below this, column 198 is the first above.
        QTest::newRow("power overflows late")
            << "10^(400*x)"
            << "at 3: \"^\" gives no finite value at column 198 (x = 0.7734375)";
        // exp overflows for arguments above about 709.78: column 181 gives 707.03, column 182
        // gives 710.94.
        QTest::newRow("exp overflows late")
            << "exp(1000*x)"
            << "at 1: \"exp\" gives no finite value at column 182 (x = 0.7109375)";
        // At column 1 the product is about 1.17e308 and still finite; only adding 1e308 to it
        // overflows, so the plus sign is blamed.
        QTest::newRow("sum overflows")
            << "1e308 + 1e308*x*300"
            << "at 7: \"+\" gives no finite value at column 1 (x = 0.00390625)";
        // 1 divided by infinity would be a harmless 0, so each step has to be checked and not just
        // the final result.
        QTest::newRow("infinity that would vanish again still stops")
            << "1/exp(1000)"
            << "at 3: \"exp\" gives no finite value at column 0 (x = 0)";
    }
    void notFinite() {
        QFETCH(QString, formula);
        QFETCH(QString, error);
        // Both scales must report the same message, as the fault lies in the evaluation and not in
        // the fitting to 0..255.
        QCOMPARE(tabulor::formulaTable(formula, FormulaScale::Clamped).error, error);
        QCOMPARE(tabulor::formulaTable(formula, FormulaScale::Normalised).error, error);
    }

    void table_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("normalised");
        QTest::addColumn<Spots>("spots");
        QTest::newRow("clamped 256x is the rising ramp, 256 clamped to 255")
            << "256*x" << false << Spots{{0, 0}, {1, 1}, {200, 200}, {255, 255}};
        // Column 1 gives about -8.8 and is raised to 0, column 10 gives 11.71875 - 10 = 1.71875,
        // and column 255 gives about 288.8 and is cut to 255.
        QTest::newRow("clamped cuts both ends, 1.71875 rounds to 2")
            << "300*x - 10" << false << Spots{{0, 0}, {1, 0}, {10, 2}, {255, 255}};
        // Columns 0, 64, 128 and 255 fall into the four steps. Rounding halves upwards would give
        // 1, 2, 3, 4 instead.
        QTest::newRow("clamped halves tie to even: 0.5, 1.5, 2.5, 3.5 give 0, 2, 2, 4")
            << "floor(4*x) + 0.5" << false << Spots{{0, 0}, {64, 2}, {128, 2}, {255, 4}};
        QTest::newRow("clamped 127.5 ties to even 128")
            << "127.5" << false << Spots{{0, 128}, {255, 128}};
        // The range -1..1 is stretched to 0..255, so the zero at column 0 lands on 127.5 and
        // rounds to 128.
        QTest::newRow("normalised sine")
            << "sin(2*pi*x)" << true << Spots{{0, 128}, {64, 255}, {192, 0}};
        // The sine is subtracted, so its peak at column 64 becomes the minimum 997 and its trough
        // at column 192 the maximum 1003.
        QTest::newRow("normalised is scale-free")
            << "1000 - 3*sin(2*pi*x)" << true << Spots{{64, 0}, {192, 255}};
        // The sum is 1 but for rounding in the last bits. Stretching that noise to 0..255 would
        // draw a jagged curve, so such a range counts as flat and gives 128.
        QTest::newRow("normalised rounding noise is flat")
            << "sin(x)^2 + cos(x)^2" << true << Spots{{0, 128}, {255, 128}};
        // With max equal to min there is no range to divide by; the table takes the middle value.
        QTest::newRow("normalised constant is flat") << "-7" << true << Spots{{0, 128}, {255, 128}};
    }
    // Normalising does not depend on the scale: a formula times k > 0 gives the table of the
    // formula itself, up to the largest doubles, where max - min and v · 255 would overflow.
    void normalisedScaleFree_data() {
        QTest::addColumn<QString>("scaled");
        QTest::addColumn<QString>("plain");
        // Each value is finite, but near the right edge multiplying by 255 first would give about
        // 2.5e308, beyond double.
        QTest::newRow("1e306 x") << "1e306*x"
                                 << "x";
        // The curve swings about 1.35e308 to either side of zero, so max - min would be near
        // 2.7e308 and overflow.
        QTest::newRow("a sine of 1.35e308 peak to peak each way")
            << "1e308*sin(2*pi*x)-0.9e308*cos(2*pi*x)"
            << "sin(2*pi*x)-0.9*cos(2*pi*x)";
        QTest::newRow("from -1.7e308 to 1.7e308") << "1.7e308*(2*x-1)^3"
                                                  << "(2*x-1)^3";
        // The opposite extreme: a flatness limit of fixed size would take this curve for noise, so
        // the limit has to follow the size of the values.
        QTest::newRow("1e-300 x") << "1e-300*x + 5e-301*sin(6*pi*x)"
                                  << "x + 0.5*sin(6*pi*x)";
    }
    void normalisedScaleFree() {
        QFETCH(QString, scaled);
        QFETCH(QString, plain);
        const tabulor::FormulaTable a = tabulor::formulaTable(scaled, FormulaScale::Normalised);
        const tabulor::FormulaTable b = tabulor::formulaTable(plain, FormulaScale::Normalised);
        QVERIFY2(a.error.isEmpty() && b.error.isEmpty(), qPrintable(a.error + b.error));
        // Shows that the plain table spans the full range; otherwise two flat tables would also
        // compare equal.
        QCOMPARE(*std::min_element(b.table.begin(), b.table.end()), 0);
        QCOMPARE(*std::max_element(b.table.begin(), b.table.end()), 255);
        QCOMPARE(a.table, b.table);
    }

    void table() {
        QFETCH(QString, formula);
        QFETCH(bool, normalised);
        QFETCH(Spots, spots);
        const tabulor::FormulaTable t = tabulor::formulaTable(
            formula, normalised ? FormulaScale::Normalised : FormulaScale::Clamped);
        // The table is read only after this check, so a formula that fails shows its own message
        // and not a wrong column.
        QVERIFY2(t.error.isEmpty(), qPrintable(t.error));
        for (const QPoint& s : spots)
            QVERIFY2(t.table[size_t(s.x())] == s.y(),
                     qPrintable(QStringLiteral("column %1 is %2, not %3")
                                    .arg(s.x())
                                    .arg(t.table[size_t(s.x())])
                                    .arg(s.y())));
    }
};

// The tests run without any application object, as neither parsing nor evaluation needs an event
// loop.
QTEST_APPLESS_MAIN(TestFormula)
#include "tst_formula.moc"
