// SPDX-License-Identifier: GPL-3.0-or-later
// The panel in daily use: a line that goes away, ports that come and go, the port of the last
// Connect chosen at the next start, and the knob's wheel.
#include "tests/panel/PanelFixture.h"

#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWheelEvent>

using kestrune::TForm1;
using platform::PortInfo;

namespace {

PortInfo port(const QString& name, const QString& stableName = {}) {
    return {name, "USB Serial", "Maker", quint16(0x1a86), quint16(0x7523), "0001", stableName};
}

QString lostText(const generator::VirtualLine& line) {
    return QStringLiteral("Порт %1 отключён").arg(QString::fromStdString(line.path()));
}

// One round of the port watch, as a tick of portWatch starts it, with the test's own timing: the
// list is read on the worker thread and looked at. The window's own ticks are stopped, so that
// no reading started before the test changed the ports can answer for this one.
bool watchOnce(TForm1& form) {
    form.portWatch->stop();
    QSignalSpy read(form.cbPort, &kestrune::PortBox::listRead);
    form.cbPort->follow();
    return read.wait(10000);
}

} // namespace

class TestPortWatch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void lostLineReportedOnce_data();
    void lostLineReportedOnce();

    void portToolTips_data();
    void portToolTips();
    void appearingPortChosen_data();
    void appearingPortChosen();
    void typedTextNeverTouched();
    void openDropDownLeftAlone();
    void listNotFollowedWhileConnected();

    void lastPortChosenAtStart_data();
    void lastPortChosenAtStart();
    void connectStoresThePort();

    void wheelRestSendsOneFrame();
    void wheelWhileDisconnectedSendsNothing();

private:
    QTemporaryDir m_settings;
};

void TestPortWatch::initTestCase() {
    // Settings in a folder of the test's own, never the user's: where the program looks.
    QVERIFY(m_settings.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settings.path()));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             m_settings.path());
    QCoreApplication::setOrganizationName("Orvane Electronics");
    QCoreApplication::setApplicationName("Kestrune");
}

void TestPortWatch::init() {
    QSettings().clear();
}

void TestPortWatch::lostLineReportedOnce_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<quint8>("fStart");
    QTest::newRow("far end closed while idle") << "idle" << quint8(0);
    QTest::newRow("far end closed during a frame's pause") << "pause" << quint8(1);
    // The next request writes before the loss can have been noticed: the write finds it.
    QTest::newRow("far end closed between two frames") << "between" << quint8(1);
}

void TestPortWatch::lostLineReportedOnce() {
    QFETCH(QString, when);
    QFETCH(quint8, fStart);
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    if (when == "pause") {
        b.click(f.btnStart);
        QCOMPARE(b.writes.size(), std::size_t(1));
        QVERIFY(f.framePending());
    } else if (when == "between") {
        b.click(f.btnStart);
        QCOMPARE(b.frames().size(), std::size_t(1));
    }
    b.line.hangUp();
    if (when == "between")
        b.click(f.btnSend);
    QTRY_COMPARE(b.errors, QStringList{lostText(b.line)});
    // The state after Disconnect, the frame waiting in its pause dropped, FStart kept.
    QCOMPARE(enabledMask(f), QString("110000000"));
    QVERIFY(!f.BComPort1.Connected());
    QVERIFY(!f.framePending());
    QVERIFY(!f.Timer1->isActive());
    QCOMPARE(f.FStart, fStart);
    QCOMPARE(f.link(), TForm1::Link::Lost);
    QVERIFY(f.portWatch->isActive());
    QCOMPARE(f.cbPort->currentText(), QString::fromStdString(b.line.path()));
    // Nothing more: no write is tried after the loss (no frame waits, no pause is timed, and the
    // events already queued change nothing), so no write error follows.
    const std::size_t written = b.writes.size();
    QCoreApplication::processEvents();
    QCOMPARE(b.writes.size(), written);
    QCOMPARE(b.errors.size(), 1);

    generator::VirtualLine fresh{{}, kKept, kLoadProof};
    b.stillUsable(fresh);
    QCOMPARE(f.link(), TForm1::Link::Connected);
}

void TestPortWatch::portToolTips_data() {
    QTest::addColumn<PortInfo>("info");
    QTest::addColumn<QString>("tip");
    QTest::newRow("USB adapter: everything the system knows")
        << PortInfo{"ttyUSB0",
                    "FT232R USB UART",
                    "FTDI",
                    quint16(0x0403),
                    quint16(0x6001),
                    "A50285BI",
                    "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}
        << "FT232R USB UART\nПроизводитель: FTDI\nUSB VID:PID 0403:6001\nСерийный номер: "
           "A50285BI\n/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    QTest::newRow("USB adapter without a serial number or stable name")
        << PortInfo{"ttyACM0", "", "", quint16(0x2341), quint16(0x0043), "", ""}
        << "USB VID:PID 2341:0043";
    QTest::newRow("on-board port: nothing known but its path")
        << PortInfo{"ttyS0", "", "", {}, {}, "", ""} << "/dev/ttyS0";
}

void TestPortWatch::portToolTips() {
    QFETCH(PortInfo, info);
    QFETCH(QString, tip);
    QCOMPARE(kestrune::portToolTip(info), tip);

    FakePorts fake;
    fake.set({info, port("ttyUSB9")});
    TForm1 form(nullptr, fake.source());
    QCOMPARE(form.cbPort->itemData(0, Qt::ToolTipRole).toString(), tip);
    QCOMPARE(form.cbPort->itemData(1, Qt::ToolTipRole).toString(),
             kestrune::portToolTip(port("ttyUSB9")));
}

void TestPortWatch::appearingPortChosen_data() {
    QTest::addColumn<QList<PortInfo>>("atStart");
    QTest::addColumn<QString>("gone");
    QTest::addColumn<QString>("appears");
    QTest::addColumn<QString>("shown");

    QTest::newRow("box says cbPort, an adapter is plugged in") << QList<PortInfo>{} << ""
                                                               << "ttyUSB0"
                                                               << "ttyUSB0";
    QTest::newRow("box names a port that is gone, another appears")
        << QList<PortInfo>{port("ttyUSB0"), port("ttyUSB1")} << "ttyUSB0"
        << "ttyACM0"
        << "ttyACM0";
    QTest::newRow("box names a port that still exists: kept")
        << QList<PortInfo>{port("ttyS0")} << ""
        << "ttyUSB0"
        << "ttyS0";
}

void TestPortWatch::appearingPortChosen() {
    QFETCH(QList<PortInfo>, atStart);
    QFETCH(QString, gone);
    QFETCH(QString, appears);
    QFETCH(QString, shown);
    FakePorts fake;
    fake.set(atStart);
    TForm1 form(nullptr, fake.source());
    form.show();
    const QString first = atStart.isEmpty() ? QString("cbPort") : atStart[0].name;
    QCOMPARE(form.cbPort->currentText(), first);
    if (!gone.isEmpty()) {
        QList<PortInfo> left = fake.ports();
        left.removeIf([&](const PortInfo& p) { return p.name == gone; });
        fake.set(left);
        QVERIFY(watchOnce(form));
        QCOMPARE(form.cbPort->count(), left.size());
        QCOMPARE(form.cbPort->currentText(), gone); // not replaced by another port
    }
    fake.set(fake.ports() << port(appears, "/dev/serial/by-id/usb-Maker-" + appears));
    QVERIFY(watchOnce(form));
    QCOMPARE(form.cbPort->count(), fake.ports().size());
    QCOMPARE(form.cbPort->currentText(), shown);
    const int i = form.cbPort->findText(appears);
    QCOMPARE(form.cbPort->itemData(i, Qt::ToolTipRole).toString(),
             kestrune::portToolTip(fake.ports().last()));
}

void TestPortWatch::typedTextNeverTouched() {
    FakePorts fake;
    TForm1 form(nullptr, fake.source());
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.cbPort->setFocus();
    QLineEdit* edit = form.cbPort->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, "/dev/serial/by-id/usb-X");
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(edit->selectedText(), QString("-"));
    QSignalSpy edits(edit, &QLineEdit::textChanged);
    const int reads = fake.reads();
    fake.set({port("ttyUSB0"), port("ttyACM0")});
    QVERIFY(watchOnce(form));
    QCOMPARE(form.cbPort->count(), 2);
    QVERIFY(fake.reads() > reads);
    QCOMPARE(edit->text(), QString("/dev/serial/by-id/usb-X"));
    QCOMPARE(edit->selectedText(), QString("-"));
    QCOMPARE(edit->cursorPosition(), 21);
    QVERIFY(edit->isModified());
    QCOMPARE(edits.count(), 0);
    // Typing goes on where it was.
    QTest::keyClicks(edit, "Y");
    QCOMPARE(edit->text(), QString("/dev/serial/by-id/usbYX"));
}

void TestPortWatch::openDropDownLeftAlone() {
    FakePorts fake;
    fake.set({port("ttyS0")});
    TForm1 form(nullptr, fake.source());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.cbPort->showPopup();
    QTRY_VERIFY(form.cbPort->view()->isVisible());
    form.portWatch->stop();
    fake.set({port("ttyS0"), port("ttyUSB0")});
    // Rounds of the watch while the drop-down is open read nothing and change nothing.
    const int reads = fake.reads();
    QSignalSpy read(form.cbPort, &kestrune::PortBox::listRead);
    form.cbPort->follow();
    form.cbPort->follow();
    // A reading started all the same would be over once the worker threads are idle.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(fake.reads(), reads);
    QCOMPARE(read.count(), 0);
    QCOMPARE(form.cbPort->count(), 1);
    form.cbPort->hidePopup();
    QVERIFY(watchOnce(form));
    QCOMPARE(form.cbPort->count(), 2);
    QCOMPARE(form.cbPort->currentText(), QString("ttyS0"));
}

void TestPortWatch::listNotFollowedWhileConnected() {
    FakePorts fake;
    PanelFixture b(fake.source());
    TForm1& f = *b.form;
    b.connect();
    QVERIFY(!f.portWatch->isActive());
    b.click(f.btnDisconnect);
    QVERIFY(f.portWatch->isActive());
    QCOMPARE(f.portWatch->interval(), 1000);
    // And its tick reads the list again: the one test that waits for the watch's own clock.
    fake.setNames({"ttyUSB3"});
    QSignalSpy read(f.cbPort, &kestrune::PortBox::listRead);
    QVERIFY(read.wait(5000));
    QCOMPARE(f.cbPort->count(), 1);
    QCOMPARE(f.cbPort->itemText(0), QString("ttyUSB3"));
}

void TestPortWatch::lastPortChosenAtStart_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing stored: item 0") << ""
                                            << "ttyACM0";
    QTest::newRow("stored port is listed: chosen") << "ttyUSB1"
                                                   << "ttyUSB1";
    QTest::newRow("stored port's stable name is listed: chosen") << "/dev/serial/by-id/usb-Maker-1"
                                                                 << "/dev/serial/by-id/usb-Maker-1";
    QTest::newRow("stored port is not listed: item 0") << "ttyUSB7"
                                                       << "ttyACM0";
    QTest::newRow("settings file holds no settings: item 0") << "(garbage)"
                                                             << "ttyACM0";
    QTest::newRow("settings file cannot be read: item 0") << "(folder)"
                                                          << "ttyACM0";
    QTest::newRow("settings file is a FIFO: item 0, no wait") << "(fifo)"
                                                              << "ttyACM0";
    // A typed path or a by-id name that the list does not carry is shown while it exists.
    QTest::newRow("stored path is not listed but exists: chosen") << "(line)"
                                                                  << "(line)";
    QTest::newRow("stored path is gone: item 0") << "(line)-gone"
                                                 << "ttyACM0";
}

void TestPortWatch::lastPortChosenAtStart() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    generator::VirtualLine line;
    stored.replace("(line)", QString::fromStdString(line.path()));
    shown.replace("(line)", QString::fromStdString(line.path()));
    const QString file = QSettings().fileName();
    const auto restore = qScopeGuard([&] {
        QDir(file).removeRecursively();
        QFile::remove(file);
    });
    QVERIFY(QDir().mkpath(QFileInfo(file).path()));
    if (stored == "(garbage)") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const char junk[] = "\x00\xff\x12[lastPort\n=\xfe\x80ttyUSB1\n";
        f.write(junk, sizeof junk - 1);
    } else if (stored == "(folder)") {
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file));
    } else if (stored == "(fifo)") {
        QFile::remove(file);
        if (QProcess::execute("mkfifo", {file}) != 0)
            QSKIP("no mkfifo here");
    } else if (!stored.isEmpty()) {
        QSettings().setValue("lastPort", stored);
    }
    FakePorts fake;
    fake.set({port("ttyACM0"), port("ttyUSB1", "/dev/serial/by-id/usb-Maker-1")});
    TForm1 form(nullptr, fake.source());
    QCOMPARE(form.cbPort->currentText(), shown);
    QCOMPARE(form.cbPort->count(), 2);
    // Nothing else is restored.
    QCOMPARE(form.Freq, 1000u);
    QCOMPARE(enabledMask(form), QString("110000000"));
    // What the user did not ask to lose is not written over.
    if (stored == "(fifo)" || stored == "(folder)") {
        form.cbPort->setEditText(QString::fromStdString(line.path()));
        form.btnConnect->click();
        QVERIFY(form.BComPort1.Connected());
        QVERIFY(!QFileInfo(file).isFile());
    }
}

void TestPortWatch::connectStoresThePort() {
    PanelFixture b;
    const QString path = QString::fromStdString(b.line.path());
    b.form->cbPort->setEditText(path + "-gone");
    b.click(b.form->btnConnect);
    QCOMPARE(b.errors.size(), 1);
    QVERIFY(!QSettings().contains("lastPort")); // a failed Connect stores nothing
    b.form->cbPort->setEditText(path);
    b.connect();
    QCOMPARE(QSettings().value("lastPort").toString(), path);
    b.click(b.form->btnDisconnect);

    // The next start chooses it where it is listed, sends nothing, and connects with one click.
    FakePorts fake;
    fake.set({port("ttyACM0"), port(path)});
    TForm1 next(nullptr, fake.source());
    next.show();
    QCOMPARE(next.cbPort->currentText(), path);
    QTest::qWait(300);
    QVERIFY(b.line.bytes().empty());
    QTest::mouseClick(next.btnConnect, Qt::LeftButton);
    QVERIFY(next.BComPort1.Connected());
    QCOMPARE(enabledMask(next), QString("001110111"));
    QVERIFY(b.line.bytes().empty());
    QCOMPARE(b.errors.size(), 1);

    // A process that names no organisation keeps no settings.
    QCoreApplication::setOrganizationName(QString());
    const auto named =
        qScopeGuard([] { QCoreApplication::setOrganizationName("Orvane Electronics"); });
    generator::VirtualLine other;
    next.btnDisconnect->click();
    next.cbPort->setEditText(QString::fromStdString(other.path()));
    next.btnConnect->click();
    QVERIFY(next.BComPort1.Connected());
    QCoreApplication::setOrganizationName("Orvane Electronics");
    QCOMPARE(QSettings().value("lastPort").toString(), path);
}

namespace {

// One notch of the wheel over the knob's face, upwards.
void wheelUp(TZelkKnob* knob) {
    const QPointF at(60, 60);
    QWheelEvent up(at, knob->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(knob, &up);
}

} // namespace

// Notches 100 ms apart move the field at once and send nothing; 300 ms after the last one, one
// frame carries where the knob came to rest.
void TestPortWatch::wheelRestSendsOneFrame() {
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    f.ZelkKnob1->SetPosition(50);
    QElapsedTimer lastNotch;
    for (int i = 1; i <= 3; ++i) {
        wheelUp(f.ZelkKnob1);
        lastNotch.start();
        QCOMPARE(f.ZelkKnob1->Position(), 50 + i);
        QCOMPARE(f.Freq, quint32(10 * (50 + i)));
        PanelFixture::waitFor([] { return false; }, 100);
        QVERIFY(!f.framePending());
    }
    QVERIFY(PanelFixture::waitFor([&] { return f.framePending(); }, 2000));
    // The program's own clock: the frame started no sooner than 300 ms after the last notch.
    QVERIFY2(lastNotch.elapsed() >= TForm1::kWheelRestMs,
             qPrintable(QString::number(lastNotch.elapsed())));
    const auto got = b.frames();
    QCOMPARE(got.size(), std::size_t(1));
    QVERIFY2(got[0].intact(), generator::describe(got[0]).c_str());
    QVERIFY(pausedAtWrites(b.writes, 1));
    QCOMPARE(asBytes(b.values()), frameBytes(0, 0, 530));
    // And only one: the wheel's rest is no longer timed, so nothing more is coming.
    QVERIFY(!f.wheelRest->isActive());
    QCOMPARE(b.line.reports().size(), std::size_t(1));
    QVERIFY(b.errors.isEmpty());

    // Again, after a release over the knob.
    b.click(f.ZelkKnob1, Qt::RightButton, QPoint(60, 20));
    QCOMPARE(b.frames(2).size(), std::size_t(2));
    wheelUp(f.ZelkKnob1);
    const auto after = b.frames(3);
    QCOMPARE(after.size(), std::size_t(3));
    QCOMPARE(after[2].freq, quint32(10 * f.ZelkKnob1->Position()));
}

// A wheel turned just before Disconnect sends nothing when it comes to rest.
void TestPortWatch::wheelWhileDisconnectedSendsNothing() {
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    wheelUp(f.ZelkKnob1);
    QVERIFY(f.wheelRest->isActive());
    b.click(f.btnDisconnect);
    // Its rest is no longer timed, and a rest that came all the same would send nothing.
    QVERIFY(!f.wheelRest->isActive());
    f.ZelkKnob1WheelRest();
    QCoreApplication::processEvents();
    QVERIFY(b.line.bytes().empty());
    QVERIFY(b.writes.empty());
    QCOMPARE(f.link(), TForm1::Link::Disconnected);
    // A disabled knob takes no wheel at all.
    const int at = f.ZelkKnob1->Position();
    wheelUp(f.ZelkKnob1);
    QCOMPARE(f.ZelkKnob1->Position(), at);
    QVERIFY(!f.wheelRest->isActive());
}

QTEST_MAIN(TestPortWatch)
#include "tst_portwatch.moc"
