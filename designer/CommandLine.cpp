// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/CommandLine.h"

#include "designer/document/ToolSteps.h"
#include "designer/files/BankHeader.h"
#include "designer/files/TableFiles.h"
#include "designer/raster/Presets.h"
#include "designer/wave/Formula.h"
#include "designer/wave/Harmonics.h"
#include "designer/wave/Playback.h"
#include "designer/wave/WaveTools.h"
#include "platform/CommandLineTool.h"
#include "platform/FileAccess.h"
#include "platform/Text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tabulor {

namespace {

using platform::escaped;

// Joins the captions in the order presets() gives them. The help of --preset and both "no preset"
// messages take their list from here, so a preset added to presets() shows up in all three.
QString presetList() {
    QStringList names;
    for (const Preset& p : presets())
        names << QString::fromLatin1(p.caption);
    return names.join(QStringLiteral(", "));
}

// Shows a tool that takes an argument as "name=N" and one without by its bare name, the same two
// spellings the NAME[=ARG] of --tool stands for.
QString toolNames() {
    QStringList names;
    for (const WaveTool& t : waveTools())
        names << QString::fromLatin1(t.name) +
                     (t.argument == ToolArgument::None ? QString() : QStringLiteral("=N"));
    return names.join(QStringLiteral(", "));
}

// The options, one row each. Every option here asks for work without the window; a new one is a
// row here and a branch in run().
struct Options {
    // An option with a value name, here OUT, takes a value; one built without it is a flag.
    // setsInOrder() reads that difference from valueName(), so a value name decides how the
    // arguments are walked as well as what the help prints.
    QCommandLineOption exportTo{QStringLiteral("export"),
                                QStringLiteral("Write the table to OUT, in the format of its "
                                               "extension, and show no window."),
                                QStringLiteral("OUT")};
    QCommandLineOption spectrum{
        QStringLiteral("spectrum"),
        QStringLiteral("Print what the generator plays from the table at --freq: the frequency "
                       "it produces, then each spectral line above -80 dBc (frequency, level, "
                       "harmonic or alias), the worst spur last; show no window.")};
    QCommandLineOption preset{QStringLiteral("preset"),
                              QStringLiteral("The table is the preset NAME (%1) instead of a "
                                             "file.")
                                  .arg(presetList()),
                              QStringLiteral("NAME")};
    QCommandLineOption formula{QStringLiteral("formula"),
                               QStringLiteral("The table is y = EXPR for x from 0 to 1 over the "
                                              "period, normalised to 0-255."),
                               QStringLiteral("EXPR")};
    // A flag: it has no value name, so the argument after it is looked at on its own.
    // tableToWorkOn() refuses it without --formula.
    QCommandLineOption clamp{QStringLiteral("clamp"),
                             QStringLiteral("With --formula: each value rounded and clamped to "
                                            "0-255 instead of normalising.")};
    QCommandLineOption harmonics{
        QStringLiteral("harmonics"),
        QStringLiteral("The table is the mix A1[@P1],A2[@P2],... of harmonics 1 to 16 "
                       "(amplitudes, phases in degrees), normalised to 0-255."),
        QStringLiteral("LIST")};
    // Read in two ways. For --export and --spectrum its values apply in order to the one table;
    // for --bank and --new-bank setsInOrder() ties each to the --set before it.
    QCommandLineOption tool{QStringLiteral("tool"),
                            QStringLiteral("Apply the tool NAME to the table, with ARG when it "
                                           "takes one; repeated, in order. Tools: %1.")
                                .arg(toolNames()),
                            QStringLiteral("NAME[=ARG]")};
    QCommandLineOption freq{QStringLiteral("freq"),
                            QStringLiteral("With --spectrum: the output frequency in Hz."),
                            QStringLiteral("HZ")};
    QCommandLineOption rate{QStringLiteral("rate"),
                            QStringLiteral("With --spectrum: the sample rate in Hz (default %1, "
                                           "the generator's 16 MHz / 11).")
                                .arg(kDefaultSampleRate, 0, 'f', 3),
                            QStringLiteral("HZ")};
    QCommandLineOption bits{QStringLiteral("bits"),
                            QStringLiteral("With --spectrum: the accumulator's bits, %1 to %2 "
                                           "(default %3).")
                                .arg(kMinAccumulatorBits)
                                .arg(kMaxAccumulatorBits)
                                .arg(kDefaultAccumulatorBits),
                            QStringLiteral("N")};

    QCommandLineOption list{QStringLiteral("list"),
                            QStringLiteral("Print the tables FILE holds, one a line: index, name, "
                                           "then the first eight values; show no window."),
                            QStringLiteral("FILE")};

    QCommandLineOption table{QStringLiteral("table"),
                             QStringLiteral("The table NAME of an INPUT file of several tables "
                                            "(or give the INPUT as FILE:NAME)."),
                             QStringLiteral("NAME")};
    // Accepted with --export and --new-bank only: run() refuses it where neither is given, and
    // bankWork() refuses it beside --bank, which keeps the rest of the file anyway.
    QCommandLineOption force{QStringLiteral("force"),
                             QStringLiteral("Let --export or --new-bank replace a file that "
                                            "holds more than they write.")};
    QCommandLineOption bank{QStringLiteral("bank"),
                            QStringLiteral("Edit the tables of FILE in place, as --set says, "
                                           "every other byte kept; show no window."),
                            QStringLiteral("FILE")};
    QCommandLineOption newBank{QStringLiteral("new-bank"),
                               QStringLiteral("Write FILE anew: a C header of the five tables "
                                              "USER1 to USER5, blank unless --set says "
                                              "otherwise; show no window."),
                               QStringLiteral("FILE")};
    QCommandLineOption set{QStringLiteral("set"),
                           QStringLiteral("With --bank or --new-bank: the table NAME becomes "
                                          "SOURCE (a table file, FILE:NAME or preset:NAME), "
                                          "reshaped by the --tool options after it; repeated."),
                           QStringLiteral("NAME=SOURCE")};

    // Pointers to this object's own members, so they last only as long as the Options does, and
    // bankWork() and setsInOrder() tell options apart by these addresses. An option left out of
    // this list is not declared to the parser, not recognised by setsInOrder() and not refused by
    // bankWork().
    std::vector<const QCommandLineOption*> all() const {
        return {&exportTo, &spectrum, &preset, &formula, &clamp, &harmonics, &tool,    &freq,
                &rate,     &bits,     &list,   &table,   &force, &bank,      &newBank, &set};
    }
    // What makes the table, and what reshapes it: for --export and --spectrum alike.
    std::vector<const QCommandLineOption*> tableOptions() const {
        // run() goes through these once it knows that neither --export nor --spectrum was given,
        // and refuses the first one it finds set, since there is no table for it to act on.
        return {&preset, &formula, &clamp, &harmonics, &tool, &table};
    }
    // Refused by run() unless --spectrum is given, so that --export --freq 1000 is an error and
    // not an option quietly ignored.
    std::vector<const QCommandLineOption*> spectrumOptions() const { return {&freq, &rate, &bits}; }
};

// Each option here has a single name, so the first is the one the user typed: the option for the
// sample rate gives "--rate".
QString optionName(const QCommandLineOption& o) {
    return QStringLiteral("--") + o.names().first();
}

// Builds the parser: the description, --help, --version, every option of Options and FILE.
void declareOptions(QCommandLineParser& parser, const Options& options) {
    // Taken from tableFormats(), which keeps extensions without their dot, so a format added there
    // appears in the help without a change here.
    QStringList extensions;
    for (const TableFormat& f : tableFormats())
        for (const QString& e : f.extensions)
            extensions << u'.' + e;
    parser.setApplicationDescription(
        QStringLiteral("Draws one period of a waveform and turns it into a table of 256 values.\n"
                       "Files: %1.\n"
                       "Without a window:\n"
                       "  tabulor --export OUT (--preset NAME | --formula EXPR | --harmonics LIST"
                       " | INPUT) [--tool NAME[=ARG]]...\n"
                       "  tabulor --spectrum (INPUT | --preset NAME | ...) [--tool ...] --freq HZ"
                       " [--rate HZ] [--bits N]\n"
                       "  tabulor --list FILE\n"
                       "  tabulor --bank FILE --set NAME=SOURCE [--tool NAME[=ARG]]... "
                       "[--set ...]...\n"
                       "  tabulor --new-bank FILE [--set USERn=SOURCE [--tool ...]...]... "
                       "[--force]\n"
                       "An INPUT or SOURCE of several tables is FILE:NAME.")
            .arg(extensions.join(QStringLiteral(", "))));
    // Declares --help and also --help-all, which is why run() asks for both names.
    parser.addHelpOption();
    parser.addVersionOption();
    for (const QCommandLineOption* o : options.all())
        parser.addOption(*o);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A table or drawing to open (with --export or "
                                                "--spectrum: the INPUT)."),
                                 QStringLiteral("[FILE]"));
}

// For a command line that makes no sense, as against failed(), for work that was understood and
// could not be done. Both print and return the exit code, so a caller can write `return
// usageError(...)`. An application name of "Tabulor" gives the hint "Try 'tabulor --help'."
int usageError(const QString& what) {
    return platform::usageError(
        what,
        QStringLiteral("Try '%1 --help'.\n").arg(QCoreApplication::applicationName().toLower()));
}

// Prints the message as it stands: text that came from the user or from a file has to be escaped
// by the caller first.
int failed(const QString& what) {
    platform::printError(what);
    return platform::kExitFailed;
}

// A file named on the command line, and the table of it that is meant: `FILE:NAME` picks one
// table of a file of several. An argument that names an existing file as a whole is that file
// (a colon is a letter of a file name too, and of a drive).
struct FileAndTable {
    // Kept as typed, without escaping, because it is used to open the file; messages escape it
    // where they show it.
    QString path;
    // Empty optional: no table was asked for. An optional holding an empty string is different: it
    // comes from "FILE:" or from --table with an empty value, and readOneTable() refuses it.
    std::optional<QString> table;
};

// With a file bank.h on disk, "bank.h:USER1" gives path "bank.h" and table "USER1", while "bank.h"
// gives the path alone. If a file is really called "bank.h:USER1", that file wins and no table is
// named.
FileAndTable fileAndTable(const QString& argument) {
    // QFileInfo::exists() follows links and is false for a link whose target is gone. The second
    // test makes such a link count as a file that is there.
    const auto there = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    // The last colon, so that a path may contain colons itself: "a:b.h:SINE" splits into "a:b.h"
    // and "SINE". A table whose own name holds a colon has to be given with --table.
    const qsizetype colon = argument.lastIndexOf(u':');
    // `colon <= 0` covers both no colon (-1) and nothing before it (0). When the part before the
    // colon is no file either, the whole argument is kept as the path, so that the failure is
    // about what was typed.
    if (there(argument) || colon <= 0 || !there(argument.left(colon)))
        return {argument, std::nullopt};
    return {argument.left(colon), argument.mid(colon + 1)};
}

// Reads the one table meant from a file: the named one, or the file's only table. A file of
// several tables and no name, or a name the file does not hold, fails with the names it holds.
// Returns an exit code; kExitDone with `content` and `sourceName` set, else the error has been
// printed.
int readOneTable(const FileAndTable& input, TableFileContent& content, QString& sourceName) {
    const QString fileName = escaped(QFileInfo(input.path).fileName());
    // This read lists the tables; when a name is given, a second read by index follows further
    // down. An error stops the work here only if no tables were listed. With a list in hand the
    // names can still be offered, or the named table read although another one failed.
    const TableReadResult first = readTableFile(input.path);
    const std::vector<TableInFile>& tables = first.content.source.tables;
    if (!first.error.isEmpty() && tables.empty())
        return failed(first.error);
    QStringList names;
    for (const TableInFile& t : tables)
        names << QStringLiteral("\"%1\"").arg(escaped(t.name, 255));
    TableReadResult read = first;
    if (input.table) {
        // Names are compared exactly, case included. If two tables share a name, the first in the
        // file is taken.
        const auto it = std::find_if(tables.begin(), tables.end(),
                                     [&](const TableInFile& t) { return t.name == *input.table; });
        // An empty name is refused even if the file has a table without a name. Fewer than two
        // tables includes a list that is empty without an error, where there are no names worth
        // offering.
        if (it == tables.end() || input.table->isEmpty())
            return failed(QStringLiteral("%1: no table \"%2\"%3")
                              .arg(fileName, escaped(*input.table, 255),
                                   tables.size() < 2 ? QStringLiteral(" (it holds one table)")
                                                     : QStringLiteral("; its tables are ") +
                                                           names.join(QStringLiteral(", "))));
        // The position in `tables` is the index the reader expects, counted from 0, unlike the
        // index --list prints, which starts at 1.
        read = readTableFile(input.path, static_cast<int>(it - tables.begin()));
    } else if (tables.size() > 1) {
        // Comes before the check of `read.error`, so for a file of several tables the user is told
        // to choose one even if the read without a name also reported an error.
        return failed(QStringLiteral("%1 holds %2 tables; name one as FILE:NAME or with "
                                     "--table NAME: %3")
                          .arg(fileName)
                          .arg(tables.size())
                          .arg(names.join(QStringLiteral(", "))));
    }
    // The reader's message names the file, escaped.
    if (!read.error.isEmpty())
        return failed(read.error);
    // Set only after the last check, so on failure the caller's `content` and `sourceName` keep
    // what they held.
    content = std::move(read.content);
    // Table "USER1" of "dir/bank.h" gives "bank.h:USER1": the folder is dropped, and the text is
    // not escaped, being meant for the written file and not for a message.
    sourceName = QFileInfo(input.path).fileName() + (input.table ? u':' + *input.table : QString());
    return platform::kExitDone;
}

// The table --export and --spectrum work on: made from exactly one source, then the tools in
// order, each painted and extracted as the window does. Returns an exit code; kExitDone with
// `content` and `sourceName` set, else the error has been printed.
int tableToWorkOn(const QCommandLineParser& parser, const Options& options, const QString& work,
                  TableFileContent& content, QString& sourceName) {
    const QStringList inputs = parser.positionalArguments();
    // Each option counts once and each input file once, so --preset with one file makes 2, and two
    // files make 2 as well. Past the test for exactly 1, `inputs` holds at most one entry, and it
    // holds one only if none of the three options is set.
    const int sources = int(parser.isSet(options.preset)) + int(parser.isSet(options.formula)) +
                        int(parser.isSet(options.harmonics)) + int(inputs.size());
    if (sources != 1)
        return usageError(QStringLiteral("%1 needs one of --preset NAME, --formula EXPR, "
                                         "--harmonics LIST or one INPUT file")
                              .arg(work));
    if (parser.isSet(options.clamp) && !parser.isSet(options.formula))
        return usageError(QStringLiteral("--clamp needs --formula EXPR"));
    if (parser.isSet(options.table) && inputs.isEmpty())
        return usageError(QStringLiteral("--table needs an INPUT file"));
    FileAndTable input;
    if (!inputs.isEmpty()) {
        input = fileAndTable(inputs.first());
        // Both ways of naming a table end in `input.table`. "bank.h:USER1" together with --table
        // USER2 would leave one of the names ignored, so it is an error even when the two names
        // agree.
        if (parser.isSet(options.table)) {
            if (input.table)
                return usageError(QStringLiteral("name the table once: FILE:NAME or --table"));
            input.table = parser.value(options.table);
        }
    }

    // Every tool is understood before anything is read or made.
    std::vector<ToolStep> steps;
    QStringList stepNames;
    // values() returns every --tool in the order given, and the order matters, since each tool
    // works on the result of the one before.
    for (const QString& text : parser.values(options.tool)) {
        const ToolParse tool = parseTool(text);
        if (!tool.step)
            return usageError(tool.error);
        steps.push_back(*tool.step);
        // Only the description in `sourceName` uses this text. The number is shortened to six
        // significant digits, so 1234567 reads "=1.23457e+06", while the step itself keeps the
        // full argument.
        stepNames << QString::fromLatin1(tool.step->tool->name) +
                         (tool.step->tool->argument == ToolArgument::None
                              ? QString()
                              : u'=' + QString::number(tool.step->argument, 'g', 6));
    }

    if (parser.isSet(options.preset)) {
        const Preset* preset = findPreset(parser.value(options.preset).toStdString());
        if (!preset)
            return usageError(QStringLiteral("no preset \"%1\"; the presets are %2")
                                  .arg(escaped(parser.value(options.preset)), presetList()));
        content.table = presetValues(*preset);
        sourceName = QStringLiteral("preset ") + QString::fromLatin1(preset->caption);
    } else if (parser.isSet(options.harmonics)) {
        // simplified() below turns line breaks and runs of blanks into single spaces, so the
        // description stays on one line however the list was typed.
        const QString text = parser.value(options.harmonics);
        const HarmonicsParse mix = parseHarmonics(text);
        if (!mix.error.isEmpty())
            return usageError(QStringLiteral("--harmonics: ") + mix.error);
        content.table = harmonicTable(mix.mix);
        sourceName = QStringLiteral("harmonics ") + text.simplified();
    } else if (parser.isSet(options.formula)) {
        const QString text = parser.value(options.formula);
        // Parsed here only to tell a formula that cannot be understood (a usage error) from one
        // that fails while it is computed (failed work). formulaTable() is given the text again,
        // not this result.
        const FormulaParse parsed = parseFormula(text);
        if (!parsed.formula)
            return usageError(QStringLiteral("--formula: ") + parsed.error);
        // It makes sense and still fails at some column (a division by zero): the work failed.
        const FormulaTable made = formulaTable(
            text, parser.isSet(options.clamp) ? FormulaScale::Clamped : FormulaScale::Normalised);
        if (!made.error.isEmpty())
            return failed(QStringLiteral("--formula: ") + made.error);
        content.table = made.table;
        sourceName = QStringLiteral("formula ") + text.simplified();
    } else if (const int code = readOneTable(input, content, sourceName);
               code != platform::kExitDone) {
        // Reached only when none of the three options is set, so by the count at the top there is
        // exactly one input file and `input` has been filled. readOneTable() has already printed
        // its message.
        return code;
    }
    // Without tools the content stays as it was read or made. With them the description grows:
    // "bank.h:USER1" and two steps become "bank.h:USER1 with first=3, second".
    if (!steps.empty()) {
        content = withTools(content, steps);
        sourceName += QStringLiteral(" with ") + stepNames.join(QStringLiteral(", "));
    }
    return platform::kExitDone;
}

// Whether `path`, an existing regular file of a source format, is exactly what Tabulor writes
// for the one table it holds, whatever the table was made from: only then may --export replace
// it without --force. Anything more (other tables, comments, another spelling) would be lost.
bool isTabulorsOwn(const QString& path, const TableFormat& format) {
    // The test is a round trip: read the table, write it again in memory, and compare with the
    // bytes on disk. Any failure on the way answers false, which makes --export ask for --force.
    const TableReadResult read = readTableFile(path);
    if (!read.error.isEmpty() || read.content.source.tables.size() != 1)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One byte past the limit is asked for, so that a file longer than maxBytes cannot pass for
    // one that ends exactly there.
    const QByteArray bytes = file.read(format.maxBytes + 1);
    // First tried with an empty source name. This settles the matter for a format that writes no
    // name, and for a file that was written without one.
    TableFileSource source = extractContent(read.content, {});
    if (format.write(source, path) == bytes)
        return true;
    // The comment names what the table was made from: any one line stands there.
    const QString mark = QStringLiteral("\uE000");
    source.sourceName = mark;
    // Written once more with a private-use character as the name. Where its bytes turn up is where
    // the name goes, and this splits the expected file into a fixed part before the name and a
    // fixed part after it.
    const QByteArray written = format.write(source, path);
    const QByteArray markBytes = mark.toUtf8();
    const qsizetype at = written.indexOf(markBytes);
    // The mark did not come out, so this format writes no source name and the comparison above was
    // already the whole answer.
    if (at < 0)
        return false;
    const QByteArray before = written.left(at);
    const QByteArray after = written.mid(at + markBytes.size());
    // The length is tested first because the two parts might overlap: with "ab" before and "bc"
    // after, "abc" both starts and ends correctly, but 3 <= 4 rejects it. Equal length is rejected
    // too, as it leaves no room for a name.
    if (bytes.size() <= before.size() + after.size() || !bytes.startsWith(before) ||
        !bytes.endsWith(after))
        return false;
    // What lies between the two fixed parts. In a file of 100 bytes with 20 before and 70 after,
    // it is the 10 bytes from offset 20.
    const QByteArray name = bytes.mid(before.size(), bytes.size() - before.size() - after.size());
    // A line break or the end of a comment in the gap means that it holds more than a one-line
    // name, possibly code or another table, which an export would wipe out.
    return !name.contains('\n') && !name.contains('\r') && !name.contains("*/");
}

// --export onto a file that holds more than one table of Tabulor's own: refused, naming the way
// to change one table and keep the rest. Empty when the file may be written.
QString exportWouldLose(const QString& out) {
    const TableFormat* format = formatForFile(out);
    // isFile() is also false when nothing is there yet, so a new file passes without a question.
    const QFileInfo info(out);
    // Binary formats hold one table and nothing else; what is no regular file the writer refuses.
    if (!format || !format->list || !info.isFile())
        return {};
    if (isTabulorsOwn(out, *format))
        return {};
    // Read only to choose the wording. A file that could not be read, with no tables listed, gets
    // the second text and is refused as well, so a damaged header is replaced only with --force.
    const std::vector<TableInFile> tables = readTableFile(out).content.source.tables;
    const QString fileName = escaped(info.fileName());
    const QString what = tables.size() > 1
                             ? QStringLiteral("holds %1 tables").arg(tables.size())
                             : QStringLiteral("holds more than the table Tabulor writes");
    // The two-argument arg() fills both places in one pass, so a "%2" inside the file name is not
    // mistaken for a place to fill. %1 appears twice because the suggested command repeats the
    // name.
    return QStringLiteral("%1 %2, which --export would replace; to change one table and keep "
                          "the rest: tabulor --bank %1 --set NAME=SOURCE (or --force to replace "
                          "it); nothing written")
        .arg(fileName, what);
}

// --export: no window, so it runs where there is no display. The table goes through the same
// painting and column scan as in the window.
int exportTable(const QCommandLineParser& parser, const Options& options) {
    const QString out = parser.value(options.exportTo);
    const QStringList inputs = parser.positionalArguments();
    TableFileContent content;
    QString sourceName;
    // The kind of OUT is checked before any input is read.
    const int sources = int(parser.isSet(options.preset)) + int(parser.isSet(options.formula)) +
                        int(parser.isSet(options.harmonics)) + int(inputs.size());
    // Tested only when there is exactly one source. With none or several, tableToWorkOn() reports
    // that first, as the more basic mistake.
    if (sources == 1 && !formatForFile(out))
        return usageError(QStringLiteral("%1: unknown type of file for --export")
                              .arg(escaped(QFileInfo(out).fileName())));
    if (const int code =
            tableToWorkOn(parser, options, QStringLiteral("--export"), content, sourceName);
        code != platform::kExitDone)
        return code;
    // Asked after the table has been made and just before the write, so a mistake in the source is
    // reported ahead of a refusal to replace OUT.
    if (!parser.isSet(options.force))
        if (const QString lost = exportWouldLose(out); !lost.isEmpty())
            return failed(lost);
    // An empty string means that the file was written; the same convention holds for the other
    // writers called in this file.
    const QString error = writeTableFile(out, extractContent(content, sourceName));
    if (!error.isEmpty())
        return failed(error);
    return platform::kExitDone;
}

// A number of an option, or the usage error's message.
std::optional<double> numberOf(const QCommandLineParser& parser, const QCommandLineOption& option,
                               double otherwise, QString& error) {
    // An option that is not given yields `otherwise`, so an empty result always means bad input,
    // with `error` set.
    if (!parser.isSet(option))
        return otherwise;
    const QString text = parser.value(option);
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(v))
        return v;
    error = QStringLiteral("%1: \"%2\" is not a number").arg(optionName(option), escaped(text));
    return std::nullopt;
}

// --spectrum: what the DDS loop plays from the table, as a report on standard output.
int printSpectrum(const QCommandLineParser& parser, const Options& options) {
    // --freq has no default, unlike --rate and --bits. Because of this test, the 0 passed to
    // numberOf() below as its fallback does not come into play.
    if (!parser.isSet(options.freq))
        return usageError(QStringLiteral("--spectrum needs --freq HZ"));
    QString error;
    // Starts with the default rate and bits of DdsSetup; each is overwritten only if its option is
    // given.
    DdsSetup setup;
    const std::optional<double> freq = numberOf(parser, options.freq, 0, error);
    if (!freq)
        return usageError(error);
    const std::optional<double> rate = numberOf(parser, options.rate, setup.rate, error);
    if (!rate)
        return usageError(error);
    setup.freq = *freq;
    setup.rate = *rate;
    if (parser.isSet(options.bits)) {
        bool ok = false;
        // Read as an integer and not through numberOf(), so "24.5" is an error and is not rounded.
        // toInt() leaves 0 in `bits` when it fails, but the function returns before that is used.
        setup.bits = parser.value(options.bits).trimmed().toInt(&ok);
        if (!ok)
            return usageError(QStringLiteral("--bits: \"%1\" is not a whole number")
                                  .arg(escaped(parser.value(options.bits))));
    }
    // The values are checked together, before a source is read or made, so a setup that cannot be
    // played is reported without touching the input file.
    if (const QString wrong = checkDds(setup); !wrong.isEmpty())
        return usageError(wrong);

    TableFileContent content;
    QString sourceName;
    if (const int code =
            tableToWorkOn(parser, options, QStringLiteral("--spectrum"), content, sourceName);
        code != platform::kExitDone)
        return code;
    // The same extraction as in exportTable(), so the report describes the 256 values that
    // --export would write from the same source and tools.
    const WaveTable table = extractContent(content, sourceName).table;
    platform::printOut(spectrumReport(table, setup).join(u'\n') + u'\n');
    return platform::kExitDone;
}

} // namespace

// Decides only whether the window opens; it prints nothing. Each early return leaves the case to
// run(), which parses the same arguments again and reports what is wrong. m_opensWindow becomes
// true only for a line without options and with at most one file.
CommandLine::CommandLine(const QStringList& arguments) : m_arguments(arguments) {
    QCommandLineParser parser;
    const Options options;
    declareOptions(parser, options);
    // parse() returns false on an error, where process() would print a message and end the program
    // by itself.
    if (!parser.parse(arguments))
        return;
    if (!parser.optionNames().isEmpty())
        return; // any option: work without the window
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return;
    m_opensWindow = true;
    // value(0) gives an empty string when no file was named, so an empty m_file means a window
    // without a file to open.
    m_file = files.value(0);
}

namespace {

// One line a table: its index from 1, its name (escaped), its first eight values, or why it does
// not read.
int listTables(const QString& path) {
    // An error beside a list of tables does not end the listing: each table is read separately
    // below and shows its own reason if it fails.
    const TableReadResult first = readTableFile(path);
    const std::vector<TableInFile>& tables = first.content.source.tables;
    if (!first.error.isEmpty() && tables.empty())
        return failed(first.error);
    auto valuesLine = [](const WaveTable& table) {
        QStringList values;
        for (size_t x = 0; x < 8; ++x)
            values << QString::number(table[x]);
        return values.join(u',') + u'\n';
    };
    // No list and no error: the content is a single table. It is taken directly if the file held
    // values, or extracted from what was read otherwise. The name column stays empty, so the line
    // still has its three tab-separated columns.
    if (tables.empty()) {
        const WaveTable table =
            first.content.table ? *first.content.table : extractContent(first.content, {}).table;
        platform::printOut(QStringLiteral("1\t\t") + valuesLine(table));
        return platform::kExitDone;
    }
    // The file once, every table from it: one read per table would list the file again for each,
    // and a file may hold tens of thousands of small arrays.
    const QString shown = escaped(QFileInfo(path).fileName(), 255);
    const TableFormat* format = formatForFile(path);
    const platform::FileBytes file = platform::readRegularFile(path, format->maxBytes);
    // Stays empty if the bytes could not be read, so a failed read and a file that no longer holds
    // tables both end in the `listed.empty()` branch.
    std::vector<TableInFile> listed;
    try {
        // Listed again from these very bytes: the file may have changed since the first read.
        if (file.status == platform::FileBytes::Status::Read)
            listed = format->list(file.bytes);
    } catch (const FormatError& e) {
        return failed(shown + QStringLiteral(": ") + e.what);
    }
    if (listed.empty()) {
        // Read once more only to get a message. If this read reports an error, that is the reason
        // shown; if it works, the file must have changed between the reads.
        const TableReadResult again = readTableFile(path);
        return failed(again.error.isEmpty() ? shown + QStringLiteral(": changed while it was read")
                                            : again.error);
    }
    // One result for each entry of `listed`, in the same order, so values[i] belongs to listed[i].
    // It has to be given the bytes the list was made from.
    const std::vector<TableValues> values = readEveryTable(file.bytes, listed);
    QString out;
    // A table that does not read puts its reason in the place of its values and the listing goes
    // on; the exit code is still kExitDone.
    for (size_t i = 0; i < listed.size(); ++i) {
        out += QString::number(i + 1) + u'\t' + escaped(listed[i].name, 255) + u'\t';
        out += values[i].table ? valuesLine(*values[i].table)
                               : shown + QStringLiteral(": ") + values[i].error + u'\n';
    }
    platform::printOut(out);
    return platform::kExitDone;
}

// One --set of --bank or --new-bank as given, with the --tool options that follow it.
struct SetRequest {
    // The whole NAME=SOURCE, not yet split or checked; tablesToSet() does both.
    QString text;
    // The texts of the --tool options between this --set and the next, in order, not yet parsed.
    QStringList tools;
};

// The --set options in order, each with its tools: QCommandLineParser keeps the order of one
// option's values but not how two options interleave, so the arguments are walked again here.
// A --tool before any --set is a usage error (its message in `error`).
std::vector<SetRequest> setsInOrder(const QStringList& arguments, const Options& options,
                                    QString& error) {
    // Has to agree with QCommandLineParser on which arguments are options and which are values,
    // because bankWork() has checked the parser's view and acts on this one. It starts at 1, past
    // the program's name.
    std::vector<SetRequest> sets;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // After a bare "--" everything is a file name for the parser too.
        if (a == QLatin1String("--"))
            break;
        if (!a.startsWith(QLatin1String("--")))
            continue;
        const qsizetype eq = a.indexOf(u'=');
        // Cut at the first '=', which leaves the one inside NAME=SOURCE alone. In
        // "--set=USER1=a.h" `eq` is 5, the name is the 3 characters "set", and the value is
        // "USER1=a.h". Without '=' the length -1 takes all the rest.
        const QString name = a.mid(2, eq < 0 ? -1 : eq - 2);
        const QCommandLineOption* option = nullptr;
        for (const QCommandLineOption* o : options.all())
            if (o->names().contains(name))
                option = o;
        // A flag such as --force takes no value, and neither do --help and --version, which all()
        // does not list. Going on at once keeps the next argument from being swallowed.
        if (!option || option->valueName().isEmpty())
            continue;
        // The value is taken for every option that has one, not just --set and --tool. Otherwise,
        // in "--bank --set", where --set is the file's name, it would be read as an option.
        QString value;
        if (eq >= 0)
            value = a.mid(eq + 1);
        else if (i + 1 < arguments.size())
            value = arguments[++i];
        if (option == &options.set) {
            sets.push_back({value, {}});
        } else if (option == &options.tool) {
            if (sets.empty()) {
                // The empty list returned with this message looks like a line without any --set,
                // so the caller has to look at `error` first.
                error = QStringLiteral("--tool applies to the --set before it; give a --set first");
                return {};
            }
            sets.back().tools << value;
        }
    }
    return sets;
}

// A table to set: its name in the bank, and the values it gets.
struct TableToSet {
    QString name;
    WaveTable table{};
};

// Makes the tables every --set asks for, before anything is written. Returns an exit code; on
// kExitDone `made` holds one entry a --set, else the error has been printed.
int tablesToSet(const std::vector<SetRequest>& sets, std::vector<TableToSet>& made) {
    for (const SetRequest& set : sets) {
        // Split at the first '=', so a source may contain one: "A=b=c.h" sets table "A" from
        // "b=c.h". The test after it refuses no '=' or an empty name (eq <= 0) and an empty
        // source, as in "USER1=", where eq is 5 and the size 6.
        const qsizetype eq = set.text.indexOf(u'=');
        if (eq <= 0 || eq == set.text.size() - 1)
            return usageError(
                QStringLiteral("--set: \"%1\" is not NAME=SOURCE").arg(escaped(set.text, 255)));
        const QString name = set.text.left(eq);
        const QString source = set.text.mid(eq + 1);
        // Without this, the later of two --set options for one table would silently win, since
        // both callers store the result by the table's position.
        for (const TableToSet& t : made)
            if (t.name == name)
                return usageError(
                    QStringLiteral("--set: \"%1\" is set twice").arg(escaped(name, 255)));
        // The tools of this --set are understood before its source is opened, so a misspelt tool
        // is reported without reading the file.
        std::vector<ToolStep> steps;
        for (const QString& text : set.tools) {
            const ToolParse tool = parseTool(text);
            if (!tool.step)
                return usageError(tool.error);
            steps.push_back(*tool.step);
        }
        TableFileContent content;
        QString sourceName;
        const QString presetPrefix = QStringLiteral("preset:");
        // A file whose name really starts with "preset:" comes before the preset, the same rule
        // fileAndTable() follows for colons. The prefix is recognised in any case, so "Preset:"
        // works too.
        const QFileInfo whole(source);
        if (source.startsWith(presetPrefix, Qt::CaseInsensitive) && !whole.exists() &&
            !whole.isSymLink()) {
            const QString presetName = source.mid(presetPrefix.size());
            const Preset* preset = findPreset(presetName.toStdString());
            if (!preset)
                return usageError(QStringLiteral("--set: no preset \"%1\"; the presets are %2")
                                      .arg(escaped(presetName, 255), presetList()));
            content.table = presetValues(*preset);
        } else if (const int code = readOneTable(fileAndTable(source), content, sourceName);
                   code != platform::kExitDone) {
            return code;
        }
        if (!steps.empty())
            content = withTools(content, steps);
        // Only the 256 values are kept, so `sourceName`, which stays empty for a preset, has no
        // effect on the result.
        made.push_back({name, extractContent(content, sourceName).table});
    }
    return platform::kExitDone;
}

// --bank: the named tables of a source file rewritten in place, in one write.
int editBank(const QString& path, const std::vector<SetRequest>& sets) {
    const QString fileName = escaped(QFileInfo(path).fileName());
    const TableFormat* format = formatForFile(path);
    // A format without `list` holds a single table and no names, so there is nothing that --set
    // could address.
    if (!format || !format->list)
        return usageError(QStringLiteral("%1: --bank edits a C header, an assembler or a text file")
                              .arg(fileName));
    const TableReadResult read = readTableFile(path);
    TableSource source = read.content.source;
    // Tables that were listed are enough to go on, even with an error: one that does not read can
    // still be replaced by --set.
    if (!read.error.isEmpty() && source.tables.empty())
        return failed(read.error);
    source.path = QFileInfo(path).absoluteFilePath();
    source.format = format;
    std::vector<TableToSet> made;
    if (const int code = tablesToSet(sets, made); code != platform::kExitDone)
        return code;
    // Keyed by the position in source.tables, which is how writeTablesInPlace() is told which
    // tables to change; those not in the map keep their text.
    std::map<int, WaveTable> tables;
    for (const TableToSet& t : made) {
        const auto it = std::find_if(source.tables.begin(), source.tables.end(),
                                     [&](const TableInFile& in) { return in.name == t.name; });
        // All names are looked up before the single write below, so one unknown name leaves the
        // file as it was, even if the other --set options were good.
        if (it == source.tables.end())
            return failed(QStringLiteral("%1: no table \"%2\"; nothing written")
                              .arg(fileName, escaped(t.name, 255)));
        tables[static_cast<int>(it - source.tables.begin())] = t.table;
    }
    if (const QString error = writeTablesInPlace(source, tables); !error.isEmpty())
        return failed(error);
    return platform::kExitDone;
}

// --new-bank: a header of the generator's five user waves, blank but for what --set gives.
int makeBank(const QString& path, const std::vector<SetRequest>& sets, bool force) {
    const QString fileName = escaped(QFileInfo(path).fileName());
    // Compares format entries, not extensions: whatever shares the entry of "bank.h" is accepted.
    // An unknown extension has no format and so does not match either.
    if (formatForFile(path) != formatForFile(QStringLiteral("bank.h")))
        return usageError(QStringLiteral("%1: a bank is written as a C header (.h)").arg(fileName));
    const QFileInfo info(path);
    // A link counts as existing even if its target is gone. The test comes before the sources are
    // read, so a refusal costs no work.
    if ((info.exists() || info.isSymLink()) && !force)
        return failed(
            QStringLiteral("%1 exists; --force replaces it; nothing written").arg(fileName));
    std::vector<TableToSet> made;
    if (const int code = tablesToSet(sets, made); code != platform::kExitDone)
        return code;
    const QStringList names = bankTableNames();
    std::vector<BankEntry> tables;
    // Value-initialised, so a table that no --set names is written as 256 zeros.
    for (const QString& name : names)
        tables.push_back({name, WaveTable{}});
    for (const TableToSet& t : made) {
        // `tables` was filled from `names` in order, so the position found here is valid in both.
        const qsizetype at = names.indexOf(t.name);
        if (at < 0)
            return failed(
                QStringLiteral("%1: a bank has no table \"%2\", only %3; nothing "
                               "written")
                    .arg(fileName, escaped(t.name, 255), names.join(QStringLiteral(", "))));
        tables[size_t(at)].table = t.table;
    }
    if (const QString error = writeBankHeader(path, tables); !error.isEmpty())
        return failed(error);
    return platform::kExitDone;
}

// --bank and --new-bank: only --set, --tool and (for a new bank) --force go with them.
int bankWork(const QCommandLineParser& parser, const Options& options,
             const QStringList& arguments) {
    const bool editing = parser.isSet(options.bank);
    if (editing && parser.isSet(options.newBank))
        return usageError(QStringLiteral("--bank and --new-bank are two works; give one"));
    for (const QCommandLineOption* o : options.all()) {
        // Compared by address, which works because all() points into this same `options`. --force
        // is allowed only for a new bank, so "--bank F --force" ends with "--force does not go
        // with --bank".
        const bool allowed = o == &options.bank || o == &options.newBank || o == &options.set ||
                             o == &options.tool || (!editing && o == &options.force);
        if (!allowed && parser.isSet(*o))
            return usageError(QStringLiteral("%1 does not go with %2")
                                  .arg(optionName(*o), editing ? QStringLiteral("--bank")
                                                               : QStringLiteral("--new-bank")));
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("%1 FILE takes no other file")
                .arg(editing ? QStringLiteral("--bank") : QStringLiteral("--new-bank")));
    // value() returns only the last of repeated options, so without this test the earlier files
    // would be dropped without a word.
    if (parser.values(editing ? options.bank : options.newBank).size() > 1)
        return usageError(QStringLiteral("one bank at a time"));
    QString error;
    const std::vector<SetRequest> sets = setsInOrder(arguments, options, error);
    if (!error.isEmpty())
        return usageError(error);
    // Required for an edit only: a new bank without --set is a valid request and gives five blank
    // tables.
    if (editing && sets.empty())
        return usageError(QStringLiteral("--bank FILE needs --set NAME=SOURCE"));
    return editing ? editBank(parser.value(options.bank), sets)
                   : makeBank(parser.value(options.newBank), sets, parser.isSet(options.force));
}

} // namespace

// The order of the tests matters: help and version first, then --list and the bank works, which
// check their own companions, and then the rules for --export and --spectrum. Each later test
// relies on the earlier works having returned.
int CommandLine::run() const {
    QCommandLineParser parser;
    const Options options;
    declareOptions(parser, options);
    // The parser's message quotes what was typed, so it is escaped before it reaches the terminal.
    if (!parser.parse(m_arguments))
        return usageError(escaped(parser.errorText(), 200));
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        platform::printOut(parser.helpText());
        return platform::kExitDone;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        platform::printOut(QCoreApplication::applicationName() + u' ' +
                           QCoreApplication::applicationVersion() + u'\n');
        return platform::kExitDone;
    }
    const bool exporting = parser.isSet(options.exportTo);
    const bool spectrum = parser.isSet(options.spectrum);
    if (parser.isSet(options.list)) {
        // optionNames() has an entry for each option found, repeats included, so a second --list
        // is refused here as well.
        if (parser.optionNames().size() > 1 || !parser.positionalArguments().isEmpty())
            return usageError(QStringLiteral("--list FILE takes nothing else"));
        return listTables(parser.value(options.list));
    }
    // Has to come before the tests for --set and --force below, which would otherwise reject
    // options that belong to a bank.
    if (parser.isSet(options.bank) || parser.isSet(options.newBank))
        return bankWork(parser, options, m_arguments);
    if (parser.isSet(options.set))
        return usageError(QStringLiteral("--set needs --bank FILE or --new-bank FILE"));
    if (parser.isSet(options.force) && !exporting)
        return usageError(QStringLiteral("--force goes with --export or --new-bank"));
    if (exporting && spectrum)
        return usageError(QStringLiteral("--export and --spectrum are two works; give one"));
    if (!spectrum)
        for (const QCommandLineOption* o : options.spectrumOptions())
            if (parser.isSet(*o))
                return usageError(QStringLiteral("%1 needs --spectrum").arg(optionName(*o)));
    if (exporting)
        return exportTable(parser, options);
    if (spectrum)
        return printSpectrum(parser, options);
    // Neither --export nor --spectrum is set at this point, as both have returned above.
    for (const QCommandLineOption* o : options.tableOptions())
        if (parser.isSet(*o))
            return usageError(
                QStringLiteral("%1 needs --export OUT or --spectrum").arg(optionName(*o)));
    if (parser.positionalArguments().size() > 1)
        return usageError(QStringLiteral("one FILE at most"));
    // What is left is a line without options and with at most one file, the very case in which the
    // constructor sets m_opensWindow; there is no work to do here.
    return platform::kExitDone;
}

} // namespace tabulor
