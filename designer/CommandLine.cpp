// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/CommandLine.h"

#include "designer/document/ToolSteps.h"
#include "designer/files/TableFiles.h"
#include "designer/raster/Presets.h"
#include "designer/wave/Formula.h"
#include "designer/wave/Harmonics.h"
#include "designer/wave/Playback.h"
#include "designer/wave/WaveTools.h"
#include "platform/CommandLineTool.h"
#include "platform/Text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>
#include <optional>
#include <vector>

namespace tabulor {

namespace {

using platform::escaped;

QString presetList() {
    QStringList names;
    for (const Preset& p : presets())
        names << QString::fromLatin1(p.caption);
    return names.join(QStringLiteral(", "));
}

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
    QCommandLineOption clamp{QStringLiteral("clamp"),
                             QStringLiteral("With --formula: each value rounded and clamped to "
                                            "0-255 instead of normalising.")};
    QCommandLineOption harmonics{
        QStringLiteral("harmonics"),
        QStringLiteral("The table is the mix A1[@P1],A2[@P2],... of harmonics 1 to 16 "
                       "(amplitudes, phases in degrees), normalised to 0-255."),
        QStringLiteral("LIST")};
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

    std::vector<const QCommandLineOption*> all() const {
        return {&exportTo, &spectrum, &preset, &formula, &clamp, &harmonics,
                &tool,     &freq,     &rate,   &bits,    &list};
    }
    // What makes the table, and what reshapes it: for --export and --spectrum alike.
    std::vector<const QCommandLineOption*> tableOptions() const {
        return {&preset, &formula, &clamp, &harmonics, &tool};
    }
    std::vector<const QCommandLineOption*> spectrumOptions() const { return {&freq, &rate, &bits}; }
};

QString optionName(const QCommandLineOption& o) {
    return QStringLiteral("--") + o.names().first();
}

// Builds the parser: the description, --help, --version, every option of Options and FILE.
void declareOptions(QCommandLineParser& parser, const Options& options) {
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
                       "  tabulor --list FILE")
            .arg(extensions.join(QStringLiteral(", "))));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const QCommandLineOption* o : options.all())
        parser.addOption(*o);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A table or drawing to open (with --export or "
                                                "--spectrum: the INPUT)."),
                                 QStringLiteral("[FILE]"));
}

int usageError(const QString& what) {
    return platform::usageError(
        what,
        QStringLiteral("Try '%1 --help'.\n").arg(QCoreApplication::applicationName().toLower()));
}

int failed(const QString& what) {
    platform::printError(what);
    return platform::kExitFailed;
}

// The table --export and --spectrum work on: made from exactly one source, then the tools in
// order, each painted and extracted as the window does. Returns an exit code; kExitDone with
// `content` and `sourceName` set, else the error has been printed.
int tableToWorkOn(const QCommandLineParser& parser, const Options& options, const QString& work,
                  TableFileContent& content, QString& sourceName) {
    const QStringList inputs = parser.positionalArguments();
    const int sources = int(parser.isSet(options.preset)) + int(parser.isSet(options.formula)) +
                        int(parser.isSet(options.harmonics)) + int(inputs.size());
    if (sources != 1)
        return usageError(QStringLiteral("%1 needs one of --preset NAME, --formula EXPR, "
                                         "--harmonics LIST or one INPUT file")
                              .arg(work));
    if (parser.isSet(options.clamp) && !parser.isSet(options.formula))
        return usageError(QStringLiteral("--clamp needs --formula EXPR"));

    // Every tool is understood before anything is read or made.
    std::vector<ToolStep> steps;
    QStringList stepNames;
    for (const QString& text : parser.values(options.tool)) {
        const ToolParse tool = parseTool(text);
        if (!tool.step)
            return usageError(tool.error);
        steps.push_back(*tool.step);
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
        const QString text = parser.value(options.harmonics);
        const HarmonicsParse mix = parseHarmonics(text);
        if (!mix.error.isEmpty())
            return usageError(QStringLiteral("--harmonics: ") + mix.error);
        content.table = harmonicTable(mix.mix);
        sourceName = QStringLiteral("harmonics ") + text.simplified();
    } else if (parser.isSet(options.formula)) {
        const QString text = parser.value(options.formula);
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
    } else {
        TableReadResult read = readTableFile(inputs.first());
        // The reader's message names the file, escaped.
        if (!read.error.isEmpty())
            return failed(read.error);
        content = std::move(read.content);
        sourceName = QFileInfo(inputs.first()).fileName();
    }
    if (!steps.empty()) {
        content = withTools(content, steps);
        sourceName += QStringLiteral(" with ") + stepNames.join(QStringLiteral(", "));
    }
    return platform::kExitDone;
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
    if (sources == 1 && !formatForFile(out))
        return usageError(QStringLiteral("%1: unknown type of file for --export")
                              .arg(escaped(QFileInfo(out).fileName())));
    if (const int code =
            tableToWorkOn(parser, options, QStringLiteral("--export"), content, sourceName);
        code != platform::kExitDone)
        return code;
    const QString error = writeTableFile(out, extractContent(content, sourceName));
    if (!error.isEmpty())
        return failed(error);
    return platform::kExitDone;
}

// A number of an option, or the usage error's message.
std::optional<double> numberOf(const QCommandLineParser& parser, const QCommandLineOption& option,
                               double otherwise, QString& error) {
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
    if (!parser.isSet(options.freq))
        return usageError(QStringLiteral("--spectrum needs --freq HZ"));
    QString error;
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
        setup.bits = parser.value(options.bits).trimmed().toInt(&ok);
        if (!ok)
            return usageError(QStringLiteral("--bits: \"%1\" is not a whole number")
                                  .arg(escaped(parser.value(options.bits))));
    }
    if (const QString wrong = checkDds(setup); !wrong.isEmpty())
        return usageError(wrong);

    TableFileContent content;
    QString sourceName;
    if (const int code =
            tableToWorkOn(parser, options, QStringLiteral("--spectrum"), content, sourceName);
        code != platform::kExitDone)
        return code;
    const WaveTable table = extractContent(content, sourceName).table;
    platform::printOut(spectrumReport(table, setup).join(u'\n') + u'\n');
    return platform::kExitDone;
}

} // namespace

CommandLine::CommandLine(const QStringList& arguments) : m_arguments(arguments) {
    QCommandLineParser parser;
    const Options options;
    declareOptions(parser, options);
    if (!parser.parse(arguments))
        return;
    if (!parser.optionNames().isEmpty())
        return; // any option: work without the window
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1)
        return;
    m_opensWindow = true;
    m_file = files.value(0);
}

namespace {

// One line a table: its index from 1, its name (escaped), its first eight values, or why it does
// not read.
int listTables(const QString& path) {
    const TableReadResult first = readTableFile(path);
    const std::vector<TableInFile>& tables = first.content.source.tables;
    if (!first.error.isEmpty() && tables.empty())
        return failed(first.error);
    QString out;
    const int count = tables.empty() ? 1 : static_cast<int>(tables.size());
    for (int i = 0; i < count; ++i) {
        const TableReadResult read = tables.empty() ? first : readTableFile(path, i);
        out += QString::number(i + 1) + u'\t' +
               (tables.empty() ? QString() : escaped(tables[size_t(i)].name, 255)) + u'\t';
        if (!read.error.isEmpty()) {
            out += read.error + u'\n';
            continue;
        }
        QStringList values;
        const WaveTable table =
            read.content.table ? *read.content.table : extractContent(read.content, {}).table;
        for (size_t x = 0; x < 8; ++x)
            values << QString::number(table[x]);
        out += values.join(u',') + u'\n';
    }
    platform::printOut(out);
    return platform::kExitDone;
}

} // namespace

int CommandLine::run() const {
    QCommandLineParser parser;
    const Options options;
    declareOptions(parser, options);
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
        if (parser.optionNames().size() > 1 || !parser.positionalArguments().isEmpty())
            return usageError(QStringLiteral("--list FILE takes nothing else"));
        return listTables(parser.value(options.list));
    }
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
    for (const QCommandLineOption* o : options.tableOptions())
        if (parser.isSet(*o))
            return usageError(
                QStringLiteral("%1 needs --export OUT or --spectrum").arg(optionName(*o)));
    if (parser.positionalArguments().size() > 1)
        return usageError(QStringLiteral("one FILE at most"));
    return platform::kExitDone;
}

} // namespace tabulor
