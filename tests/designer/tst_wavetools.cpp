// SPDX-License-Identifier: GPL-3.0-or-later
// The tools that reshape a table and the harmonic mix, without a window.
#include "designer/wave/Harmonics.h"
#include "designer/wave/WaveTools.h"

#include <QPoint>
#include <QSet>
#include <QTest>

using tabulor::WaveTable;

namespace {

// Builds a table by calling valueOf for each column 0 to 255. The result is cast to std::uint8_t,
// so a value outside 0 to 255 would wrap modulo 256 instead of being clamped; every function
// passed here stays inside that range.
template <typename F> WaveTable makeTable(F valueOf) {
    WaveTable t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = std::uint8_t(valueOf(c));
    return t;
}

const WaveTable kRamp = makeTable([](int c) { return c; });
// One nonzero column in an otherwise zero table: where the 200 lands shows a shift, and how it
// spreads shows the weights of a smoothing window.
const WaveTable kSpike = makeTable([](int c) { return c == 10 ? 200 : 0; });
const WaveTable kSpikeAt0 = makeTable([](int c) { return c == 0 ? 200 : 0; });
// Integer division holds each value for four columns: columns 0 to 3 are 64, column 4 is 65,
// column 128 is 96. Normalised, 96 becomes (96 - 64) · 255 / 63 = 129.5, so 130.
const WaveTable kQuarterSteps = makeTable([](int c) { return 64 + c / 4; }); // 64..127
const WaveTable kThreeLevels = makeTable([](int c) { return 10 + c % 3; });
const WaveTable kFlat100 = makeTable([](int) { return 100; });
const WaveTable kFlat101 = makeTable([](int) { return 101; });
// The mean is 255 · 255 / 256, just above 254, so centring moves by about -126.5039, which rounds
// to -127. Column 0 would become -127 and must clamp; the others become 128.
const WaveTable kHighWithHole = makeTable([](int c) { return c == 0 ? 0 : 255; });

// Columns and the values they must hold: x is the column, y the value.
using Spots = QList<QPoint>;

// Goes through the text parser, so the tests using it cover parsing, default arguments and
// applying together. A text that does not parse ends the whole run through qFatal, so it must only
// be given valid tools; parse() covers the errors.
WaveTable applyTool(const QString& text, const WaveTable& table) {
    const tabulor::ToolParse p = tabulor::parseTool(text);
    if (!p.step)
        qFatal("%s", qPrintable(p.error));
    return p.step->apply(table);
}

// One row of the tool test. Only the columns in spots are checked, so a row needs spots wherever
// its tool could plausibly go wrong: wrap-around, clamping, ties.
struct ToolRow {
    const char* name;
    const char* tool;
    WaveTable input;
    Spots spots;
};

// Shared by the data function and the check that every tool has rows.
const QList<ToolRow>& toolRows() {
    // Built on the first call, which comes from a running test, so the k tables above are already
    // initialised. Texts without "=" pin the default arguments too. Worked examples:
    // shift-right=250 takes column 10 to 260 - 256 = 4; smooth=2 weighs three columns 1/4, 1/2,
    // 1/4, so 200 gives 50, 100, 50; double-period puts the mean of 5 and 6, 5.5, at column 11 as
    // 6, and the mean of 6 and 7, 6.5, at column 13 as 6; scale takes 0 to 127.5 - 63.75 = 63.75,
    // so 64.
    static const QList<ToolRow> rows{
        {"normalise stretches 64..127 onto 0..255, 255/63 rounds to 4", "normalise", kQuarterSteps,
         Spots{{0, 0}, {4, 4}, {128, 130}, {255, 255}}},
        {"normalise: the middle of three levels is 127.5, ties to even 128", "normalise",
         kThreeLevels, Spots{{0, 0}, {1, 128}, {2, 255}}},
        {"normalise leaves a flat table as it is", "normalise", kFlat100,
         Spots{{0, 100}, {255, 100}}},
        {"centre: mean 100 moves by 27.5, ties to even 28", "centre", kFlat100,
         Spots{{0, 128}, {255, 128}}},
        {"centre: mean 101 moves by 26.5, ties to even 26", "centre", kFlat101,
         Spots{{0, 127}, {255, 127}}},
        {"centre moves every column by -127 and clamps the hole at 0", "centre", kHighWithHole,
         Spots{{0, 0}, {1, 128}, {255, 128}}},
        {"centre leaves a ramp with mean 127.5 alone", "centre", kRamp, Spots{{0, 0}, {255, 255}}},
        {"invert", "invert", kRamp, Spots{{0, 255}, {100, 155}, {255, 0}}},
        {"reverse puts column 10 at 245", "reverse", kSpike, Spots{{245, 200}, {10, 0}}},
        {"shift-left by default 1", "shift-left", kSpike, Spots{{9, 200}, {10, 0}}},
        {"shift-left=3", "shift-left=3", kSpike, Spots{{7, 200}, {10, 0}}},
        {"shift-right=250 wraps round to column 4", "shift-right=250", kSpike,
         Spots{{4, 200}, {10, 0}}},
        {"smooth=3: a third of 200 rounds to 67 over three columns", "smooth=3", kSpike,
         Spots{{8, 0}, {9, 67}, {10, 67}, {11, 67}, {12, 0}}},
        {"smooth=2: half weights at the ends keep the spike in place", "smooth=2", kSpike,
         Spots{{8, 0}, {9, 50}, {10, 100}, {11, 50}, {12, 0}}},
        {"smooth wraps round the period", "smooth", kSpikeAt0,
         Spots{{255, 67}, {0, 67}, {1, 67}, {2, 0}}},
        {"smooth=256 flattens to the mean 127.5, ties to even 128", "smooth=256", kRamp,
         Spots{{0, 128}, {77, 128}, {255, 128}}},
        {"mirror: the second half is the first backwards", "mirror", kRamp,
         Spots{{0, 0}, {127, 127}, {128, 127}, {255, 0}}},
        {"halve-period: two ramps", "halve-period", kRamp, Spots{{127, 254}, {128, 0}, {200, 144}}},
        {"double-period: odd columns the mean of their neighbours, ties to even", "double-period",
         kRamp, Spots{{10, 5}, {11, 6}, {13, 6}, {254, 127}, {255, 128}}},
        {"scale by default 0.5 about the mid line", "scale", kRamp,
         Spots{{0, 64}, {1, 64}, {128, 128}, {255, 191}}},
        {"scale=2 clamps, 72.5 ties to even 72", "scale=2", kRamp,
         Spots{{0, 0}, {100, 72}, {200, 255}}},
        {"scale=-1 inverts", "scale=-1", kRamp, Spots{{0, 255}, {255, 0}}},
        {"offset by default 16, clamped at 255", "offset", kRamp,
         Spots{{0, 16}, {239, 255}, {250, 255}}},
        {"offset=-255 leaves only zeros", "offset=-255", kRamp, Spots{{0, 0}, {255, 0}}},
    };
    return rows;
}

} // namespace

// Lets a WaveTable travel through addColumn and QFETCH. The macro must stand outside any
// namespace, hence after the unnamed one is closed.
Q_DECLARE_METATYPE(WaveTable)

class TestWaveTools : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before tool() and then calls tool() once per row. Column names and types
    // must match the QFETCH lines there exactly.
    void tool_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<WaveTable>("input");
        QTest::addColumn<Spots>("spots");
        for (const ToolRow& r : toolRows())
            QTest::newRow(r.name) << QString::fromLatin1(r.tool) << r.input << r.spots;
    }
    // The first wrong column ends the row, since QVERIFY2 returns from the function; later spots
    // of that row are then not reported.
    void tool() {
        QFETCH(QString, tool);
        QFETCH(WaveTable, input);
        QFETCH(Spots, spots);
        const WaveTable out = applyTool(tool, input);
        for (const QPoint& s : spots)
            QVERIFY2(out[size_t(s.x())] == s.y(),
                     qPrintable(QStringLiteral("column %1 is %2, not %3")
                                    .arg(s.x())
                                    .arg(out[size_t(s.x())])
                                    .arg(s.y())));
    }
    // A tool added to the table without rows above fails here.
    void everyToolHasRows() {
        QSet<QString> seen;
        // The name is taken from the parsed step, not from the row's text, so "shift-left" and
        // "shift-left=3" count as the same tool.
        for (const ToolRow& r : toolRows())
            seen << QLatin1String(tabulor::parseTool(QString::fromLatin1(r.tool)).step->tool->name);
        for (const tabulor::WaveTool& t : tabulor::waveTools())
            QVERIFY2(seen.contains(QLatin1String(t.name)), t.name);
    }

    // Applied twice in a row, on the ECG-like table below: a tool that settles gives the same
    // table again, one that is its own inverse gives the input back.
    void repeated_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("backToInput");
        // The first pass already spans 0 to 255, so the second multiplies by 255 / 255 and changes
        // nothing.
        QTest::newRow("normalise settles") << "normalise"
                                           << "normalise" << false;
        // Relies on ties to even: a flat 101 moves by 26 to 127, which leaves 0.5 to go, and 0.5
        // rounds to 0. Rounding halves up would move the table again.
        QTest::newRow("centre settles") << "centre"
                                        << "centre" << false;
        // The second half is made from the first, which stays as it was, so a second pass copies
        // the same values.
        QTest::newRow("mirror settles") << "mirror"
                                        << "mirror" << false;
        QTest::newRow("invert twice") << "invert"
                                      << "invert" << true;
        QTest::newRow("reverse twice") << "reverse"
                                       << "reverse" << true;
        // Only gives the input back because columns wrap round: those pushed off one end must
        // return from the other.
        QTest::newRow("shift left then right by 77") << "shift-left=77"
                                                     << "shift-right=77" << true;
        // 127.5 - (v - 127.5) is 255 - v, a whole number within 0 to 255, so neither rounding nor
        // clamping loses anything on the way back.
        QTest::newRow("scale by -1 twice") << "scale=-1"
                                           << "scale=-1" << true;
    }
    void repeated() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, backToInput);
        // Uneven, with a mean far from 127.5 and values away from both ends.
        const WaveTable input = makeTable([](int c) { return 40 + (c * c * 7 + c * 3) % 151; });
        const WaveTable once = applyTool(first, input);
        // A tool that did nothing would pass both comparisons below, so the first pass has to
        // change the table.
        QVERIFY(once != input);
        const WaveTable twice = applyTool(second, once);
        QCOMPARE(twice, backToInput ? input : once);
    }

    // Rows with an error leave the tool empty and the argument 0; parse() does not look at these
    // two when there is no step.
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<double>("argument");
        QTest::addColumn<QString>("error");
        QTest::newRow("argument given") << "smooth=5"
                                        << "smooth" << 5.0 << "";
        // The step must carry the name as the tool table spells it, not as it was typed.
        QTest::newRow("default argument, any letter case") << "SMOOTH"
                                                           << "smooth" << 3.0 << "";
        QTest::newRow("top of the range") << "Shift-Left=255"
                                          << "shift-left" << 255.0 << "";
        QTest::newRow("negative real") << "scale=-1.5"
                                       << "scale" << -1.5 << "";
        // The message is compared in full, so adding, renaming or reordering a tool means changing
        // this row and the next.
        QTest::newRow("unknown tool lists the tools")
            << "blur"
            << "" << 0.0
            << "unknown tool \"blur\"; the tools are normalise, centre, invert, reverse, "
               "shift-left, shift-right, smooth, mirror, halve-period, double-period, scale, "
               "offset";
        // In the input, \x1b is one control character: the hex escape ends at "u", which is no hex
        // digit. The expected text has a doubled backslash, so the message must show four
        // printable characters instead.
        QTest::newRow("control character escaped")
            << "bl\x1bur=2"
            << "" << 0.0
            << "unknown tool \"bl\\x1bur\"; the tools are normalise, centre, invert, reverse, "
               "shift-left, shift-right, smooth, mirror, halve-period, double-period, scale, "
               "offset";
        QTest::newRow("argument to a tool without one")
            << "invert=2"
            << "" << 0.0 << "tool \"invert\" takes no argument";
        QTest::newRow("nothing after =")
            << "smooth="
            << "" << 0.0 << "tool \"smooth\": a number expected after \"=\"";
        QTest::newRow("fraction for a whole number")
            << "smooth=2.5"
            << "" << 0.0 << "tool \"smooth\": \"2.5\" is not a whole number";
        QTest::newRow("below the range") << "smooth=0"
                                         << "" << 0.0 << "tool \"smooth\": 0 is not in 1 to 256";
        // The bounds are inclusive: 255 is accepted in the row "top of the range" and 256 is the
        // first value refused.
        QTest::newRow("above the range")
            << "shift-left=256"
            << "" << 0.0 << "tool \"shift-left\": 256 is not in 0 to 255";
        QTest::newRow("negative beyond the range")
            << "offset=-300"
            << "" << 0.0 << "tool \"offset\": -300 is not in -255 to 255";
        // 1e400 is beyond the largest double, about 1.8e308. It has to be refused while parsing,
        // so that no infinity gets into the arithmetic of the scale tool.
        QTest::newRow("infinite scale") << "scale=1e400"
                                        << "" << 0.0 << "tool \"scale\": \"1e400\" is not a number";
        QTest::newRow("nan scale") << "scale=nan"
                                   << "" << 0.0 << "tool \"scale\": \"nan\" is not a number";
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QString, tool);
        QFETCH(double, argument);
        QFETCH(QString, error);
        const tabulor::ToolParse p = tabulor::parseTool(text);
        QCOMPARE(p.error, error);
        // A parse gives either a step or an error text, never both and never neither; callers may
        // test either one.
        QCOMPARE(p.step.has_value(), error.isEmpty());
        if (p.step) {
            QCOMPARE(QLatin1String(p.step->tool->name), tool);
            QCOMPARE(p.step->argument, argument);
        }
    }

    // Entries are separated by commas, the n-th being the amplitude of harmonic n, with an
    // optional phase in degrees after "@". Column c stands for c / 256 of a turn, so harmonic 1
    // peaks at column 64, a quarter turn, and bottoms out at 192.
    void harmonicMix_data() {
        QTest::addColumn<QString>("mix");
        QTest::addColumn<Spots>("spots");
        QTest::newRow("harmonic 1: starts at the mid line 127.5, ties to even 128, and rises")
            << "1" << Spots{{0, 128}, {64, 255}, {192, 0}};
        QTest::newRow("amplitude does not count after normalising")
            << "7.5" << Spots{{0, 128}, {64, 255}, {192, 0}};
        QTest::newRow("phase 90 is a cosine") << "1@90" << Spots{{0, 255}, {128, 0}};
        QTest::newRow("negative amplitude is phase 180") << "-1" << Spots{{64, 0}, {192, 255}};
        // Harmonic 2 runs twice as fast: column 32 is already its quarter turn, and everything
        // repeats 128 columns later.
        QTest::newRow("harmonic 2 alone: two periods")
            << "0, 1" << Spots{{32, 255}, {96, 0}, {160, 255}, {224, 0}};
        QTest::newRow("every amplitude zero: the flat mid line")
            << "0,0@45,0" << Spots{{0, 128}, {100, 128}, {255, 128}};
        // sin + sin(3·)/3 peaks at 32 (and 96), not at 64.
        QTest::newRow("harmonics 1 and 3")
            << "1,0,0.3333333333333333" << Spots{{32, 255}, {96, 255}, {160, 0}, {224, 0}};
    }
    void harmonicMix() {
        QFETCH(QString, mix);
        QFETCH(Spots, spots);
        const tabulor::HarmonicsParse p = tabulor::parseHarmonics(mix);
        // Stops the row with the parser's message before a mix that failed to parse is turned into
        // a table.
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        const WaveTable t = tabulor::harmonicTable(p.mix);
        for (const QPoint& s : spots)
            QVERIFY2(t[size_t(s.x())] == s.y(), qPrintable(QStringLiteral("column %1 is %2, not %3")
                                                               .arg(s.x())
                                                               .arg(t[size_t(s.x())])
                                                               .arg(s.y())));
    }

    // The same mix at the ends of the double range, and with phases of whole turns added: the
    // same table as the plain mix. Sums of amplitudes near the largest double must not overflow,
    // nor the normalisation of a wave that large; a phase of 10^16 turns must not lose the angle.
    void harmonicMixScaleFree_data() {
        QTest::addColumn<QString>("mix");
        QTest::addColumn<QString>("plain");
        // The wave spans 2e306, and 2e306 · 255 = 5.1e308 is past the largest double, about
        // 1.8e308. Multiplying before dividing by the span would give infinity.
        QTest::newRow("1e306: the normalisation's max - min and v · 255 stay finite") << "1e306"
                                                                                      << "1";
        // Two of these terms near their peaks already add up to about 2e308, so the amplitudes
        // must be brought down before summing, not after.
        QTest::newRow("four harmonics of 1e308: their sum stays finite")
            << "1e308,1e308,1e308,1e308"
            << "1,1,1,1";
        // At column 64 the third harmonic is at -1 and its amplitude is negative, so both terms
        // add: 1.5e308 + 0.5e308 = 2e308, too large although each amplitude fits.
        QTest::newRow("1.5e308 with a third of it") << "1.5e308,0,-0.5e308"
                                                    << "3,0,-1";
        // Guards against taking a very small wave for a flat one: only amplitudes of exactly zero
        // may give the mid line, and the ratio 3 to 1 must survive.
        QTest::newRow("tiny amplitudes") << "3e-300,0,1e-300@30"
                                         << "3,0,1@30";
        // 3.6e18 is 360 · 10^16 and exact as a double, so a remainder by 360 taken in degrees is
        // exactly 0. Converting to radians first would round the angle away.
        QTest::newRow("1e300 with phases of whole turns added")
            << "1e300@3.6e18,2e300@-720,5e299@3.6e18"
            << "1@0,2@0,0.5@0";
        // 360 · 2^40 is 395824185999360, and 90 more is still exact in a double, so the remainder
        // has to be exactly 90.
        QTest::newRow("360 x 2^40 + 90 degrees: the cosine") << "1@395824185999450"
                                                             << "1@90";
        // Two turns added to -630 give 90; a remainder that keeps the sign, -270, is the same
        // angle.
        QTest::newRow("a phase of -630 degrees is 90") << "1,0.5@-630"
                                                       << "1,0.5@90";
    }
    void harmonicMixScaleFree() {
        QFETCH(QString, mix);
        QFETCH(QString, plain);
        const tabulor::HarmonicsParse a = tabulor::parseHarmonics(mix);
        const tabulor::HarmonicsParse b = tabulor::parseHarmonics(plain);
        QVERIFY2(a.error.isEmpty() && b.error.isEmpty(), qPrintable(a.error + b.error));
        const WaveTable expected = tabulor::harmonicTable(b.mix);
        // A real wave, not a flat line that both could fall to.
        QCOMPARE(*std::min_element(expected.begin(), expected.end()), 0);
        // Together with the minimum of 0, this shows that the plain mix was normalised to the full
        // range.
        QCOMPARE(*std::max_element(expected.begin(), expected.end()), 255);
        // Compares all columns, not just chosen spots, so a difference of 1 from rounding anywhere
        // fails the row.
        QCOMPARE(tabulor::harmonicTable(a.mix), expected);
    }

    // Positions in the messages count characters from 1 and point to where the amplitude or phase
    // should begin. For "1,2," that is 5, one past the end of the text.
    void harmonicsParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << ""
                               << "at 1: amplitude expected";
        QTest::newRow("empty entry") << "1,,0.5"
                                     << "at 3: amplitude expected";
        QTest::newRow("trailing comma") << "1,2,"
                                        << "at 5: amplitude expected";
        QTest::newRow("not a number") << "1,abc"
                                      << "at 3: amplitude \"abc\" is not a finite number";
        QTest::newRow("overflowing number") << "1e999"
                                            << "at 1: amplitude \"1e999\" is not a finite number";
        // The space after the comma is skipped before the position is taken: "inf" begins at
        // character 6, not 5.
        QTest::newRow("inf") << "0.5, inf"
                             << "at 6: amplitude \"inf\" is not a finite number";
        QTest::newRow("@ without phase") << "1@"
                                         << "at 3: phase expected";
        QTest::newRow("phase not a number") << "1@x"
                                            << "at 3: phase \"x\" is not a finite number";
        // The entry is split at its first "@", so all the rest, "2@3", is read as the phase and
        // refused as a number.
        QTest::newRow("two phases") << "1@2@3"
                                    << "at 3: phase \"2@3\" is not a finite number";
        // Sixteen times "1," fills 32 characters, so the seventeenth amplitude begins at 33.
        QTest::newRow("seventeen harmonics")
            << QStringLiteral("1,").repeated(16) + u'1' << "at 33: more than 16 harmonics";
    }
    void harmonicsParse() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(tabulor::parseHarmonics(text).error, error);
    }
    void harmonicsParseValues() {
        // Spaces are allowed around numbers, commas and "@", and exponents are read: 0.25e1 is
        // 2.5.
        const tabulor::HarmonicsParse p = tabulor::parseHarmonics(u" 1 , 2 @ -45 ,0.25e1");
        QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
        QCOMPARE(p.mix[0].amplitude, 1.0);
        QCOMPARE(p.mix[1].amplitude, 2.0);
        // The parser keeps the phase as written; -45 is not turned into 315 here.
        QCOMPARE(p.mix[1].phaseDegrees, -45.0);
        QCOMPARE(p.mix[2].amplitude, 2.5);
        // Harmonics not listed can still be read and have amplitude 0, so they add nothing to the
        // wave. Index 0 is harmonic 1, so this is harmonic 4.
        QCOMPARE(p.mix[3].amplitude, 0.0);
    }
};

// Makes a main without an application object, which is enough as long as no test needs an event
// loop or a window. The moc output included below needs the complete class, so it has to stay
// after it.
QTEST_APPLESS_MAIN(TestWaveTools)
#include "tst_wavetools.moc"
