// SPDX-License-Identifier: GPL-3.0-or-later
// What the panel does with hostile input: odd port names, faults on the line, odd frequency texts.

#include "tests/panel/PanelFixture.h"

#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>

using kestrune::TForm1;
namespace cp = platform::comport;

class TestReliability : public QObject {
    Q_OBJECT
private slots:
    void badPortNames_data();
    void badPortNames();
    void oddPathsToARealLineOpen_data();
    void oddPathsToARealLineOpen();
    void faultsSurvived_data();
    void faultsSurvived();
    void frequencyTexts_data();
    void frequencyTexts();
};

void TestReliability::badPortNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    static QTemporaryDir dir;
    static QTemporaryFile plain(dir.filePath("plainXXXXXX"));
    QVERIFY(plain.open());

    QTest::newRow("empty") << "" << cp::notFound;
    QTest::newRow("spaces only") << "   " << cp::notFound;
    QTest::newRow("a directory") << dir.path() << cp::notFound;
    QTest::newRow("a regular file") << plain.fileName() << cp::setupFailed;
    QTest::newRow("/dev/null") << "/dev/null" << cp::setupFailed;
    QTest::newRow("4 KB short name") << QString(4096, QLatin1Char('x')) << cp::notFound;
    QTest::newRow("4 KB path") << "/" + QString(4095, QLatin1Char('y')) << cp::notFound;
    QTest::newRow("non-ASCII") << QString::fromUtf8("ttyПорт№1") << cp::notFound;
    QTest::newRow("path with a newline") << dir.filePath("tty\nUSB0") << cp::notFound;
    // Cut at the NUL this would name /dev/tty, the controlling terminal.
    QTest::newRow("name with a NUL") << QString::fromLatin1("tty\0USB0", 8) << cp::notFound;
    QTest::newRow("relative path to nowhere") << "../../ttyNone" << cp::notFound;
    QTest::newRow("shell text") << "$(touch /tmp/x);ttyS0" << cp::notFound;
}

// Each bad name is one clear message, the panel stays disconnected and works afterwards.
void TestReliability::badPortNames() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    PanelFixture b;
    TForm1& f = *b.form;
    f.cbPort->setEditText(name);
    QCOMPARE(f.cbPort->currentText(), name);
    b.click(f.btnConnect);
    QCOMPARE(b.errors, QStringList{message});
    QVERIFY(!f.BComPort1.Connected());
    QCOMPARE(enabledMask(f), QString("110000000"));
    b.stillUsable(b.line);
}

void TestReliability::oddPathsToARealLineOpen_data() {
    QTest::addColumn<QString>("linkName");
    QTest::newRow("newline") << "tty\nDDS";
    QTest::newRow("spaces") << "my generator";
    QTest::newRow("non-ASCII") << QString::fromUtf8("генератор");
    QTest::newRow("leading dash") << "-ttyDDS";
    QTest::newRow("shell text") << "$(false);`false`";
}

// The port name is a path, taken literally: a link with an odd name still leads to the line.
void TestReliability::oddPathsToARealLineOpen() {
    QFETCH(QString, linkName);
    PanelFixture b;
    TForm1& f = *b.form;
    QTemporaryDir dir;
    const QString link = dir.filePath(linkName);
    QVERIFY(QFile::link(QString::fromStdString(b.line.path()), link));
    f.cbPort->setEditText(link);
    b.connect();
    b.click(f.btnSend);
    QCOMPARE(b.frames().size(), std::size_t(1));
    QCOMPARE(asBytes(b.values()), frameBytes(0, 0, 1000));
    QVERIFY(b.errors.isEmpty());
}

namespace {
enum Fault { Missing, Busy, HangUpIdle, HangUpInPause, DisconnectInPause, WriteTimeOut };
}

void TestReliability::faultsSurvived_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("missing port") << int(Missing) << QStringList{cp::notFound};
    QTest::newRow("busy port") << int(Busy) << QStringList{cp::busy};
    // LOST stands for the loss of the fixture's line, named by its path.
    QTest::newRow("far end hangs up while connected") << int(HangUpIdle) << QStringList{"LOST"};
    QTest::newRow("far end hangs up during the pause") << int(HangUpInPause) << QStringList{"LOST"};
    QTest::newRow("disconnect during the pause") << int(DisconnectInPause) << QStringList{};
    QTest::newRow("far end stops reading") << int(WriteTimeOut) << QStringList{cp::writeFailed};
}

// Each fault gives its message (or none where nothing failed) and leaves a panel that connects to
// a good line and puts a whole frame on it.
void TestReliability::faultsSurvived() {
    QFETCH(int, fault);
    QFETCH(QStringList, messages);
    PanelFixture b;
    TForm1& f = *b.form;
    messages.replaceInStrings("LOST", cp::lost(QString::fromStdString(b.line.path())));
    generator::VirtualLine good{{}, kKept, kLoadProof};
    platform::TBComPort other;
    switch (fault) {
    case Missing:
        f.cbPort->setEditText(QString::fromStdString(b.line.path()) + "-unplugged");
        b.click(f.btnConnect);
        break;
    case Busy:
        other.SetPort(QString::fromStdString(b.line.path()));
        other.Open();
        b.click(f.btnConnect);
        break;
    case HangUpIdle:
        b.connect();
        b.line.hangUp();
        b.click(f.btnStart);
        break;
    case HangUpInPause:
    case DisconnectInPause:
    case WriteTimeOut:
        b.connect();
        b.click(f.btnStart);
        // The lead byte is written and the pause has begun (the far end may read it later).
        QCOMPARE(b.writes.size(), std::size_t(1));
        QVERIFY(f.framePending());
        if (fault == HangUpInPause)
            b.line.hangUp();
        else if (fault == DisconnectInPause)
            b.click(f.btnDisconnect);
        else
            b.line.jam(0xAA);
        break;
    }
    PanelFixture::waitFor([&] { return b.errors.size() >= messages.size() && !f.framePending(); },
                          5000);
    QCOMPARE(b.errors, messages);
    QVERIFY(!f.framePending());
    b.stillUsable(good);
}

void TestReliability::frequencyTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");
    QTest::addColumn<quint32>("expected");
    QTest::addColumn<bool>("onWire");

    // Typed: the field takes only what can become a number (beyond the top: the top), and settles
    // on leaving.
    // Pasted (or dropped, which goes the same way): one insertion, taken whole or not at all.
    // typed 0: a newline cannot be typed into a one-line field. Every row checks Freq and the
    // field; the rows marked on the wire also wait for the frame.
    enum Wire { None, Typed, Pasted, Both };
    const struct {
        const char* name;
        QString text;
        quint32 typed, pasted;
        Wire wire = None;
    } rows[] = {
        {"letters", "abc", 1000, 1000},
        {"negative", "-5", 5, 1000},
        {"zero", "0", 1, 1, Both},
        // A number beyond the top ends as the top, typed key by key or pasted: no last digit is
        // dropped, which would leave a tenth of it.
        {"one above the top", "300001", 300000, 300000, Both},
        {"500000", "500000", 300000, 300000, Typed},
        {"999999", "999999", 300000, 300000, Typed},
        {"ten times the top", "3000000", 300000, 300000, Typed},
        {"1e9", "1e9", 19, 1000},
        {"beyond 32 bits", "99999999999", 300000, 300000},
        {"pasted lines", "1200\n3400", 0, 1000, Pasted},
        {"leading spaces", "   250", 250, 250},
        {"trailing garbage", "250Hz", 250, 1000},
        {"fraction", "12.5", 125, 1000},
        {"top", "300000", 300000, 300000, Typed},
        {"bottom", "1", 1, 1},
    };
    for (const auto& r : rows) {
        if (r.typed)
            QTest::addRow("%s, typed", r.name)
                << r.text << "typed" << r.typed << (r.wire == Typed || r.wire == Both);
        QTest::addRow("%s, pasted", r.name)
            << r.text << "pasted" << r.pasted << (r.wire == Pasted || r.wire == Both);
    }
}

// Whatever reaches the field, SET leaves Freq in 1..300000 and the field showing it, and the frame
// carries it.
void TestReliability::frequencyTexts() {
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(quint32, expected);
    QFETCH(bool, onWire);
    PanelFixture b;
    TForm1& f = *b.form;
    b.connect();
    // Active, so that the click on SET takes the focus from the field as it does for a user.
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QLineEdit* edit = b.freqEdit();
    f.seFreq->setFocus();
    edit->selectAll();
    if (how == "typed") {
        QTest::keyClicks(edit, text);
    } else {
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(edit, QKeySequence::Paste);
    }
    b.click(f.btnSend);
    QVERIFY(f.framePending());
    QCOMPARE(f.Freq, expected);
    QCOMPARE(f.seFreq->Value(), int(expected));
    QCOMPARE(edit->text(), QString::number(expected));
    if (onWire) {
        const auto got = b.frames();
        QCOMPARE(got.size(), std::size_t(1));
        QVERIFY2(got[0].intact(), generator::describe(got[0]).c_str());
        QVERIFY(pausedAtWrites(b.writes, 1));
        QVERIFY(got[0].freq >= 1 && got[0].freq <= 300000);
        QCOMPARE(got[0].freq, f.Freq);
        QCOMPARE(got[0].freq, expected);
    }
    QVERIFY(b.errors.isEmpty());
}

QTEST_MAIN(TestReliability)
#include "tst_reliability.moc"
