// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel's test fixture, shared by the panel's test programs: a window with a virtual generator
// at the far end of its line, and helpers to drive it and read what reached the line.

#include "generator/VirtualLine.h"
#include "knob/uZelkKnob.h"
#include "panel/Frame.h"
#include "panel/uMain.h"
#include "platform/ErrorBox.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>

// Enabled flags in a fixed order: btnConnect cbPort btnDisconnect btnSend btnStart btnStop rgWave
// ZelkKnob1 rgRange.
inline QString enabledMask(const kestrune::TForm1& f) {
    const QWidget* ws[] = {f.btnConnect, f.cbPort, f.btnDisconnect, f.btnSend, f.btnStart,
                           f.btnStop,    f.rgWave, f.ZelkKnob1,     f.rgRange};
    QString s;
    for (const QWidget* w : ws)
        s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// A port list the test sets and the panel reads, also on its worker thread. fail() makes every
// reading throw, as a list the system cannot give.
class FakePorts {
public:
    void set(const QList<platform::PortInfo>& ports) {
        const QMutexLocker lock(&m_mutex);
        m_ports = ports;
    }
    void setNames(const QStringList& names) {
        QList<platform::PortInfo> ports;
        for (const QString& n : names)
            ports << platform::PortInfo{n, {}, {}, {}, {}, {}, {}};
        set(ports);
    }
    void fail(bool on) {
        const QMutexLocker lock(&m_mutex);
        m_fail = on;
    }
    QList<platform::PortInfo> ports() const {
        const QMutexLocker lock(&m_mutex);
        return m_ports;
    }
    int reads() const {
        const QMutexLocker lock(&m_mutex);
        return m_reads;
    }
    // Valid while this object lives.
    platform::PortSource source() {
        return [this] {
            const QMutexLocker lock(&m_mutex);
            ++m_reads;
            if (m_fail)
                throw platform::EComPort(platform::comport::listFailed);
            return m_ports;
        };
    }

private:
    mutable QMutex m_mutex;
    QList<platform::PortInfo> m_ports;
    bool m_fail = false;
    int m_reads = 0;
};

// The lead byte and the data bytes of one frame, as the line carries them.
inline QByteArray frameBytes(quint8 start, quint8 wave, quint32 freq) {
    QByteArray b(1, char(kestrune::kLeadByte));
    for (quint8 d : kestrune::frameData(start, wave, freq))
        b += char(d);
    return b;
}

inline QByteArray asBytes(const std::vector<std::uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

using WriteRecord = platform::TBComPort::WriteRecord;

// The far end of the tests' lines: a busy machine (or a test that keeps the event loop from
// running) can hold the panel up between two bytes of a frame well past the virtual generator's
// limits, so the far end waits long for them and judges only what arrives and in what order.
inline constexpr generator::VirtualLine::History kKept = generator::VirtualLine::History::Kept;
inline constexpr generator::FrameDecoder::Patience kLoadProof{std::chrono::seconds(1),
                                                              std::chrono::seconds(20)};

// The pauses of the frames in the program's own writes on one connection, on its own clock: from
// the end of the lead byte's write to the start of the first data byte's write. The writes must
// be whole frames, a lead byte and six data bytes, one Write each, in that order; only a last
// lead byte may stand alone (its frame dropped with the line). Nothing when they are not.
inline std::optional<std::vector<std::chrono::steady_clock::duration>>
writtenPauses(const std::vector<WriteRecord>& writes) {
    std::vector<std::chrono::steady_clock::duration> pauses;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const WriteRecord& w = writes[i];
        if (w.bytes.size() != 1 || w.written != 1)
            return std::nullopt;
        if (i % 7 == 0) {
            if (quint8(w.bytes[0]) != kestrune::kLeadByte)
                return std::nullopt;
        } else if (i % 7 == 1) {
            pauses.push_back(w.started - writes[i - 1].done);
        }
    }
    return pauses;
}

// True when the writes are `frames` whole frames (and perhaps a lead byte left alone after
// them), each paused for at least 200 ms.
inline bool pausedAtWrites(const std::vector<WriteRecord>& writes, std::size_t frames) {
    const auto pauses = writtenPauses(writes);
    if (!pauses || pauses->size() != frames || writes.size() < 7 * frames ||
        writes.size() > 7 * frames + 1)
        return false;
    for (auto p : *pauses)
        if (p < std::chrono::milliseconds(kestrune::kFramePauseMs))
            return false;
    return true;
}

// The panel with a virtual generator at the far end of its line, and the error box replaced by a
// list of the messages it would have shown.
struct PanelFixture {
    generator::VirtualLine line{{}, kKept, kLoadProof};
    QStringList errors;
    std::vector<WriteRecord> writes; // the program's own writes on the window's port
    platform::ErrorSink oldSink;
    std::unique_ptr<kestrune::TForm1> form;

    explicit PanelFixture(platform::PortSource ports = {}) {
        oldSink = platform::setErrorSink([this](QWidget*, const QString& m) { errors << m; });
        form = std::make_unique<kestrune::TForm1>(nullptr, std::move(ports));
        form->BComPort1.SetOnWrite([this](const WriteRecord& w) { writes.push_back(w); });
        form->show();
        form->cbPort->setEditText(QString::fromStdString(line.path()));
    }
    ~PanelFixture() {
        form.reset();
        platform::setErrorSink(oldSink);
    }

    void click(QWidget* w, Qt::MouseButton b = Qt::LeftButton, QPoint at = {}) {
        requestAt = generator::Clock::now();
        QTest::mouseClick(w, b, {}, at);
    }
    // On the item's round indicator: a radio button takes clicks on its indicator and text only.
    void choose(kestrune::RadioGroup* g, int item) {
        QRadioButton* r = g->button(item);
        click(r, Qt::LeftButton, QPoint(8, r->height() / 2));
    }
    QLineEdit* freqEdit() const { return form->seFreq->findChild<QLineEdit*>(); }
    // Right after a request that starts a frame: the lead byte is out and Timer1 is timing the
    // pause, precisely, for 200 ms.
    static bool pauseArmed(const kestrune::TForm1& f) {
        return f.framePending() && f.Timer1->isActive() && f.Timer1->interval() == 200 &&
               f.Timer1->timerType() == Qt::PreciseTimer;
    }
    // The 200 ms rule as the far end can judge it on a loaded machine: the first data byte came
    // at least 200 ms after the last request was made. Arrival times are never early, so this
    // holds for every correct pause (the pause between arrivals can look shorter when the lead
    // byte is read late); the rule itself is judged on the program's writes (pausedAtWrites).
    bool pausedAfterRequest() const {
        const auto got = line.bytes();
        return got.size() >= 2 && got[1].at - requestAt >= std::chrono::milliseconds(200);
    }
    generator::Clock::time_point requestAt;
    void connect() {
        click(form->btnConnect);
        QVERIFY(form->BComPort1.Connected());
    }
    std::vector<std::uint8_t> values() const { return valuesOn(line); }
    static std::vector<std::uint8_t> valuesOn(const generator::VirtualLine& l) {
        std::vector<std::uint8_t> v;
        for (const auto& b : l.bytes())
            v.push_back(b.value);
        return v;
    }
    std::vector<generator::Report> frames(std::size_t n = 1) { return framesOn(line, n); }
    // Waits for n frames to arrive, plus a margin for anything that should not come. The event
    // loop runs freely meanwhile (QTest::qWaitFor sleeps in steps, which would delay Timer1).
    static std::vector<generator::Report> framesOn(const generator::VirtualLine& l, std::size_t n) {
        waitFor([&] { return l.reports().size() >= n; }, 3000);
        waitFor([] { return false; }, 50);
        return l.reports();
    }
    template <typename Pred> static bool waitFor(Pred done, int ms) {
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer poll;
        poll.setTimerType(Qt::PreciseTimer);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done() || clock.elapsed() >= ms)
                loop.quit();
        });
        poll.start(1);
        if (!done())
            loop.exec();
        return done();
    }

    // After a fault the panel carries on: Connect to a good line and START put one whole frame
    // with the panel's state on it, and nothing more is reported.
    void stillUsable(generator::VirtualLine& good) {
        const qsizetype errorsBefore = errors.size();
        if (form->BComPort1.Connected())
            click(form->btnDisconnect);
        QVERIFY(!form->BComPort1.Connected());
        good.clear();
        form->cbPort->setEditText(QString::fromStdString(good.path()));
        click(form->btnConnect);
        QVERIFY(form->BComPort1.Connected());
        writes.clear();
        click(form->btnStart);
        const auto got = framesOn(good, 1);
        QCOMPARE(got.size(), std::size_t(1));
        QVERIFY2(got[0].intact(), generator::describe(got[0]).c_str());
        QVERIFY(pausedAtWrites(writes, 1));
        QCOMPARE(asBytes(valuesOn(good)),
                 frameBytes(1, quint8(form->rgWave->ItemIndex()), form->Freq));
        QCOMPARE(errors.size(), errorsBefore);
    }
};
