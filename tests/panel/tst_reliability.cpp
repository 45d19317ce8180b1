// What the panel does with hostile input and a long run of random user actions.

#include "PanelBench.h"

#include <QClipboard>
#include <QDir>
#include <QRandomGenerator>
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
    void soak();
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
    Bench b;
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
    Bench b;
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
    QTest::newRow("far end hangs up while connected")
        << int(HangUpIdle) << QStringList{cp::writeFailed};
    QTest::newRow("far end hangs up during the pause")
        << int(HangUpInPause) << QStringList{cp::writeFailed};
    QTest::newRow("disconnect during the pause") << int(DisconnectInPause) << QStringList{};
    QTest::newRow("far end stops reading") << int(WriteTimeOut) << QStringList{cp::writeFailed};
}

// Each fault gives its message (or none where nothing failed) and leaves a panel that connects to
// a good line and puts a whole frame on it.
void TestReliability::faultsSurvived() {
    QFETCH(int, fault);
    QFETCH(QStringList, messages);
    Bench b;
    TForm1& f = *b.form;
    vgen::VirtualLine good{{}, kTestSlack};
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
        QTRY_COMPARE_WITH_TIMEOUT(b.line.bytes().size(), std::size_t(1), 150);
        if (fault == HangUpInPause)
            b.line.hangUp();
        else if (fault == DisconnectInPause)
            b.click(f.btnDisconnect);
        else
            b.line.jam(0xAA);
        break;
    }
    Bench::waitFor([&] { return b.errors.size() >= messages.size() && !f.framePending(); }, 5000);
    QCOMPARE(b.errors, messages);
    QVERIFY(!f.framePending());
    b.stillUsable(good);
}

void TestReliability::frequencyTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");
    QTest::addColumn<quint32>("expected");

    // Typed: the field takes only what can become a number in its range, and settles on leaving.
    // Pasted (or dropped, which goes the same way): one insertion, taken whole or not at all.
    // typed 0: a newline cannot be typed into a one-line field.
    const struct {
        const char* name;
        QString text;
        quint32 typed, pasted;
    } rows[] = {
        {"letters", "abc", 1000, 1000},
        {"negative", "-5", 5, 1000},
        {"zero", "0", 1, 1},
        {"one above the top", "300001", 30000, 1000},
        {"1e9", "1e9", 19, 1000},
        {"beyond 32 bits", "99999999999", 99999, 1000},
        {"pasted lines", "1200\n3400", 0, 1000},
        {"leading spaces", "   250", 250, 250},
        {"trailing garbage", "250Hz", 250, 1000},
        {"fraction", "12.5", 125, 1000},
        {"top", "300000", 300000, 300000},
        {"bottom", "1", 1, 1},
    };
    for (const auto& r : rows) {
        if (r.typed)
            QTest::addRow("%s, typed", r.name) << r.text << "typed" << r.typed;
        QTest::addRow("%s, pasted", r.name) << r.text << "pasted" << r.pasted;
    }
}

// Whatever reaches the field, the next frame carries a frequency in 1..300000: the one the field
// shows once it settles.
void TestReliability::frequencyTexts() {
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(quint32, expected);
    Bench b;
    TForm1& f = *b.form;
    b.connect();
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
    const auto got = b.frames();
    QCOMPARE(got.size(), std::size_t(1));
    QVERIFY2(got[0].ok(), vgen::describe(got[0]).c_str());
    QVERIFY(got[0].freq >= 1 && got[0].freq <= 300000);
    QCOMPARE(got[0].freq, f.Freq);
    QCOMPARE(got[0].freq, expected);
    QCOMPARE(f.seFreq->Value(), int(expected));
    QVERIFY(b.errors.isEmpty());
}

namespace {

// One line the panel was connected to, and what should have arrived on it.
struct Segment {
    std::unique_ptr<vgen::VirtualLine> line;
    int frames = 0;       // frames started and not dropped
    bool dropped = false; // a frame dropped after its lead byte (disconnect during the pause)
};

const char* const kFreqTexts[] = {"1",  "50",  "999",    "1000", "12345", "300000", "0",
                                  "-7", "abc", "400000", "1e3",  " 77",   "2.5"};
const Qt::Key kKnobKeys[] = {Qt::Key_Up,     Qt::Key_Down,     Qt::Key_Left, Qt::Key_Right,
                             Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};

} // namespace

// A few hundred random user actions against the virtual generator. Every frame on every line is
// whole and in range, the number of frames is exactly the number of frames started (a request
// during a pause joins the frame in flight; Disconnect during a pause drops it), and the last
// frame carries the panel's final state.
void TestReliability::soak() {
    const quint32 seed = qEnvironmentVariableIsSet("SOAK_SEED")
                             ? quint32(qEnvironmentVariableIntValue("SOAK_SEED"))
                             : 20261217u;
    const int actions = qEnvironmentVariableIsSet("SOAK_ACTIONS")
                            ? qEnvironmentVariableIntValue("SOAK_ACTIONS")
                            : 400;
    qInfo("soak: %d actions, seed %u (SOAK_SEED, SOAK_ACTIONS to change)", actions, seed);
    QRandomGenerator rng(seed);

    Bench b;
    TForm1& f = *b.form;
    std::vector<Segment> segments;
    auto plugIn = [&] {
        segments.push_back(
            {std::make_unique<vgen::VirtualLine>(vgen::VirtualLine::ReportHandler{}, kTestSlack)});
        f.cbPort->setEditText(QString::fromStdString(segments.back().line->path()));
        b.click(f.btnConnect);
    };
    plugIn();
    QVERIFY(f.BComPort1.Connected());

    // An action that must send: afterwards a frame is in flight, a new one unless it joined the
    // one already there. False when no frame is in flight (the request was lost).
    auto request = [&](auto&& act) {
        const bool joins = f.framePending();
        act();
        if (!f.framePending())
            return false;
        if (!joins)
            ++segments.back().frames;
        return true;
    };
    // An action that must not send leaves the line as it was.
    auto quiet = [&](auto&& act) {
        const bool pending = f.framePending();
        act();
        return f.framePending() == pending;
    };
    // START and STOP send only while their button is enabled; a waveform only when it changes.
    auto maybe = [&](bool sends, auto&& act) { return sends ? request(act) : quiet(act); };
    int sent = 0, waits = 0, reconnects = 0;
    for (int i = 0; i < actions; ++i) {
        const int pick = rng.bounded(100);
        if (pick < 8) {
            QVERIFY(maybe(f.btnStart->isEnabled(), [&] { b.click(f.btnStart); }));
        } else if (pick < 16) {
            QVERIFY(maybe(f.btnStop->isEnabled(), [&] { b.click(f.btnStop); }));
        } else if (pick < 24) {
            QVERIFY(request([&] { b.click(f.btnSend); }));
        } else if (pick < 33) {
            const int item = rng.bounded(10);
            QVERIFY(maybe(item != f.rgWave->ItemIndex(), [&] { b.choose(f.rgWave, item); }));
        } else if (pick < 39) {
            QVERIFY(quiet([&] { b.choose(f.rgRange, rng.bounded(5)); }));
        } else if (pick < 47) {
            QVERIFY(quiet([&] {
                QLineEdit* edit = b.freqEdit();
                f.seFreq->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, kFreqTexts[rng.bounded(int(std::size(kFreqTexts)))]);
            }));
        } else if (pick < 59) {
            // A drag (or a click with another button) on the knob; release sends.
            const QPoint from(rng.bounded(121), rng.bounded(121));
            const QPoint to(rng.bounded(121), rng.bounded(121));
            const Qt::MouseButton button = rng.bounded(4) == 0 ? Qt::RightButton : Qt::LeftButton;
            QVERIFY(request([&] {
                QTest::mousePress(f.ZelkKnob1, button, {}, from);
                QMouseEvent move(QEvent::MouseMove, QPointF(to),
                                 QPointF(f.ZelkKnob1->mapToGlobal(to)), Qt::NoButton, button,
                                 Qt::NoModifier);
                QApplication::sendEvent(f.ZelkKnob1, &move);
                QTest::mouseRelease(f.ZelkKnob1, button, {}, to);
            }));
        } else if (pick < 69) {
            QVERIFY(quiet([&] {
                f.ZelkKnob1->setFocus();
                QTest::keyClick(f.ZelkKnob1, kKnobKeys[rng.bounded(int(std::size(kKnobKeys)))]);
            }));
        } else if (pick < 97) {
            ++waits;
            Bench::waitFor([] { return false; }, rng.bounded(300));
        } else {
            ++reconnects;
            if (f.framePending()) {
                --segments.back().frames;
                segments.back().dropped = true;
            }
            b.click(f.btnDisconnect);
            QVERIFY(!f.framePending());
            plugIn();
            QVERIFY(f.BComPort1.Connected());
        }
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join('\n')));
        QVERIFY(f.Freq >= 1 && f.Freq <= 300000);
    }
    // A last SET: its frame, or the one it joins, reads the state after its pause.
    QVERIFY(request([&] { b.click(f.btnSend); }));
    Bench::waitFor([&] { return !f.framePending(); }, 1000);
    QVERIFY(!f.framePending());

    vgen::Clock::duration shortest = std::chrono::hours(1);
    for (std::size_t s = 0; s < segments.size(); ++s) {
        Segment& seg = segments[s];
        const auto reports = Bench::framesOn(*seg.line, std::size_t(seg.frames));
        seg.line->finish();
        const auto all = seg.line->reports();
        int whole = 0, incomplete = 0;
        for (const auto& r : all) {
            if (r.ok()) {
                ++whole;
                shortest = std::min(shortest, r.pause);
                QVERIFY(r.freq >= 1 && r.freq <= 300000);
            } else {
                // Only a frame dropped after its lead byte may be left unfinished: the lead byte
                // alone, at the end of its line.
                QVERIFY2(r.kind == vgen::Report::Kind::Incomplete && r.data.empty(),
                         vgen::describe(r).c_str());
                ++incomplete;
            }
        }
        QCOMPARE(whole, seg.frames);
        QCOMPARE(incomplete, seg.dropped ? 1 : 0);
        sent += whole;
    }
    qInfo("soak: %d frames on %zu lines, %d waits, %d reconnects, shortest pause seen %.2f ms",
          sent, segments.size(), waits, reconnects,
          std::chrono::duration<double, std::milli>(shortest).count());
    QVERIFY(sent >= actions / 20);

    // The last frame on the line in use carries the final state.
    Segment& last = segments.back();
    QVERIFY(last.frames > 0);
    const auto r = last.line->reports();
    const auto& final = r.back();
    QVERIFY(final.ok());
    QCOMPARE(final.start, f.FStart);
    QCOMPARE(int(final.wave), f.rgWave->ItemIndex());
    QCOMPARE(final.freq, f.Freq);
    QCOMPARE(f.Freq, quint32(f.seFreq->Value()));
}

QTEST_MAIN(TestReliability)
#include "tst_reliability.moc"
