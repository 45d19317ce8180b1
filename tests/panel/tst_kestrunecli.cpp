// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line, run as a process with no display, against a pseudo-terminal whose
// far end the virtual generator reads.
#include "generator/VirtualLine.h"
#include "panel/CommandLine.h"
#include "panel/Frame.h"
#include "platform/CommandLineTool.h"
#include "platform/SerialPort.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run runKestrune(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display of any kind: the command line must not need one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTRUNE_BIN), args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray bytesOf(const generator::VirtualLine& line) {
    QByteArray b;
    for (const auto& x : line.bytes())
        b += char(x.value);
    return b;
}

QByteArray frame(const char* data) {
    return QByteArray(1, '\0') + QByteArray::fromHex(data);
}

} // namespace

class TestKestruneCli : public QObject {
    Q_OBJECT

private slots:
    void sendsOneFrame_data();
    void sendsOneFrame();
    void refusesAndSendsNothing_data();
    void refusesAndSendsNothing();
    void lineFailuresAsTheWindowShowsThem_data();
    void lineFailuresAsTheWindowShowsThem();
    void listsThePorts();
    void listLinesHaveTheirTab_data();
    void listLinesHaveTheirTab();
    void helpAndVersion();
    void signalClosesThePort_data();
    void signalClosesThePort();
    void asALibrary();
};

void TestKestruneCli::sendsOneFrame_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("--start with the defaults: running, SIN, 1000 Hz")
        << QStringList{"--start"} << frame("0100e8030000");
    QTest::newRow("--set 1 kHz square wave by name: stopped")
        << QStringList{"--set", "--wave", "SQR", "--freq", "1000"} << frame("0004e8030000");
    QTest::newRow("--stop, highest frequency, name in mixed case")
        << QStringList{"--stop", "--freq", "300000", "--wave", "usEr5"} << frame("0009e0930400");
    QTest::newRow("--start, lowest frequency, waveform by number")
        << QStringList{"--wave", "2", "--freq", "1", "--start"} << frame("010201000000");
    QTest::newRow("--set=value forms")
        << QStringList{"--set", "--wave=rsaw", "--freq=65536"} << frame("000300000100");
}

void TestKestruneCli::sendsOneFrame() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, expected);
    // A busy machine can hold the program up between two bytes: the far end waits long for them.
    generator::VirtualLine line({}, generator::VirtualLine::History::Kept,
                                {std::chrono::seconds(1), std::chrono::seconds(20)});
    const auto started = generator::Clock::now();
    const Run r = runKestrune(args << "--port" << QString::fromStdString(line.path()));
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QTRY_COMPARE(line.reports().size(), std::size_t(1));
    const generator::Report frame = line.reports()[0];
    QVERIFY2(frame.intact(), generator::describe(frame).c_str());
    QCOMPARE(bytesOf(line), expected);
    // The pause as a far end can judge it on a busy machine, where it reads the lead byte late:
    // the first data byte came at least 200 ms after the program was started (the writer's pause
    // itself is checked on the program's own writes in the window's tests).
    QVERIFY(line.bytes()[1].at - started >= std::chrono::milliseconds(kestrune::kFramePauseMs));
}

void TestKestruneCli::refusesAndSendsNothing_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("withUsage");

    // PORT stands for the line's path.
    QTest::newRow("frequency 0")
        << QStringList{"--port", "PORT", "--set", "--freq", "0"}
        << "kestrune: frequency 0 is not a whole number from 1 to 300000 Hz" << false;
    QTest::newRow("frequency one above the top")
        << QStringList{"--port", "PORT", "--start", "--freq", "300001"}
        << "kestrune: frequency 300001 is not a whole number from 1 to 300000 Hz" << false;
    QTest::newRow("frequency with a unit")
        << QStringList{"--port", "PORT", "--set", "--freq", "1kHz"}
        << "kestrune: frequency 1kHz is not a whole number from "
           "1 to 300000 Hz"
        << false;
    QTest::newRow("waveform number 10") << QStringList{"--port", "PORT", "--set", "--wave", "10"}
                                        << "kestrune: waveform 10 is not one of SIN, TRI, SAW, "
                                           "RSAW, SQR, USER1, USER2, USER3, USER4, USER5 or 0-9"
                                        << false;
    QTest::newRow("waveform name not in the table")
        << QStringList{"--port", "PORT", "--set", "--wave", "USER6"}
        << "kestrune: waveform USER6 is not one of SIN, TRI, SAW, RSAW, SQR, USER1, USER2, USER3, "
           "USER4, USER5 or 0-9"
        << false;
    QTest::newRow("no port given")
        << QStringList{"--start", "--freq", "1000"}
        << "kestrune: no port given: --port P names the line to send on" << false;
    QTest::newRow("nothing to send")
        << QStringList{"--port", "PORT", "--freq", "1000"}
        << "kestrune: say what to send: --start, --stop or --set" << true;
    QTest::newRow("two things to send")
        << QStringList{"--port", "PORT", "--start", "--stop"}
        << "kestrune: choose one of --start, --stop and --set" << true;
    QTest::newRow("unknown option") << QStringList{"--port", "PORT", "--start", "--loud"}
                                    << "kestrune: Unknown option 'loud'." << true;
    QTest::newRow("option without its value")
        << QStringList{"--start", "--port"} << "kestrune: Missing value after '--port'." << true;
    QTest::newRow("stray argument") << QStringList{"--port", "PORT", "--start", "now"}
                                    << "kestrune: unexpected argument: now" << true;
    QTest::newRow("--list with a frame's options")
        << QStringList{"--list", "--port", "PORT", "--start"}
        << "kestrune: --list takes no other option" << true;
}

void TestKestruneCli::refusesAndSendsNothing() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(bool, withUsage);
    generator::VirtualLine line;
    args.replaceInStrings(QRegularExpression("^PORT$"), QString::fromStdString(line.path()));
    const Run r = runKestrune(args);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.err.section('\n', 0, 0), message);
    QCOMPARE(r.err.contains("Usage: "), withUsage);
    QCOMPARE(r.out, QString());
    // The process has ended: whatever it wrote is on the line by now or never was.
    QTest::qWait(50);
    QCOMPARE(bytesOf(line), QByteArray());
}

void TestKestruneCli::lineFailuresAsTheWindowShowsThem_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason"); // empty: whatever the system says, as long as it says it
    QTest::newRow("port that does not exist")
        << "missing" << platform::comport::notFound << "no such file";
    QTest::newRow("a directory") << "directory" << platform::comport::notFound << "a directory";
    QTest::newRow("not a serial line: /dev/null")
        << "null" << platform::comport::setupFailed << "inappropriate ioctl for device";
    QTest::newRow("port held by another program") << "held" << platform::comport::busy << "";
    QTest::newRow("line that takes no bytes: the lead byte times out")
        << "jammed" << platform::comport::writeFailed << "write timed out";
}

// Each line names the program and the port, then the window's own text and the system's reason.
void TestKestruneCli::lineFailuresAsTheWindowShowsThem() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    generator::VirtualLine line;
    QString path = QString::fromStdString(line.path());
    platform::TBComPort other;
    if (fault == "missing") {
        path += "-gone";
    } else if (fault == "directory") {
        path = "/dev";
    } else if (fault == "null") {
        path = "/dev/null";
    } else if (fault == "held") {
        other.SetPort(path);
        QVERIFY(other.Open());
    } else {
        QVERIFY(line.jam(0xAA) > 0);
    }
    const Run r = runKestrune({"--port", path, "--start"});
    QCOMPARE(r.exitCode, 1);
    const QString prefix = "kestrune: " + path + ": " + message + " (";
    QVERIFY2(r.err.startsWith(prefix) && r.err.endsWith(")\n") && r.err.count('\n') == 1,
             qPrintable(r.err));
    if (!reason.isEmpty())
        QCOMPARE(r.err, prefix + reason + ")\n");
    else
        QVERIFY2(r.err.size() > prefix.size() + 2, qPrintable(r.err));
    QCOMPARE(r.out, QString());
    line.setReading(true);
    QTest::qWait(50);
    for (const auto& b : line.bytes())
        QCOMPARE(b.value, quint8(0xAA)); // nothing of a frame
}

void TestKestruneCli::listsThePorts() {
    const Run r = runKestrune({"--list"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err, QString());
    QStringList names;
    QStringList lines = r.out.split('\n');
    QCOMPARE(lines.takeLast(), QString()); // every line ends
    for (const QString& l : lines)
        names << l.section('\t', 0, 0);
    const QList<platform::PortInfo> ports = platform::listSerialPortInfo();
    QCOMPARE(names.size(), ports.size());
    for (const platform::PortInfo& p : ports)
        QVERIFY(lines.contains(p.name + '\t' + p.description));
}

void TestKestruneCli::listLinesHaveTheirTab_data() {
    QTest::addColumn<QList<platform::PortInfo>>("ports");
    QTest::addColumn<QString>("text");
    const auto port = [](const char* name, const char* description) {
        platform::PortInfo p;
        p.name = QString::fromUtf8(name);
        p.description = QString::fromUtf8(description);
        return p;
    };
    QTest::newRow("no ports: no line") << QList<platform::PortInfo>{} << "";
    QTest::newRow("a port without a description keeps its tab")
        << QList<platform::PortInfo>{port("ttyS0", "")} << "ttyS0\t\n";
    QTest::newRow("with and without descriptions, in the order given")
        << QList<platform::PortInfo>{port("ttyUSB0", "FT232R USB UART"), port("ttyS0", ""),
                                     port("ttyACM0", "Модем")}
        << "ttyUSB0\tFT232R USB UART\nttyS0\t\nttyACM0\tМодем\n";
}

// Each line splits at its first tab into the name and the description, so a script can cut them
// apart whether or not the system knows a description.
void TestKestruneCli::listLinesHaveTheirTab() {
    QFETCH(QList<platform::PortInfo>, ports);
    QFETCH(QString, text);
    QCOMPARE(kestrune::portListText(ports), text);
}

void TestKestruneCli::helpAndVersion() {
    const Run help = runKestrune({"--help"});
    QCOMPARE(help.exitCode, 0);
    for (const char* option :
         {"--list", "--port <P>", "--freq <HZ>", "--wave <NAME|N>", "--start", "--stop", "--set"})
        QVERIFY2(help.out.contains(QLatin1String(option)), option);
    const Run version = runKestrune({"--version"});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QStringLiteral("Kestrune " DDSGEN_VERSION "\n"));
    // Each action says what its frame carries.
    const QString text = help.out.simplified();
    QVERIFY(text.contains("--start Send one frame with the run flag 1"));
    QVERIFY(text.contains("--stop Send one frame with the run flag 0"));
    QVERIFY(text.contains("--set Send one frame with the run flag 0"));
    QVERIFY(text.contains("The window's SET sends the panel's current run state"));
}

namespace {

// The lock file the serial port keeps while it is open, where the system keeps them; empty when
// no lock is seen within the time.
QString lockFileOf(const QString& path, int ms) {
    const QString name = "LCK.." + path.mid(QStringLiteral("/dev/").size()).replace('/', '_');
    QElapsedTimer clock;
    clock.start();
    do {
        for (const char* dir : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                "/tmp", "/run/lock"}) {
            const QString file = QDir(QLatin1String(dir)).filePath(name);
            if (QFileInfo::exists(file))
                return file;
        }
        QTest::qWait(5);
    } while (clock.elapsed() < ms);
    return {};
}

} // namespace

void TestKestruneCli::signalClosesThePort_data() {
    QTest::addColumn<QString>("signal");
    QTest::newRow("SIGTERM") << "TERM";
    QTest::newRow("SIGINT, as Ctrl+C") << "INT";
}

// A send ended by a signal in its pause closes the port first: no lock file is left behind, and
// the process ends by that signal.
void TestKestruneCli::signalClosesThePort() {
    QFETCH(QString, signal);
    generator::VirtualLine line;
    const QString path = QString::fromStdString(line.path());
    QProcess p;
    p.start(QStringLiteral(KESTRUNE_BIN), {"--port", path, "--start"});
    QVERIFY(p.waitForStarted());
    const QString lock = lockFileOf(path, 3000);
    if (lock.isEmpty()) {
        p.waitForFinished();
        QSKIP("the system keeps no lock files for serial ports here");
    }
    // In the pause: the lead byte is out, the six data bytes are not.
    QTRY_COMPARE(line.bytes().size(), std::size_t(1));
    QCOMPARE(QProcess::execute("kill", {"-" + signal, QString::number(p.processId())}), 0);
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QVERIFY2(!QFileInfo::exists(lock), qPrintable(lock));
    QCOMPARE(line.bytes().size(), std::size_t(1));
}

// The same command line called in the program: exit codes, and --list from the source it is given.
void TestKestruneCli::asALibrary() {
    const auto run = [](const QStringList& args, const platform::PortSource& ports = {}) {
        return kestrune::runCommandLine(QStringList{"kestrune"} + args, ports);
    };
    QCOMPARE(run({"--list"}, [] { return QList<platform::PortInfo>{}; }), platform::kExitDone);
    QCOMPARE(run({"--list"},
                 []() -> QList<platform::PortInfo> {
                     throw platform::EComPort(platform::comport::listFailed);
                 }),
             platform::kExitFailed);
    QCOMPARE(run({"--start"}), platform::kExitUsage);
    QCOMPARE(run({"--port", "/dev/null", "--set", "--freq", "0"}), platform::kExitUsage);
    QCOMPARE(run({"--port", "/dev/kestrune-no-such-port", "--set"}), platform::kExitFailed);

    generator::VirtualLine line;
    QCOMPARE(run({"--port", QString::fromStdString(line.path()), "--stop", "--wave", "SQR"}),
             platform::kExitDone);
    QTRY_COMPARE(line.reports().size(), std::size_t(1));
    QCOMPARE(bytesOf(line), frame("0004e8030000"));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Kestrune");
    TestKestruneCli test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_kestrunecli.moc"
