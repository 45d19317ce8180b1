// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortName.h"
#include "platform/SerialPort.h"

#include <QTest>

// Port names as the list shows them or the user types them, and the path each system opens.
class TestPortName : public QObject {
    Q_OBJECT
private slots:
    void location_data();
    void location();
    void missingPort();
};

// Each system compiles its own rows: Windows wants the device namespace for all but the names COM1
// to COM9, elsewhere a bare name goes under /dev.
void TestPortName::location_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
#ifdef Q_OS_WIN
    QTest::newRow("COM3 opens by its DOS name") << QStringLiteral("COM3") << QStringLiteral("COM3");
    // Lower case is deliberate: com9 must count as a DOS name whatever its case, and come back as
    // typed rather than in capitals.
    QTest::newRow("COM9, the last DOS name") << QStringLiteral("com9") << QStringLiteral("com9");
    // With the escapes read, the expected text is \\.\COM10: two backslashes, a dot, a backslash,
    // then the name.
    QTest::newRow("COM10 needs the device namespace")
        << QStringLiteral("COM10") << QStringLiteral("\\\\.\\COM10");
    QTest::newRow("COM256") << QStringLiteral("COM256") << QStringLiteral("\\\\.\\COM256");
    QTest::newRow("COM0 is no DOS name") << QStringLiteral("COM0") << QStringLiteral("\\\\.\\COM0");
    QTest::newRow("a driver's own name")
        << QStringLiteral("CNCA0") << QStringLiteral("\\\\.\\CNCA0");
    QTest::newRow("typed with the namespace, kept")
        << QStringLiteral("\\\\.\\COM12") << QStringLiteral("\\\\.\\COM12");
    QTest::newRow("the namespace with slashes, kept")
        << QStringLiteral("//./COM12") << QStringLiteral("//./COM12");
    QTest::newRow("nothing stays nothing") << QString() << QString();
#else
    QTest::newRow("short name in /dev")
        << QStringLiteral("ttyUSB0") << QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("absolute path kept")
        << QStringLiteral("/dev/pts/3") << QStringLiteral("/dev/pts/3");
    QTest::newRow("relative path kept") << QStringLiteral("./line") << QStringLiteral("./line");
    QTest::newRow("parent-relative path kept")
        << QStringLiteral("../line") << QStringLiteral("../line");
#endif
}

void TestPortName::location() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(platform::portLocation(name), expected);
    // The port class must give the same path as the free function, or a name checked through one
    // could be opened as something else through the other.
    QCOMPARE(platform::TBComPort::systemLocation(name), expected);
}

// A port the system does not know is reported as such before any open is tried, whatever the
// system calls it.
void TestPortName::missingPort() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("COM231");
#else
    const QString name = QStringLiteral("/nonexistent/ttyUSB9");
#endif
    // The check takes the system's path, not the typed name, so the name goes through portLocation
    // first.
    QVERIFY(!platform::portMayExist(platform::portLocation(name)));
    QVERIFY(!platform::portMayExist(QString()));
    platform::TBComPort port;
    port.SetPort(name);
    try {
        port.Open();
        // QFAIL records the failure and returns, so the catch below runs only for an error that
        // Open itself threw.
        QFAIL("a missing port opened");
    } catch (const platform::EComPort& e) {
        QCOMPARE(e.message(), platform::comport::notFound);
    }
    // A failed open must leave the port closed.
    QVERIFY(!port.Connected());
}

QTEST_GUILESS_MAIN(TestPortName)
#include "tst_portname.moc"
