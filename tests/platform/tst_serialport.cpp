// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortAccess.h"
#include "platform/SerialPort.h"

#include "generator/VirtualLine.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

using platform::EComPort;
using platform::TBComPort;
using platform::comport::busy;
using platform::comport::notFound;
using platform::comport::setupFailed;
using platform::comport::writeFailed;

// Makes the struct known to Qt's meta-type system, through which addColumn and QFETCH pass the
// values of a test table.
Q_DECLARE_METATYPE(platform::PortAccess)

class TestSerialPort : public QObject {
    Q_OBJECT

private slots:
    void opensWithLineSettings();
    void acceptsShortNamesAndPaths();
    void writesBytesInOrder();
    void eachWriteReportedWithItsTimes();
    void openErrors_data();
    void openErrors();
    void portHeldByAnotherOpener();
    void permissionIsNotBusy_data();
    void permissionIsNotBusy();
    void accessOfANode();
    void writeFailsAfterHangUp();
    void writeGivesUpWhenTheLineIsFull();
    void writesWhileTheFarEndTalks();
    void listsPortsCaseInsensitively();
};

namespace {

// Turns the outcome of an open into text, so a table row can compare it. An open that succeeds
// gives a text that is no error message, and a wrong success then shows plainly in the failed
// compare.
QString openError(TBComPort& port) {
    try {
        port.Open();
    } catch (const EComPort& e) {
        return e.message();
    }
    return QStringLiteral("(opened)");
}

} // namespace

void TestSerialPort::opensWithLineSettings() {
    generator::VirtualLine line;
    TBComPort port;
    port.SetPort(QString::fromStdString(line.path()));
    QVERIFY(port.Open());
    QVERIFY(port.Connected());
    // The settings are asked of the line, not of the port object, so they show what really took
    // effect: 14400 baud, 8 data bits, no parity, 1 stop bit and no hardware flow control.
    const generator::LineSettings s = line.settings();
    QCOMPARE(s.baudRate, 14400u);
    QCOMPARE(s.dataBits, 8);
    QVERIFY(!s.parity);
    QCOMPARE(s.stopBits, 1);
    QVERIFY(!s.rtsCts);
    QVERIFY(port.Close());
    QVERIFY(!port.Connected());
    // Closing a port that is already closed also succeeds, so callers need not ask first.
    QVERIFY(port.Close());
}

void TestSerialPort::acceptsShortNamesAndPaths() {
    QCOMPARE(TBComPort::systemLocation("ttyUSB0"), QString("/dev/ttyUSB0"));
    QCOMPARE(TBComPort::systemLocation("/dev/pts/7"), QString("/dev/pts/7"));
    QCOMPARE(TBComPort::systemLocation("./ttyLocal"), QString("./ttyLocal"));

    generator::VirtualLine line;
    const QString path = QString::fromStdString(line.path());
    QVERIFY(path.startsWith("/dev/"));
    TBComPort port;
    // Cutting the five characters of "/dev/" turns /dev/pts/7 into pts/7. A slash inside the name
    // does not make it a path of its own; it is still looked up under /dev.
    port.SetPort(path.mid(5)); // "pts/N", the way short names are typed
    QVERIFY(port.Open());
}

void TestSerialPort::writesBytesInOrder() {
    generator::VirtualLine line;
    TBComPort port;
    port.SetPort(QString::fromStdString(line.path()));
    port.Open();
    // Values a terminal in its usual mode may change or swallow: carriage return and line feed
    // (0x0D, 0x0A) and the flow control characters XON and XOFF (0x11, 0x13). They arrive
    // unchanged only if the port is set up raw.
    const quint8 data[] = {0x00, 0x0D, 0x0A, 0xFF, 0x11, 0x13};
    QCOMPARE(port.Write(data, 3), 3);
    QCOMPARE(port.Write(data + 3, 3), 3);
    // Waits for the count first, since bytes reach the far end some time after Write returns; the
    // values are compared on a copy taken once all six are there.
    QTRY_COMPARE(line.bytes().size(), std::size_t(6));
    const auto got = line.bytes();
    for (int i = 0; i < 6; ++i)
        QCOMPARE(got[i].value, data[i]);
}

// The program's own record of its writes, by which the tests judge the frame's pause: one record a
// Write call, in order, with the bytes, how many went, and when it began and ended.
void TestSerialPort::eachWriteReportedWithItsTimes() {
    generator::VirtualLine line;
    TBComPort port;
    std::vector<TBComPort::WriteRecord> log;
    // The handler copies each record into the log, so the records can be judged after both writes
    // are over.
    port.SetOnWrite([&](const TBComPort::WriteRecord& w) { log.push_back(w); });
    port.SetPort(QString::fromStdString(line.path()));
    port.Open();
    const auto before = std::chrono::steady_clock::now();
    QCOMPARE(port.Write("\x00", 1), 1);
    QTest::qWait(30);
    QCOMPARE(port.Write("\x01\x04", 2), 2);
    const auto after = std::chrono::steady_clock::now();
    QCOMPARE(log.size(), std::size_t(2));
    QCOMPARE(log[0].bytes, QByteArray(1, '\0'));
    QCOMPARE(log[0].written, 1);
    QCOMPARE(log[1].bytes, QByteArray("\x01\x04"));
    QCOMPARE(log[1].written, 2);
    QVERIFY(before <= log[0].started && log[0].started <= log[0].done);
    // The pause is measured from the end of the first write to the start of the second, so the
    // time spent writing does not count towards the 30 ms.
    QVERIFY(log[1].started - log[0].done >= std::chrono::milliseconds(30));
    QVERIFY(log[1].started <= log[1].done && log[1].done <= after);
    // Nothing to write, or no port: no write was made, none reported.
    QCOMPARE(port.Write("", 0), 0);
    port.Close();
    QVERIFY_THROWS_EXCEPTION(EComPort, port.Write("\x00", 1));
    QCOMPARE(log.size(), std::size_t(2));
}

void TestSerialPort::openErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    // Static, because the rows hold only paths: the folder and the file in it must still exist
    // when openErrors runs, after this function has returned.
    static QTemporaryDir dir;
    QFile plain(dir.filePath("not-a-terminal"));
    // Opening for writing is what creates the file; it stays in the folder when the QFile goes out
    // of scope.
    plain.open(QIODevice::WriteOnly);

    QTest::newRow("path that does not exist") << dir.filePath("ttyNone") << notFound;
    QTest::newRow("short name that does not exist") << "ttyDDSnone" << notFound;
    // Treated as any short name: it becomes /dev/cbPort, which does not exist.
    QTest::newRow("layout text of the port box") << "cbPort" << notFound;
    QTest::newRow("empty name") << "" << notFound;
    // The path exists, yet a directory is reported as a port that was not found.
    QTest::newRow("a directory") << dir.path() << notFound;
    // An ordinary file passes as existing and fails only when the line settings are applied, hence
    // the other message.
    QTest::newRow("a file that is no serial line") << plain.fileName() << setupFailed;
}

void TestSerialPort::openErrors() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    TBComPort port;
    port.SetPort(name);
    QCOMPARE(openError(port), message);
    QVERIFY(!port.Connected());
}

void TestSerialPort::portHeldByAnotherOpener() {
    generator::VirtualLine line;
    TBComPort first, second;
    first.SetPort(QString::fromStdString(line.path()));
    second.SetPort(first.Port());
    QVERIFY(first.Open());
    // The second open must fail while the first port holds the line, and give the message for a
    // busy port, not a general one.
    QCOMPARE(openError(second), busy);
    QVERIFY(!second.Connected());
    first.Close();
    // Closing the first port gives the line up at once; the same second object can then open it
    // without being set up again.
    QVERIFY(second.Open());
}

void TestSerialPort::permissionIsNotBusy_data() {
    QTest::addColumn<platform::PortAccess>("access");
    QTest::addColumn<QString>("message");

    const QString prefix = "Нет прав на чтение и запись порта /dev/ttyUSB0";
    // The system reports the same PermissionError for a port held elsewhere and for one the user
    // may not use. Only the access facts tell them apart: where the user may read and write, the
    // port must be busy.
    QTest::newRow("user may open it: held elsewhere")
        << platform::PortAccess{true, "root", "dialout", true} << busy;
    QTest::newRow("group may use it: names owner and group, joining helps")
        << platform::PortAccess{false, "root", "dialout", true}
        << prefix + " (владелец root, группа dialout): пользователь не входит в группу dialout";
    QTest::newRow("mode 0600: joining the group would not help")
        << platform::PortAccess{false, "root", "root", false}
        << prefix + " (владелец root, группа root): открыть его может только владелец root, "
                    "вступление в группу не поможет";
    // Without an owner and group to name, the text ends after the port's path, with neither the
    // brackets nor the advice on joining, although the last field says the group may use the port.
    QTest::newRow("owner and group unknown") << platform::PortAccess{false, "", "", true} << prefix;
}

void TestSerialPort::permissionIsNotBusy() {
    QFETCH(platform::PortAccess, access);
    QFETCH(QString, message);
    // The access facts are handed in, so every case can be tried without a real device or a change
    // of user.
    QCOMPARE(platform::openErrorText(QSerialPort::PermissionError, "/dev/ttyUSB0", access),
             message);
}

void TestSerialPort::accessOfANode() {
    QTemporaryFile node;
    QVERIFY(node.open());
    const platform::PortAccess open = platform::portAccess(node.fileName());
    QVERIFY(open.mayReadWrite);
    QCOMPARE(open.group, QFileInfo(node.fileName()).group());
    QVERIFY(!open.group.isEmpty());
    QCOMPARE(open.owner, QFileInfo(node.fileName()).owner());
    // A temporary file is made 0600: its group may not use it.
    QVERIFY(!open.groupMayReadWrite);
    // Adds the group's two bits to those already set, taking the mode from 0600 to 0660, and the
    // answer for the group must turn with it.
    QVERIFY(node.setPermissions(node.permissions() | QFile::ReadGroup | QFile::WriteGroup));
    QVERIFY(platform::portAccess(node.fileName()).groupMayReadWrite);

    // A node that is gone gives no access and empty names, not an error.
    const platform::PortAccess none = platform::portAccess(node.fileName() + "-gone");
    QVERIFY(!none.mayReadWrite);
    QCOMPARE(none.group, QString());
}

void TestSerialPort::writeFailsAfterHangUp() {
    generator::VirtualLine line;
    TBComPort port;
    port.SetPort(QString::fromStdString(line.path()));
    port.Open();
    line.hangUp();
    const quint8 b = 0;
    QVERIFY_THROWS_EXCEPTION(EComPort, port.Write(&b, 1));
    try {
        port.Write(&b, 1);
    } catch (const EComPort& e) {
        QCOMPARE(e.message(), writeFailed);
    }
    port.Close();
    // Write throws on a closed port as well, so a caller meets the same exception type whether the
    // line died or was closed.
    QVERIFY_THROWS_EXCEPTION(EComPort, port.Write(&b, 1));
}

void TestSerialPort::writeGivesUpWhenTheLineIsFull() {
    generator::VirtualLine line;
    TBComPort port;
    port.SetPort(QString::fromStdString(line.path()));
    port.Open();
    // Fills the line with 0xAA until it takes no more. The count must be above zero, or the line
    // would not be full and the write below would simply go through. The value differs from the
    // data and the marker, so each byte's origin can be told later.
    QVERIFY(line.jam(0xAA) > 0);

    const quint8 data[] = {0x01, 0x02};
    QElapsedTimer clock;
    clock.start();
    // Running out of time is no exception: Write returns how many bytes went, here none. For two
    // bytes the limit is 2 * 100 + 1000 = 1200 ms, the figure checked next.
    QCOMPARE(port.Write(data, 2), 0);
    // The time-out is 100 ms a byte plus 1000 ms; it must not give up before that.
    QVERIFY2(clock.elapsed() >= 1200, qPrintable(QString::number(clock.elapsed())));

    // Nothing of the abandoned write goes out later: neither from the event loop while the line
    // is idle nor ahead of the next write, whose byte closes what the line carries.
    line.setReading(true);
    const quint8 marker = 0x55;
    QCOMPARE(port.Write(&marker, 1), 1);
    // Gives -1 while nothing has arrived, a value no byte can have, so the retrying compare keeps
    // waiting.
    const auto lastByte = [&line] {
        const auto got = line.bytes();
        return got.empty() ? -1 : int(got.back().value);
    };
    QTRY_COMPARE(lastByte(), int(marker));
    const auto got = line.bytes();
    // Goes through all but the last byte, which is the marker. A 0x01 or 0x02 among them would be
    // a leftover of the abandoned write. Writing i + 1 < size avoids size - 1, which would wrap
    // round to a huge number for an empty list.
    for (std::size_t i = 0; i + 1 < got.size(); ++i)
        QCOMPARE(got[i].value, quint8(0xAA));
}

void TestSerialPort::writesWhileTheFarEndTalks() {
    generator::VirtualLine line;
    TBComPort port;
    port.SetPort(QString::fromStdString(line.path()));
    port.Open();
    // More than the port keeps of what arrives, which nothing reads.
    QCOMPARE(line.reply(std::vector<std::uint8_t>(4 * TBComPort::kBufSize, 0x33)),
             std::size_t(4 * TBComPort::kBufSize));
    // Seven bytes, among them zeros, sent three times while the unread input is still waiting: 21
    // bytes must arrive.
    const quint8 frame[] = {0x00, 0x01, 0x04, 0xE8, 0x03, 0x00, 0x00};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(port.Write(frame, 7), 7);
    QTRY_COMPARE(line.bytes().size(), std::size_t(21));
    const auto got = line.bytes();
    // The remainder finds the place within a frame: byte 15 is compared with frame[1], the second
    // byte of the third frame.
    for (std::size_t i = 0; i < got.size(); ++i)
        QCOMPARE(got[i].value, frame[i % 7]);
}

void TestSerialPort::listsPortsCaseInsensitively() {
    const auto names = [](const QList<platform::PortInfo>& ports) {
        QStringList n;
        for (const platform::PortInfo& p : ports)
            n << p.name;
        return n;
    };
    const auto source = [] {
        QList<platform::PortInfo> ports;
        for (const char* name : {"ttyUSB1", "COM2", "com10", "COM1", "ttyACM0"})
            ports << platform::PortInfo{name, {}, {}, {}, {}, {}, {}};
        return ports;
    };
    // Names are compared letter by letter, not by number, so com10 comes before COM2. With case
    // counted, com10 would come after COM2 instead.
    QCOMPARE(names(platform::listSerialPortInfo(source)),
             (QStringList{"COM1", "com10", "COM2", "ttyACM0", "ttyUSB1"}));

    QVERIFY_THROWS_EXCEPTION(EComPort,
                             platform::listSerialPortInfo([]() -> QList<platform::PortInfo> {
                                 throw EComPort(platform::comport::listFailed);
                             }));

    const QStringList system = names(platform::listSerialPortInfo());
    // Compares each name with the one before it, starting at 1, so a machine with no port or a
    // single one passes as well.
    for (qsizetype i = 1; i < system.size(); ++i)
        QVERIFY(QString::compare(system[i - 1], system[i], Qt::CaseInsensitive) <= 0);
}

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
