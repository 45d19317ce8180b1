// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/CommandLine.h"

#include "panel/Frame.h"
#include "panel/FrameLog.h"
#include "panel/FrameWriter.h"
#include "panel/Sweep.h"
#include "panel/SweepRunner.h"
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
    // Names are tried first; the number is the index in kWaveNames, the same one the frame setting
    // carries.
    for (int i = 0; i < kWaveCount; ++i)
        if (text.compare(QLatin1String(kWaveNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    // toInt() also accepts forms such as "+2" or "02"; comparing with the number written back
    // leaves just the plain form "2".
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

// Negative, overflowing and non-numeric text fails in toUInt(), and the range test does the rest.
// The text is not compared with the number written back as in count(), so "0100" is taken as 100.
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
    // Without a system reason the message stands alone, with no empty brackets after it.
    return e.reason().isEmpty() ? e.message()
                                : QStringLiteral("%1 (%2)").arg(e.message(), escaped(e.reason()));
}

// "1 to 300000".
QString frequencyRange() {
    return QStringLiteral("%1 to %2").arg(kMinFreq).arg(kMaxFreq);
}

// A port as the command line drives it: the window's frame writer, its pause on a precise
// single-shot timer, and the generator state its frames carry. The first failure of the line is
// kept, to be thrown once the port is closed.
class PacedPort {
public:
    // The frame writer asks for its pause through the callback, which starts the timer; the
    // timeout is tied back to the writer in onPauseOver(). That has to be called before a frame is
    // requested, or nothing takes the frame on after its pause.
    PacedPort(const QString& name, const GeneratorSetting& setting)
        : frames(
              port, [this](int ms) { pause.start(ms); }, state),
          m_name(name) {
        pause.setSingleShot(true);
        pause.setTimerType(Qt::PreciseTimer);
        // Set before a frame can be requested, since frames carry what the state holds.
        state.set(setting);
        port.SetPort(name);
    }

    // Apart from the constructor, so that sendFrame() can have its termination handler in place
    // before the port is opened.
    void open() { port.Open(); }

    // `then` runs after each pause's data bytes, written or failed.
    void onPauseOver(QObject* context, std::function<void()> then) {
        // The connection ends with `context`. Callers pass the event loop that `then` refers to,
        // so the callback cannot outlive it.
        QObject::connect(&pause, &QTimer::timeout, context, [this, then = std::move(then)] {
            // Qt's event loop is not made for exceptions passing through a slot, so the failure is
            // kept here and thrown later by close().
            try {
                frames.pauseOver();
            } catch (const platform::EComPort& e) {
                failure = e;
            }
            // Runs after a failure too; otherwise the caller's loop would go on waiting for a
            // frame that is not coming.
            then();
        });
    }

    // `then` runs once the line is lost and the frame under way forgotten.
    void onLost(std::function<void()> then) {
        port.SetOnLost([this, then = std::move(then)] {
            // Set before `then` runs, because the sweep's callback reads the failure's message.
            failure = platform::EComPort(platform::comport::lost(m_name));
            frames.drop();
            // A pause already running would otherwise end in pauseOver() for the frame just
            // dropped.
            pause.stop();
            then();
        });
    }

    // Closes the port, then reports the line's failure, if any.
    int close() {
        port.Close();
        // Failures met inside callbacks surface here as an ordinary exception, on the caller's own
        // stack, where it can be caught and printed.
        if (failure)
            throw *failure;
        return kExitDone;
    }

    // Members are built in this order and destroyed in reverse: port, state and pause come before
    // the frame writer that is given them, and so outlast it.
    platform::TBComPort port;
    GeneratorState state;
    QTimer pause;
    FrameWriter frames;
    // Empty while the line is good. The callbacks fill it; runSweep() reads it to decide whether
    // waiting still makes sense.
    std::optional<platform::EComPort> failure;

private:
    QString m_name;
};

// Opens the port, sends the one frame through the window's frame writer and closes the port.
int sendFrame(const QString& name, const GeneratorSetting& setting) {
    PacedPort line(name, setting);
    // Ctrl+C or a kill during the send: the port is closed (its lock file removed) first.
    platform::onTermination([&line] { line.port.Close(); });
    // The handler holds a reference to `line`. The guard is declared after `line`, so it clears
    // the handler before `line` is destroyed, also when an exception leaves the function.
    const auto forget = qScopeGuard([] { platform::onTermination({}); });
    line.open();
    QEventLoop loop;
    line.onPauseOver(&loop, [&loop] { loop.quit(); });
    line.onLost([&loop] { loop.quit(); });
    // Everything that can end the loop is connected by now. An exception from here goes straight
    // to run(), without passing through the loop.
    line.frames.request();
    // Returns once the pause is over and the data bytes are written or failed, or once the line is
    // lost; close() then tells success from failure.
    loop.exec();
    return line.close();
}

// "100:10000": two whole numbers.
std::optional<std::pair<quint32, quint32>> sweepRange(const QString& text) {
    const QStringList parts = text.split(u':');
    // "100" gives one part and "1:2:3" three; both are refused.
    if (parts.size() != 2)
        return std::nullopt;
    // Each end has to lie in the generator's range by itself. Their order is not checked, since a
    // STOP below START sweeps down.
    const auto start = frequency(parts[0]);
    const auto stop = frequency(parts[1]);
    if (!start || !stop)
        return std::nullopt;
    return std::pair{*start, *stop};
}

// A whole number from `low` to `high`, digits only.
std::optional<int> count(const QString& text, int low, int high) {
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    // The text must equal the number written back, so "+5" and "05" are refused although toInt()
    // reads both as 5.
    if (!ok || n < low || n > high || text != QString::number(n))
        return std::nullopt;
    return n;
}

// Sends the plan's points on the port, one frame each, a dwell apart, printing each point as its
// frame is out and logging every frame to `log` when it is open. Ends after the last point's
// frame. SIGINT and SIGTERM: the frame under way is finished, one frame with the run flag 0
// follows, the log is kept and the port closed, then the program ends by the signal.
int runSweep(const QString& name, const SweepPlan& plan, std::chrono::microseconds dwell, int wave,
             FrameCsvFile& log) {
    PacedPort line(name, {kRunning, wave, plan.start, kStartRange});
    // An exception here comes before the runner exists, so no point is sent, and runSweepCommand()
    // reports it.
    line.open();

    QEventLoop loop;
    // The callbacks quit whichever loop this points at. finishFrame() turns it to its own inner
    // loop for a while, since quitting the outer one would not end the inner wait.
    QEventLoop* waiting = &loop; // the loop to leave when a frame is out
    // The runner is given two callbacks: the first sends a point at the given frequency, the
    // second tells whether the writer has no frame under way.
    SweepRunner runner(
        plan, dwell,
        [&](quint32 hz) {
            // The state is changed before the request, since the frame takes its frequency from
            // it.
            line.state.setFrequency(hz);
            try {
                line.frames.request();
            } catch (const platform::EComPort& e) {
                // Kept for close() to throw once the sweep has been wound up; the runner gets just
                // the text, to end the sweep.
                line.failure = e;
                runner.fail(e.message());
            }
        },
        [&] { return !line.frames.pending(); });
    // Set by the first signal. The termination handler waits in an event loop, so a second signal
    // can arrive while it is still at work.
    bool stopping = false;
    // Each frame out: its line on standard output (a point of the sweep) and its row in the log.
    line.frames.setOnFrame([&](const FrameRecord& r) {
        // Comes before the run flag is looked at, so the frame that stops the generator has its
        // row in the log though it is not printed.
        log.append(r);
        // The frame that stops the generator is no point of the sweep.
        if (r.FStart() != kRunning)
            return;
        // Time from the start of the sweep to the record's lead, taken in microseconds and then
        // divided: 1500000 prints as 1.500.
        const double seconds = double(std::chrono::duration_cast<std::chrono::microseconds>(
                                          r.lead - runner.startedAt())
                                          .count()) /
                               1e6;
        platform::printOut(QStringLiteral("%1\t%2\n").arg(seconds, 0, 'f', 3).arg(r.Freq()));
    });
    // The last frame and the runner can finish in either order, so this is called on both events
    // and leaves only when no frame is pending. A failure ends the wait as well, without the
    // runner being done.
    const auto leaveWhenIdle = [&] {
        if (!line.frames.pending() && (runner.phase() == SweepRunner::Phase::Done || line.failure))
            waiting->quit();
    };
    line.onPauseOver(&loop, [&] {
        // A failed write ends the sweep before the loop is left, so that no further point is tried
        // on that line.
        if (line.failure)
            runner.fail(line.failure->message());
        leaveWhenIdle();
    });
    // Covers a runner that finishes when its last frame is already out, with no more pauses to end
    // the loop.
    QObject::connect(&runner, &SweepRunner::finished, &loop, leaveWhenIdle);
    // Leaves at once, without the test for a pending frame. The failure is there to read, as
    // PacedPort::onLost() fills it before it calls this.
    line.onLost([&] {
        runner.fail(line.failure->message());
        waiting->quit();
    });
    // Waits in a loop of its own until the frame under way is out (or the line fails).
    const auto finishFrame = [&] {
        // With nothing under way, no callback would come to end the inner loop.
        if (!line.frames.pending() || line.failure)
            return;
        QEventLoop inner;
        waiting = &inner;
        inner.exec();
        // The callbacks must not be left pointing at the inner loop, which is destroyed on return.
        waiting = &loop;
    };
    platform::onTermination([&] {
        // Sets the flag and reads its old value in one step: a second signal returns here and
        // leaves the first one's work alone.
        if (std::exchange(stopping, true))
            return;
        // Comes before the wait: leaveWhenIdle() lets the inner loop go only when the phase is
        // Done or the line has failed.
        runner.stop();
        finishFrame();
        // The generator is left stopped at the point it had reached.
        if (!line.failure && line.port.Connected()) {
            // Just the run flag changes; the frequency and waveform stay as the last point set
            // them.
            line.state.setRunning(false);
            // A failure here is dropped on purpose of the steps below: the log is still committed
            // and the port still closed.
            try {
                line.frames.request();
                finishFrame();
            } catch (const platform::EComPort&) {
            }
        }
        // The program ends by the signal after this handler, so the commit in runSweepCommand() is
        // not reached.
        if (log.rows() > 0)
            log.commit();
        line.port.Close();
    });
    // The handler refers to the locals above. This guard is declared after them and so runs first,
    // on an exception too.
    const auto forget = qScopeGuard([] { platform::onTermination({}); });

    // All callbacks are set by now, because the sweep can already send, or fail, during this call.
    runner.start();
    // Gives the log the same zero as the printed seconds; the runner has its start time only once
    // it has started.
    log.setOrigin(runner.startedAt());
    // If the sweep has already ended with no frame pending, for instance on a failed first
    // request, nothing would be left to quit the loop: a quit() before exec() has no effect.
    if (runner.phase() != SweepRunner::Phase::Done || line.frames.pending())
        loop.exec();
    return line.close();
}

// Refers to the options that live in CommandLine::run(), so it is valid only during that call. The
// members share one type and are filled by position: a changed order here must be matched there,
// as the compiler would not notice a swap.
struct SweepOptions {
    const QCommandLineOption& port;
    const QCommandLineOption& wave;
    const QCommandLineOption& sweep;
    const QCommandLineOption& points;
    const QCommandLineOption& step;
    const QCommandLineOption& logScale;
    const QCommandLineOption& dwell;
    const QCommandLineOption& upDown;
    const QCommandLineOption& repeat;
    const QCommandLineOption& log;
};

// --sweep: the plan checked in full before the port is opened, so a refused command sends nothing.
int runSweepCommand(const QCommandLineParser& parser, const SweepOptions& o) {
    const auto refuse = [](const QString& problem) { return platform::usageError(problem); };
    if (!parser.isSet(o.port) || parser.value(o.port).isEmpty())
        return refuse(QStringLiteral("no port given: --port P names the line to send on"));
    const auto range = sweepRange(parser.value(o.sweep));
    if (!range)
        return refuse(QStringLiteral("sweep %1 is not START:STOP, two whole numbers from %2 Hz")
                          .arg(escaped(parser.value(o.sweep)), frequencyRange()));
    // Equal flags mean both were given or neither was; exactly one has to be.
    if (parser.isSet(o.points) == parser.isSet(o.step))
        return refuse(QStringLiteral("give the sweep either --points N or --step HZ"));
    SweepPlan plan;
    plan.start = range->first;
    plan.stop = range->second;
    plan.logScale = parser.isSet(o.logScale);
    plan.upDown = parser.isSet(o.upDown);
    if (parser.isSet(o.points)) {
        // Two is the least, as START and STOP are both points of the sweep.
        const auto n = count(parser.value(o.points), 2, kMostSweepPoints);
        if (!n)
            return refuse(QStringLiteral("points %1 is not a whole number from 2 to %2")
                              .arg(escaped(parser.value(o.points)))
                              .arg(kMostSweepPoints));
        plan.points = *n;
    } else {
        const auto hz = count(parser.value(o.step), 1, int(kMaxFreq));
        if (!hz)
            return refuse(QStringLiteral("step %1 is not a whole number from 1 to %2 Hz")
                              .arg(escaped(parser.value(o.step)))
                              .arg(kMaxFreq));
        plan.step = quint32(*hz);
    }
    // Needs no isSet() test: the option's default of 1 goes through the same check.
    const auto repeats = count(parser.value(o.repeat), 0, kMostRepeats);
    if (!repeats)
        return refuse(QStringLiteral("repeat %1 is not a whole number from 0 (endless) to %2")
                          .arg(escaped(parser.value(o.repeat)))
                          .arg(kMostRepeats));
    plan.repeat = *repeats;
    // Asked once the plan's fields are all filled in, because it judges the plan as a whole.
    if (const QString problem = plan.problem(); !problem.isEmpty())
        return refuse(problem);
    if (!parser.isSet(o.dwell))
        return refuse(QStringLiteral("no dwell given: --dwell MS, at least %1 (what one frame "
                                     "takes)")
                          .arg(dwellText(kShortestDwell)));
    const auto dwellTime = parseDwell(parser.value(o.dwell));
    if (!dwellTime)
        return refuse(QStringLiteral("dwell %1 is not a time such as 500, 500ms or 0.5s (up to "
                                     "24 hours, to the microsecond)")
                          .arg(escaped(parser.value(o.dwell))));
    // Points closer together than this would fall due while the frame before them is still being
    // sent.
    if (*dwellTime < kShortestDwell)
        return refuse(QStringLiteral("dwell %1 is shorter than one frame takes: the shortest is %2")
                          .arg(escaped(parser.value(o.dwell)), dwellText(kShortestDwell)));
    const auto waveNo = waveNumber(parser.value(o.wave));
    if (!waveNo)
        return refuse(QStringLiteral("waveform %1 is not one of %2 or 0-%3")
                          .arg(escaped(parser.value(o.wave)), waveList())
                          .arg(kWaveCount - 1));

    // Opened after the last check of the options and before the port: a refused command leaves the
    // log file alone, and a log that cannot be opened stops the sweep before a frame is sent. It
    // is declared outside the try block so that its rows are still there when the sweep fails.
    FrameCsvFile log;
    if (parser.isSet(o.log)) {
        const QString path = parser.value(o.log);
        if (const QString problem = log.open(path, {}); !problem.isEmpty()) {
            platform::printError(escaped(path, 200) + QStringLiteral(": ") + escaped(problem));
            return kExitFailed;
        }
    }
    const QString name = parser.value(o.port);
    try {
        // The result is not needed: runSweep() returns kExitDone or throws.
        runSweep(name, plan, *dwellTime, *waveNo, log);
    } catch (const platform::EComPort& e) {
        platform::printError(escaped(name, 200) + QStringLiteral(": ") + withReason(e));
        // What was sent is logged all the same; a log of nothing leaves the file as it was.
        if (log.rows() > 0)
            log.commit();
        return kExitFailed;
    }
    // Not open when --log was not given. A log that cannot be kept makes the exit a failure, even
    // though the sweep itself was sent in full.
    if (log.isOpen()) {
        if (const QString problem = log.commit(); !problem.isEmpty()) {
            platform::printError(escaped(parser.value(o.log), 200) + QStringLiteral(": ") +
                                 escaped(problem));
            return kExitFailed;
        }
    }
    return kExitDone;
}

} // namespace

// An empty list gives an empty text, so --list then prints nothing and still exits as done.
QString portListText(const QList<platform::PortInfo>& ports) {
    QString text;
    for (const platform::PortInfo& p : ports)
        text += p.name + u'\t' + p.description + u'\n';
    return text;
}

// Goes from the general to the particular: syntax, help and version, options that do not fit
// together, then the values, and the port last. A problem found on the way returns before the port
// is opened, so nothing has been sent.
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
    // The default makes value() usable when the option is absent, while isSet() still tells
    // whether the user gave it; the checks on combinations below rely on the difference.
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
    const QCommandLineOption sweep(
        QStringLiteral("sweep"),
        QStringLiteral("Sweep from START to STOP Hz (%1; STOP below START sweeps down): one frame "
                       "a point with the run flag 1, a dwell apart, one line a point on standard "
                       "output (seconds since the start, frequency). Needs --dwell and --points "
                       "or --step. The generator is left running at the last point; Ctrl+C "
                       "stops it where the sweep is.")
            .arg(frequencyRange()),
        QStringLiteral("START:STOP"));
    const QCommandLineOption points(
        QStringLiteral("points"),
        QStringLiteral("With --sweep: N points from START to STOP, both included, rounded to "
                       "whole hertz (2 to %1).")
            .arg(kMostSweepPoints),
        QStringLiteral("N"));
    const QCommandLineOption step(
        QStringLiteral("step"),
        QStringLiteral("With --sweep: START, START+HZ, ... not beyond STOP (linear only)."),
        QStringLiteral("HZ"));
    const QCommandLineOption logScale(
        QStringLiteral("log-scale"),
        QStringLiteral("With --sweep --points: the points spaced logarithmically."));
    const QCommandLineOption dwell(
        QStringLiteral("dwell"),
        QStringLiteral("With --sweep: the time from one point's frame to the next, in "
                       "milliseconds (500, 500ms) or seconds (0.5s); at least %1, what one frame "
                       "takes.")
            .arg(dwellText(kShortestDwell)),
        QStringLiteral("MS"));
    const QCommandLineOption upDown(
        QStringLiteral("updown"),
        QStringLiteral("With --sweep: back down to START after STOP, without repeating STOP."));
    const QCommandLineOption repeat(
        QStringLiteral("repeat"),
        QStringLiteral("With --sweep: run the sweep N times, 0 until Ctrl+C (default 1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("With --sweep: write every frame sent to FILE as CSV (time_s, pause_ms, "
                       "run, wave, freq_hz, bytes)."),
        QStringLiteral("FILE"));
    parser.addOptions({list, port, freq, wave, start, stop, set, sweep, points, step, logScale,
                       dwell, upDown, repeat, log});

    // A problem with the command line as a whole shows the help after it.
    const auto usage = [&](const QString& problem) {
        return platform::usageError(problem, u'\n' + parser.helpText());
    };
    const auto refuse = [](const QString& problem) { return platform::usageError(problem); };

    // parse() only reports, where process() would print and end the program itself; here errors,
    // help and version all come back as an exit code.
    if (!parser.parse(arguments))
        return usage(escaped(parser.errorText(), 200));
    // Looked at before the combinations, so --help answers even beside options that would be
    // refused together.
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

    // Each option given counts 1: --start with --stop makes 2 and is refused below.
    const int actions = int(parser.isSet(start)) + int(parser.isSet(stop)) + int(parser.isSet(set));
    bool sweeping = false;
    // True for --sweep itself or an option that belongs to it, so --points without --sweep can be
    // told apart and refused.
    for (const QCommandLineOption* o :
         {&sweep, &points, &step, &logScale, &dwell, &upDown, &repeat, &log})
        sweeping = sweeping || parser.isSet(*o);
    // Anything that has to do with sending; --list accepts none of it, not even --port.
    const bool framing =
        actions > 0 || sweeping || parser.isSet(port) || parser.isSet(freq) || parser.isSet(wave);
    if (parser.isSet(list) && framing)
        return usage(QStringLiteral("--list takes no other option"));
    if (actions > 1)
        return usage(QStringLiteral("choose one of --start, --stop and --set"));
    if (sweeping && !parser.isSet(sweep))
        return usage(QStringLiteral("--points, --step, --log-scale, --dwell, --updown, --repeat "
                                    "and --log go with --sweep"));
    // --port and --wave are left out of this test, as a sweep uses both. --freq is refused because
    // the range sets the frequencies.
    if (parser.isSet(sweep) && (actions > 0 || parser.isSet(freq)))
        return usage(QStringLiteral("--sweep sends its own frames: it takes no --start, --stop, "
                                    "--set or --freq"));
    if (parser.isSet(sweep))
        return runSweepCommand(
            parser, {port, wave, sweep, points, step, logScale, dwell, upDown, repeat, log});

    try {
        if (parser.isSet(list))
            return listPorts(ports);
        // Also where a command with no options, or with just --port, --freq or --wave, ends up.
        if (actions == 0)
            return usage(QStringLiteral("say what to send: --start, --stop or --set"));
        // An empty value, as in --port "", counts as no port.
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
    // From here on errors concern this port, so the second try block puts its name before the
    // message, which the first does not.
    const QString name = parser.value(port);
    try {
        // The waveform and frequency were checked above from the same text, so both optionals hold
        // a value. --stop and --set both arrive here as kStopped.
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
