// SPDX-License-Identifier: GPL-3.0-or-later
// The serial line's presence: the port list with what the system knows of each port, the stable
// by-id names, and a line that goes away under an open port.
#include "generator/PseudoTerminal.h"
#include "platform/SerialPort.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdint>

using platform::EComPort;
using platform::PortInfo;
using platform::TBComPort;

namespace {

// A pseudo-terminal whose far end the test holds and can close.
struct Pty {
    generator::PseudoTerminal line;
    // Initialised from line, which must therefore stay declared above it: members are set up in
    // the order of their declaration.
    QString path = QString::fromStdString(line.path());
    QByteArray got;
    void hangUp() { line.closeFarEnd(); }
    // Everything that has arrived so far.
    QByteArray received() {
        std::uint8_t buf[256];
        // A wait of zero ends the loop as soon as nothing more is there. The bytes are added to
        // got, which keeps them between calls, so a retrying compare works when they come in
        // pieces: 0x00 on one try and 0x01 on the next still give both.
        for (std::size_t n; (n = line.read(buf, sizeof buf, std::chrono::milliseconds(0))) > 0;)
            got.append(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(n));
        return got;
    }
};

// Every field is filled, so comparing a whole PortInfo shows any detail lost or swapped on its way
// through the list. Two ports made here differ in their name alone.
PortInfo usbPort(const QString& name) {
    return {name,
            "FT232R USB UART",
            "FTDI",
            quint16(0x0403),
            quint16(0x6001),
            "A50285BI",
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"};
}

} // namespace

class TestSerialLine : public QObject {
    Q_OBJECT

private slots:
    void portListCarriesWhatTheSystemKnows();
    void stableNameFound_data();
    void stableNameFound();
    void opensThroughAStableName();
    void lossReportedOnce_data();
    void lossReportedOnce();
    void nextLineStartsClean();
};

void TestSerialLine::portListCarriesWhatTheSystemKnows() {
    // A port of which only the name is known must stay in the list, its other fields empty.
    PortInfo onboard{"ttyS0", {}, {}, {}, {}, {}, {}};
    const auto source = [&] {
        return QList<PortInfo>{usbPort("ttyUSB0"), onboard, usbPort("ttyACM0")};
    };
    const QList<PortInfo> got = platform::listSerialPortInfo(source);
    QCOMPARE(got.size(), 3);
    // The source gives ttyUSB0, ttyS0, ttyACM0, so the list has to sort them, and each port's
    // details must move along with its name.
    QCOMPARE(got[0], usbPort("ttyACM0"));
    QCOMPARE(got[1], onboard);
    QCOMPARE(got[2], usbPort("ttyUSB0"));

    // An error from the source must reach the caller and not turn into an empty list.
    QVERIFY_THROWS_EXCEPTION(EComPort, platform::listSerialPortInfo([]() -> QList<PortInfo> {
                                 throw EComPort(platform::comport::listFailed);
                             }));
}

void TestSerialLine::stableNameFound_data() {
    QTest::addColumn<QString>("linkTo");
    QTest::addColumn<bool>("found");
    QTest::newRow("link to the port itself") << "port" << true;
    QTest::newRow("link to another device only") << "other" << false;
    QTest::newRow("no links at all") << "" << false;
}

void TestSerialLine::stableNameFound() {
    QFETCH(QString, linkTo);
    QFETCH(bool, found);
    Pty port, other;
    QTemporaryDir byId, elsewhere;
    const QString link = byId.filePath("usb-Maker_Adapter_0001-if00-port0");
    if (!linkTo.isEmpty())
        QVERIFY(QFile::link(linkTo == "port" ? port.path : other.path, link));
    const QString expected = found ? link : QString();
    QCOMPARE(platform::stableNameOf(port.path, byId.path()), expected);
    // The device named through a link of its own elsewhere is the same device.
    QVERIFY(QFile::link(port.path, elsewhere.filePath("alias")));
    // The answer is the link in the by-id folder, not the alias that was asked about: both are
    // followed to the device they lead to and compared there.
    QCOMPARE(platform::stableNameOf(elsewhere.filePath("alias"), byId.path()), expected);
    // No alias called gone was made, so there is no device to match, and the answer is empty even
    // when the by-id folder has a link.
    QCOMPARE(platform::stableNameOf(elsewhere.filePath("gone"), byId.path()), QString());
    // A missing by-id folder gives an empty name too, not an error.
    QCOMPARE(platform::stableNameOf(port.path, byId.filePath("no-such-dir")), QString());
}

void TestSerialLine::opensThroughAStableName() {
    Pty pty;
    QTemporaryDir dir;
    const QString link = dir.filePath("usb-Maker_Adapter_0001-if00-port0");
    QVERIFY(QFile::link(pty.path, link));
    TBComPort port;
    port.SetPort(link);
    QVERIFY(port.Open());
    const quint8 b[] = {0x00, 0x01};
    QCOMPARE(port.Write(b, 2), 2);
    // The length is given because the first byte is zero, where a plain C string would end.
    QTRY_COMPARE(pty.received(), QByteArray("\x00\x01", 2));
}

void TestSerialLine::lossReportedOnce_data() {
    QTest::addColumn<int>("sentByFarEnd");
    QTest::addColumn<bool>("writeAfterLoss");
    QTest::newRow("far end hangs up while the port is idle") << 0 << false;
    // More than the read buffer holds: what arrives must not stop the watch on the line.
    QTest::newRow("far end sent a lot, then hangs up") << 3 * int(TBComPort::kBufSize) << false;
    QTest::newRow("far end hangs up, then a write fails") << 0 << true;
}

void TestSerialLine::lossReportedOnce() {
    QFETCH(int, sentByFarEnd);
    QFETCH(bool, writeAfterLoss);
    Pty pty;
    TBComPort port;
    int reports = 0;
    // The handler must find the port already closed. A QVERIFY that fails in here leaves only the
    // lambda, but the test is still marked as failed; the count goes up first, so the report is
    // counted either way.
    port.SetOnLost([&] {
        ++reports;
        QVERIFY(!port.Connected());
    });
    port.SetPort(pty.path);
    QVERIFY(port.Open());
    if (sentByFarEnd > 0) {
        const QByteArray junk(sentByFarEnd, 'x');
        // The line takes what fits; the rest goes once the port has taken bytes off it.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(junk.constData());
        const auto size = static_cast<std::size_t>(junk.size());
        std::size_t done = 0;
        // Each try writes from where the last one stopped and adds what the line took to done.
        // Between tries the event loop runs, which lets the port take bytes off the line and make
        // room for the rest.
        QTRY_VERIFY((done += pty.line.write(bytes + done, size - done)) == size);
        // Gives the port time to deal with the last bytes, so the checks below would catch a loss
        // reported merely because much had arrived.
        QTest::qWait(50);
    }
    QCOMPARE(reports, 0);
    QVERIFY(!port.Lost());

    pty.hangUp();
    if (writeAfterLoss) {
        const quint8 b = 0;
        // The event loop has had no turn since the hang-up, so here the write can be the first to
        // meet the dead line. It throws, and the loss must still be reported just once.
        QVERIFY_THROWS_EXCEPTION(EComPort, port.Write(&b, 1));
    }
    QTRY_COMPARE(reports, 1);
    QVERIFY(port.Lost());
    // Follow-on failures are the same loss.
    const quint8 b = 0;
    QVERIFY_THROWS_EXCEPTION(EComPort, port.Write(&b, 1));
    // Leaves time for a second report to arrive; without the wait the count would be checked too
    // early to see one.
    QTest::qWait(150);
    QCOMPARE(reports, 1);
    QVERIFY(!port.Connected());
}

// One port object goes through two lines, reopened after the loss with no Close between. Being
// lost belongs to the opened line and must not stick to the object.
void TestSerialLine::nextLineStartsClean() {
    Pty first, second;
    TBComPort port;
    int reports = 0;
    port.SetOnLost([&] { ++reports; });
    port.SetPort(first.path);
    QVERIFY(port.Open());
    first.hangUp();
    QTRY_COMPARE(reports, 1);
    QVERIFY(!port.Connected());

    port.SetPort(second.path);
    QVERIFY(port.Open());
    QVERIFY(!port.Lost());
    const quint8 b = 0x42;
    QCOMPARE(port.Write(&b, 1), 1);
    QTRY_COMPARE(second.received(), QByteArray(1, 0x42));
    QTest::qWait(100);
    // Still one: neither opening nor using the second line may report the first loss again.
    QCOMPARE(reports, 1);
    second.hangUp();
    // The limit of one report holds for each opened line, so losing the second line brings a
    // report of its own.
    QTRY_COMPARE(reports, 2);
}

QTEST_GUILESS_MAIN(TestSerialLine)
#include "tst_serialline.moc"
