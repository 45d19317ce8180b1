// SPDX-License-Identifier: GPL-3.0-or-later
#include "designer/Presets.h"
#include "designer/TableCommands.h"
#include "designer/TableFiles.h"
#include "designer/uMain.h"
#include "platform/Console.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

namespace {

// Exit codes: the work failed (a file that cannot be read or written), or the command line asks
// for something that cannot be done at all.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

QString squeezed(const QString& s) {
    return s.simplified().remove(u' ').toUpper();
}

// A preset by its button's caption; letter case and spaces do not count.
const tabulor::Preset* presetNamed(const QString& name) {
    for (const tabulor::Preset& p : tabulor::presets())
        if (squeezed(QString::fromLatin1(p.caption)) == squeezed(name))
            return &p;
    return nullptr;
}

QString presetList() {
    QStringList names;
    for (const tabulor::Preset& p : tabulor::presets())
        names << QString::fromLatin1(p.caption);
    return names.join(QStringLiteral(", "));
}

void printError(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

int usageError(const QString& message) {
    printError(QStringLiteral("tabulor: ") + message);
    printError(QStringLiteral("Try 'tabulor --help'."));
    return kExitUsage;
}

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
};

void describe(QCommandLineParser& parser, const Options& options) {
    QStringList extensions;
    for (const tabulor::TableFormat& f : tabulor::tableFormats())
        for (const QString& e : f.extensions)
            extensions << u'.' + e;
    parser.setApplicationDescription(
        QStringLiteral("Draws one period of a waveform and turns it into a table of 256 values.\n"
                       "Files: %1.")
            .arg(extensions.join(QStringLiteral(", "))));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.exportTo);
    parser.addOption(options.preset);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A table or drawing to open (with --export: the "
                                                "input to convert)."),
                                 QStringLiteral("[FILE]"));
}

// --export: no window, so it runs where there is no display. The table goes through the same
// painting and column scan as in the window.
int exportTable(const QCommandLineParser& parser, const Options& options) {
    const QString out = parser.value(options.exportTo);
    const QStringList inputs = parser.positionalArguments();
    const bool fromPreset = parser.isSet(options.preset);
    if (fromPreset == (inputs.size() == 1) || inputs.size() > 1)
        return usageError(QStringLiteral("--export needs either --preset NAME or one INPUT file"));
    if (!tabulor::formatForFile(out))
        return usageError(
            QStringLiteral("%1: unknown type of file for --export").arg(QFileInfo(out).fileName()));

    tabulor::TableFileContent content;
    QString sourceName;
    if (fromPreset) {
        const tabulor::Preset* preset = presetNamed(parser.value(options.preset));
        if (!preset)
            return usageError(QStringLiteral("no preset \"%1\"; the presets are %2")
                                  .arg(parser.value(options.preset), presetList()));
        content.table = tabulor::presetValues(*preset);
        sourceName = QStringLiteral("preset ") + QString::fromLatin1(preset->caption);
    } else {
        tabulor::TableReadResult read = tabulor::readTableFile(inputs.first());
        if (!read.error.isEmpty()) {
            printError(read.error);
            return kExitFailed;
        }
        content = std::move(read.content);
        sourceName = QFileInfo(inputs.first()).fileName();
    }
    const QString error =
        tabulor::writeTableFile(out, tabulor::extractContent(content, sourceName));
    if (!error.isEmpty()) {
        printError(error);
        return kExitFailed;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("Tabulor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TABULOR_VERSION));

    const QStringList arguments = platform::commandLineArguments(argc, argv);
    QCommandLineParser parser;
    const Options options;
    describe(parser, options);
    const bool parsed = parser.parse(arguments);

    // Everything but starting the window works without a display.
    if (!parsed || parser.isSet(QStringLiteral("help")) ||
        parser.isSet(QStringLiteral("help-all")) || parser.isSet(QStringLiteral("version")) ||
        parser.isSet(options.exportTo) || parser.isSet(options.preset) ||
        parser.positionalArguments().size() > 1) {
        platform::attachParentConsole();
        QCoreApplication app(argc, argv);
        if (!parsed)
            return usageError(parser.errorText());
        if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
            parser.showHelp(0);
        if (parser.isSet(QStringLiteral("version")))
            parser.showVersion();
        if (!parser.isSet(options.exportTo))
            return usageError(parser.isSet(options.preset)
                                  ? QStringLiteral("--preset needs --export OUT")
                                  : QStringLiteral("one FILE at most"));
        return exportTable(parser, options);
    }

    // The window is laid out in device pixels and must look the same on any screen. Qt 6 has no
    // attribute to turn its scaling off; these variables, read when the application starts, do:
    // no device-pixel scale factor, and a logical DPI of 96 so that the style's metrics (check
    // boxes, scroll bars) keep their size too.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_FONT_DPI", "96");
    QApplication app(argc, argv);
    // Ties the window to its menu entry and icon where the window system asks (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ddsgen.Tabulor"));
    tabulor::TForm1 form;
    form.show();
    if (!parser.positionalArguments().isEmpty())
        form.Files->open(parser.positionalArguments().first());
    return app.exec();
}
