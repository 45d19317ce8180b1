// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/CommandLine.h"

#include "panel/Frame.h"
#include "panel/FrameWriter.h"
#include "platform/CommandLineTool.h"
#include "platform/SerialPort.h"
#include "platform/Termination.h"
#include "platform/Text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QScopeGuard>
#include <QTimer>
#include <optional>

namespace kestrune {

namespace {

using platform::escaped;
using platform::kExitDone;
using platform::kExitFailed;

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

int listPorts(const platform::PortSource& source) {
    platform::printOut(portListText(platform::listSerialPortInfo(source)));
    return kExitDone;
}

// The window's text, then what the system said: "(no such file)".
QString withReason(const platform::EComPort& e) {
    return e.reason().isEmpty() ? e.message()
                                : QStringLiteral("%1 (%2)").arg(e.message(), escaped(e.reason()));
}

// "1 to 300000".
QString frequencyRange() {
    return QStringLiteral("%1 to %2").arg(kMinFreq).arg(kMaxFreq);
}

// Opens the port, sends the one frame through the window's frame writer and closes the port.
int sendFrame(const QString& name, const GeneratorSetting& setting) {
    platform::TBComPort port;
    // Ctrl+C or a kill during the send: the port is closed (its lock file removed) first.
    platform::onTermination([&port] { port.Close(); });
    const auto forget = qScopeGuard([] { platform::onTermination({}); });
    port.SetPort(name);
    port.Open();
    QEventLoop loop;
    QTimer pause;
    pause.setSingleShot(true);
    pause.setTimerType(Qt::PreciseTimer);
    GeneratorState state;
    state.set(setting);
    FrameWriter frames(
        port,
        [&](int ms) {
            pause.setInterval(ms);
            pause.start();
        },
        state);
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
    return kExitDone;
}

} // namespace

QString portListText(const QList<platform::PortInfo>& ports) {
    QString text;
    for (const platform::PortInfo& p : ports)
        text += p.name + u'\t' + p.description + u'\n';
    return text;
}

int CommandLine::run(const platform::PortSource& ports) const {
    const QStringList& arguments = m_arguments;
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
    const QCommandLineOption freq(
        QStringLiteral("freq"),
        QStringLiteral("Frequency, %1 Hz (default 1000).").arg(frequencyRange()),
        QStringLiteral("HZ"), QStringLiteral("1000"));
    const QCommandLineOption wave(
        QStringLiteral("wave"),
        QStringLiteral("Waveform: %1 in any letter case, or its number 0-%2 (default %3).")
            .arg(waveList())
            .arg(kWaveCount - 1)
            .arg(QLatin1String(kWaveNames[0])),
        QStringLiteral("NAME|N"), QLatin1String(kWaveNames[0]));
    const QCommandLineOption start(
        QStringLiteral("start"),
        QStringLiteral("Send one frame with the run flag 1, the frequency and the waveform: the "
                       "generator runs."));
    const QCommandLineOption stop(
        QStringLiteral("stop"),
        QStringLiteral("Send one frame with the run flag 0, the frequency and the waveform: the "
                       "generator stops (the frequency and waveform go with it)."));
    const QCommandLineOption set(
        QStringLiteral("set"),
        QStringLiteral("Send one frame with the run flag 0, the frequency and the waveform: the "
                       "same bytes as --stop. (The window's SET sends the panel's current run "
                       "state instead.)"));
    parser.addOptions({list, port, freq, wave, start, stop, set});

    // A problem with the command line as a whole shows the help after it.
    const auto usage = [&](const QString& problem) {
        return platform::usageError(problem, u'\n' + parser.helpText());
    };
    const auto refuse = [](const QString& problem) { return platform::usageError(problem); };

    if (!parser.parse(arguments))
        return usage(escaped(parser.errorText(), 200));
    if (parser.isSet(help)) {
        platform::printOut(parser.helpText());
        return kExitDone;
    }
    if (parser.isSet(version)) {
        platform::printOut(QCoreApplication::applicationName() + u' ' +
                           QCoreApplication::applicationVersion() + u'\n');
        return kExitDone;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("unexpected argument: %1")
                         .arg(escaped(parser.positionalArguments().constFirst())));

    const int actions = int(parser.isSet(start)) + int(parser.isSet(stop)) + int(parser.isSet(set));
    const bool framing =
        actions > 0 || parser.isSet(port) || parser.isSet(freq) || parser.isSet(wave);
    if (parser.isSet(list) && framing)
        return usage(QStringLiteral("--list takes no other option"));
    if (actions > 1)
        return usage(QStringLiteral("choose one of --start, --stop and --set"));

    try {
        if (parser.isSet(list))
            return listPorts(ports);
        if (actions == 0)
            return usage(QStringLiteral("say what to send: --start, --stop or --set"));
        if (!parser.isSet(port) || parser.value(port).isEmpty())
            return refuse(QStringLiteral("no port given: --port P names the line to send on"));
        if (!frequency(parser.value(freq)))
            return refuse(QStringLiteral("frequency %1 is not a whole number from %2 Hz")
                              .arg(escaped(parser.value(freq)), frequencyRange()));
        if (!waveNumber(parser.value(wave)))
            return refuse(QStringLiteral("waveform %1 is not one of %2 or 0-%3")
                              .arg(escaped(parser.value(wave)), waveList())
                              .arg(kWaveCount - 1));
    } catch (const platform::EComPort& e) {
        platform::printError(withReason(e));
        return kExitFailed;
    }
    const QString name = parser.value(port);
    try {
        return sendFrame(name, {parser.isSet(start) ? kRunning : kStopped,
                                *waveNumber(parser.value(wave)), *frequency(parser.value(freq)),
                                kStartRange});
    } catch (const platform::EComPort& e) {
        // The window's text, with the port it is about and the system's reason.
        platform::printError(escaped(name, 200) + QStringLiteral(": ") + withReason(e));
        return kExitFailed;
    }
}

} // namespace kestrune
