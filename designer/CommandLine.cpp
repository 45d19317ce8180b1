// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/CommandLine.h"

#include "designer/Presets.h"
#include "designer/TableFiles.h"
#include "platform/CommandLineTool.h"
#include "platform/Text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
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

// The options, one row each. Every option here asks for work without the window; a new one is a
// row here and a branch in run().
struct Options {
    QCommandLineOption exportTo{QStringLiteral("export"),
                                QStringLiteral("Write the table to OUT, in the format of its "
                                               "extension, and show no window."),
                                QStringLiteral("OUT")};
    QCommandLineOption preset{QStringLiteral("preset"),
                              QStringLiteral("With --export: take the preset NAME (%1) instead "
                                             "of a file.")
                                  .arg(presetList()),
                              QStringLiteral("NAME")};

    std::vector<const QCommandLineOption*> all() const { return {&exportTo, &preset}; }
};

// Builds the parser: the description, --help, --version, every option of Options and FILE.
void declareOptions(QCommandLineParser& parser, const Options& options) {
    QStringList extensions;
    for (const TableFormat& f : tableFormats())
        for (const QString& e : f.extensions)
            extensions << u'.' + e;
    parser.setApplicationDescription(
        QStringLiteral("Draws one period of a waveform and turns it into a table of 256 values.\n"
                       "Files: %1.")
            .arg(extensions.join(QStringLiteral(", "))));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const QCommandLineOption* o : options.all())
        parser.addOption(*o);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A table or drawing to open (with --export: the "
                                                "input to convert)."),
                                 QStringLiteral("[FILE]"));
}

int usageError(const QString& what) {
    return platform::usageError(
        what,
        QStringLiteral("Try '%1 --help'.\n").arg(QCoreApplication::applicationName().toLower()));
}

// --export: no window, so it runs where there is no display. The table goes through the same
// painting and column scan as in the window.
int exportTable(const QCommandLineParser& parser, const Options& options) {
    const QString out = parser.value(options.exportTo);
    const QStringList inputs = parser.positionalArguments();
    const bool fromPreset = parser.isSet(options.preset);
    if (fromPreset == (inputs.size() == 1) || inputs.size() > 1)
        return usageError(QStringLiteral("--export needs either --preset NAME or one INPUT file"));
    if (!formatForFile(out))
        return usageError(QStringLiteral("%1: unknown type of file for --export")
                              .arg(escaped(QFileInfo(out).fileName())));

    TableFileContent content;
    QString sourceName;
    if (fromPreset) {
        const Preset* preset = findPreset(parser.value(options.preset).toStdString());
        if (!preset)
            return usageError(QStringLiteral("no preset \"%1\"; the presets are %2")
                                  .arg(escaped(parser.value(options.preset)), presetList()));
        content.table = presetValues(*preset);
        sourceName = QStringLiteral("preset ") + QString::fromLatin1(preset->caption);
    } else {
        TableReadResult read = readTableFile(inputs.first());
        if (!read.error.isEmpty()) {
            // The reader's message names the file, escaped.
            platform::printError(read.error);
            return platform::kExitFailed;
        }
        content = std::move(read.content);
        sourceName = QFileInfo(inputs.first()).fileName();
    }
    const QString error = writeTableFile(out, extractContent(content, sourceName));
    if (!error.isEmpty()) {
        platform::printError(error);
        return platform::kExitFailed;
    }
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
    if (parser.isSet(options.exportTo))
        return exportTable(parser, options);
    if (parser.isSet(options.preset))
        return usageError(QStringLiteral("--preset needs --export OUT"));
    if (parser.positionalArguments().size() > 1)
        return usageError(QStringLiteral("one FILE at most"));
    return platform::kExitDone;
}

} // namespace tabulor
