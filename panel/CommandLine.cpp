// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/CommandLine.h"

#include "panel/Frame.h"
#include "panel/FrameWriter.h"
#include "platform/SerialPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>
#include <optional>

namespace kestrune {

namespace {

enum Exit { Done = 0, Failed = 1, Usage = 2 };

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// A waveform by its name in any letter case, or by its number.
std::optional<int> waveNumber(const QString& text) {
    for (int i = 0; i < kWaveCount; ++i)
        if (text.compare(QLatin1String(kWaveNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (ok && n >= 0 && n < kWaveCount && text == QString::number(n))
        return n;
    return std::nullopt;
}

// "SIN, TRI, ..., USER5".
QString waveList() {
    QStringList names;
    for (const char* name : kWaveNames)
        names << QLatin1String(name);
    return names.join(QLatin1String(", "));
}

std::optional<quint32> frequency(const QString& text) {
    bool ok = false;
    const uint hz = text.toUInt(&ok, 10);
    if (!ok || hz < kMinFreq || hz > kMaxFreq)
        return std::nullopt;
    return hz;
}

int listPorts() {
    QTextStream out(stdout);
    for (const platform::PortInfo& p : platform::listSerialPortInfo()) {
        out << p.name;
        if (!p.description.isEmpty())
            out << '\t' << p.description;
        out << '\n';
    }
    return Done;
}

// Opens the port, sends the one frame through the window's frame writer and closes the port.
int sendFrame(const QString& name, quint8 start, int wave, quint32 hz) {
    platform::TBComPort port;
    port.SetPort(name);
    port.Open();
    QEventLoop loop;
    QTimer pause;
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    FrameWriter frames(
        port,
        [&](int ms) {
            pause.setInterval(ms);
            pause.start();
        },
        [&] { return frameData(start, wave, hz); });
    std::optional<platform::EComPort> failure;
    QObject::connect(&pause, &QTimer::timeout, &loop, [&] {
        try {
            frames.pauseOver();
        } catch (const platform::EComPort& e) {
            failure = e;
        }
        loop.quit();
    });
    port.SetOnLost([&] {
        failure = platform::EComPort(platform::comport::lost(name));
        frames.drop();
        pause.stop();
        loop.quit();
    });
    frames.request();
    loop.exec();
    port.Close();
    if (failure)
        throw *failure;
    return Done;
}

} // namespace

int runCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Without options, opens the control panel window. With them, works without a window:\n"
        "lists the serial ports, or sends the generator one command frame and exits."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Print the serial ports, one a line: name, tab, "
                                                 "description."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The port to send the frame on: a name as "
                                                 "--list prints it, or a path."),
                                  QStringLiteral("P"));
    const QCommandLineOption freq(QStringLiteral("freq"),
                                  QStringLiteral("Frequency, 1 to 300000 Hz (default 1000)."),
                                  QStringLiteral("HZ"), QStringLiteral("1000"));
    const QCommandLineOption wave(
        QStringLiteral("wave"),
        QStringLiteral("Waveform: %1 in any letter case, or its number 0-%2 (default %3).")
            .arg(waveList())
            .arg(kWaveCount - 1)
            .arg(QLatin1String(kWaveNames[0])),
        QStringLiteral("NAME|N"), QLatin1String(kWaveNames[0]));
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("Send a frame that starts the generator."));
    const QCommandLineOption stop(QStringLiteral("stop"),
                                  QStringLiteral("Send a frame that stops the generator."));
    const QCommandLineOption set(QStringLiteral("set"),
                                 QStringLiteral("Send the frequency and waveform with the "
                                                "generator stopped, as the window's SET does."));
    parser.addOptions({list, port, freq, wave, start, stop, set});

    const auto usage = [&](const QString& problem) {
        err() << QCoreApplication::applicationName().toLower() << ": " << problem << "\n\n"
              << parser.helpText();
        err().flush();
        return Usage;
    };
    const auto refuse = [](const QString& problem) {
        err() << QCoreApplication::applicationName().toLower() << ": " << problem << '\n';
        err().flush();
        return Usage;
    };

    if (!parser.parse(arguments))
        return usage(parser.errorText());
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        return Done;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << QCoreApplication::applicationName() << ' '
                            << QCoreApplication::applicationVersion() << '\n';
        return Done;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument: %1")
                         .arg(parser.positionalArguments().constFirst()));

    const int actions = int(parser.isSet(start)) + int(parser.isSet(stop)) + int(parser.isSet(set));
    const bool framing =
        actions > 0 || parser.isSet(port) || parser.isSet(freq) || parser.isSet(wave);
    if (parser.isSet(list) && framing)
        return usage(QStringLiteral("--list takes no other option"));
    if (actions > 1)
        return usage(QStringLiteral("choose one of --start, --stop and --set"));

    try {
        if (parser.isSet(list))
            return listPorts();
        if (actions == 0)
            return usage(QStringLiteral("say what to send: --start, --stop or --set"));
        if (!parser.isSet(port) || parser.value(port).isEmpty())
            return refuse(QStringLiteral("no port given: --port P names the line to send on"));
        const std::optional<quint32> hz = frequency(parser.value(freq));
        if (!hz)
            return refuse(QStringLiteral("frequency %1 is not a whole number from 1 to 300000 Hz")
                              .arg(parser.value(freq)));
        const std::optional<int> w = waveNumber(parser.value(wave));
        if (!w)
            return refuse(QStringLiteral("waveform %1 is not one of %2 or 0-%3")
                              .arg(parser.value(wave), waveList())
                              .arg(kWaveCount - 1));
        return sendFrame(parser.value(port), parser.isSet(start) ? kRunning : kStopped, *w, *hz);
    } catch (const platform::EComPort& e) {
        // The text the window shows in its error box.
        err() << e.message() << '\n';
        err().flush();
        return Failed;
    }
}

} // namespace kestrune
