// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of random user actions against the virtual generator.

#include "tests/panel/PanelFixture.h"

#include <QRandomGenerator>

using kestrune::TForm1;

class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void soak();
};

namespace {

// One line the panel was connected to, and what should have arrived on it.
struct Segment {
    std::unique_ptr<generator::VirtualLine> line;
    int frames = 0;       // frames started and not dropped
    bool dropped = false; // a frame dropped after its lead byte (disconnect during the pause)
    std::vector<WriteRecord> writes; // the program's own writes while connected to it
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
void TestSoak::soak() {
    const quint32 seed = qEnvironmentVariableIsSet("SOAK_SEED")
                             ? quint32(qEnvironmentVariableIntValue("SOAK_SEED"))
                             : 20261217u;
    const int actions = qEnvironmentVariableIsSet("SOAK_ACTIONS")
                            ? qEnvironmentVariableIntValue("SOAK_ACTIONS")
                            : 400;
    qInfo("soak: %d actions, seed %u (SOAK_SEED, SOAK_ACTIONS to change)", actions, seed);
    QRandomGenerator rng(seed);

    PanelFixture b;
    TForm1& f = *b.form;
    std::vector<Segment> segments;
    auto plugIn = [&] {
        segments.emplace_back().line = std::make_unique<generator::VirtualLine>(
            generator::VirtualLine::ReportHandler{}, kKept, kLoadProof);
        f.cbPort->setEditText(QString::fromStdString(segments.back().line->path()));
        b.click(f.btnConnect);
    };
    f.BComPort1.SetOnWrite([&](const WriteRecord& w) { segments.back().writes.push_back(w); });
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
        } else if (pick < 84) {
            // Idle for part of a pause: the next request may land in the frame in flight.
            ++waits;
            PanelFixture::waitFor([] { return false; }, rng.bounded(50));
        } else if (pick < 97) {
            // Idle until the frame in flight is out: the next request starts a frame of its own.
            ++waits;
            PanelFixture::waitFor([&] { return !f.framePending(); }, 1000);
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
    PanelFixture::waitFor([&] { return !f.framePending(); }, 1000);
    QVERIFY(!f.framePending());

    // The pause is judged on the program's own writes; the far end, which reads late when the
    // machine is busy, judges only what arrived and in what order.
    generator::Clock::duration shortest = std::chrono::hours(1), shortestSeen = shortest;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        Segment& seg = segments[s];
        QVERIFY2(pausedAtWrites(seg.writes, std::size_t(seg.frames)),
                 qPrintable(QString("line %1: %2 writes for %3 frames")
                                .arg(s)
                                .arg(seg.writes.size())
                                .arg(seg.frames)));
        const auto pauses = writtenPauses(seg.writes);
        for (auto p : *pauses)
            shortest = std::min(shortest, p);
        const auto reports = PanelFixture::framesOn(*seg.line, std::size_t(seg.frames));
        seg.line->finish();
        const auto all = seg.line->reports();
        int whole = 0, incomplete = 0;
        for (const auto& r : all) {
            if (r.intact()) {
                ++whole;
                shortestSeen = std::min(shortestSeen, r.pause);
                QVERIFY(r.freq >= 1 && r.freq <= 300000);
            } else {
                // Only a frame dropped after its lead byte may be left unfinished: the lead byte
                // alone, at the end of its line.
                QVERIFY2(r.kind == generator::Report::Kind::Incomplete && r.data.empty(),
                         generator::describe(r).c_str());
                ++incomplete;
            }
        }
        QCOMPARE(whole, seg.frames);
        QCOMPARE(incomplete, seg.dropped ? 1 : 0);
        sent += whole;
    }
    qInfo("soak: %d frames on %zu lines, %d waits, %d reconnects, shortest pause %.2f ms written, "
          "%.2f ms at the far end",
          sent, segments.size(), waits, reconnects,
          std::chrono::duration<double, std::milli>(shortest).count(),
          std::chrono::duration<double, std::milli>(shortestSeen).count());
    QVERIFY(sent >= actions / 20);

    // The last frame on the line in use carries the final state.
    Segment& last = segments.back();
    QVERIFY(last.frames > 0);
    const auto r = last.line->reports();
    const auto& final = r.back();
    QVERIFY2(final.intact(), generator::describe(final).c_str());
    QCOMPARE(final.start, f.FStart);
    QCOMPARE(int(final.wave), f.rgWave->ItemIndex());
    QCOMPARE(final.freq, f.Freq);
    QCOMPARE(f.Freq, quint32(f.seFreq->Value()));
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
