// SPDX-License-Identifier: GPL-3.0-or-later
// The quick list of the system's serial port names that a window paints first.
#include "platform/SerialPort.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using platform::PortInfo;

class TestPortList : public QObject {
    Q_OBJECT

private slots:
    void namesOfTerminalsWithADevice();
    void sameNamesAsTheWholeList();
};

namespace {

QStringList names(const QList<PortInfo>& ports) {
    QStringList n;
    for (const PortInfo& p : ports)
        n << p.name;
    return n;
}

} // namespace

// A made-up /sys/class/tty: terminals as the kernel shows them, with and without a device, with
// the 8250 driver that makes a terminal for every port it was built for.
void TestPortList::namesOfTerminalsWithADevice() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir r(root.path());
    const QString sys = r.filePath("class/tty");
    const QString dev = r.filePath("dev");
    const QString drivers = r.filePath("bus/drivers");
    QVERIFY(QDir().mkpath(dev));
    for (const char* d : {"serial8250", "ftdi_sio", "cdc_acm"})
        QVERIFY(QDir().mkpath(drivers + "/" + d));
    // name, whether it has a device, its driver
    const struct {
        const char* name;
        bool device;
        const char* driver;
    } terminals[] = {
        {"tty0", false, nullptr},      // a virtual console
        {"ptmx", false, nullptr},      // pseudo-terminals
        {"ttyUSB0", true, "ftdi_sio"}, // a USB adapter
        {"ttyACM0", true, "cdc_acm"},  // a USB modem-class board
        {"ttyAMA0", true, nullptr},    // a device without a bound driver
        {"ttyS7", true, "serial8250"}, // a port the 8250 driver made, no node to ask
        {"ttyS8", true, "serial8250"}, // and one whose node is no serial line
    };
    for (const auto& t : terminals) {
        const QString dir = sys + "/" + t.name;
        QVERIFY(QDir().mkpath(dir));
        if (t.device)
            QVERIFY(QDir().mkpath(dir + "/device"));
        if (t.driver)
            QVERIFY(QFile::link(drivers + "/" + t.driver, dir + "/device/driver"));
    }
    QFile notALine(dev + "/ttyS8");
    QVERIFY(notALine.open(QIODevice::WriteOnly));
    notALine.close();
    // The kernel's entries are links to the device tree.
    QVERIFY(QDir().mkpath(r.filePath("devices/ttyUSB1/device")));
    QVERIFY(QFile::link(r.filePath("devices/ttyUSB1"), sys + "/ttyUSB1"));

    const QList<PortInfo> got = platform::systemPortNames(sys, dev);
    QCOMPARE(names(got), (QStringList{"ttyACM0", "ttyAMA0", "ttyUSB0", "ttyUSB1"}));
    for (const PortInfo& p : got)
        QCOMPARE(p, (PortInfo{p.name, {}, {}, {}, {}, {}, {}}));
    QVERIFY(platform::systemPortNames(r.filePath("nowhere"), dev).isEmpty());
}

// On the machine the test runs on: the first paint names the ports the whole list names.
void TestPortList::sameNamesAsTheWholeList() {
    QCOMPARE(names(platform::listSerialPortInfo([] { return platform::systemPortNames(); })),
             names(platform::listSerialPortInfo()));
}

QTEST_GUILESS_MAIN(TestPortList)
#include "tst_portlist.moc"
