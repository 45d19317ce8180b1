// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Sweep.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace kestrune {

// Runs a sweep plan on the program's clock: point n is sent at start + n x dwell (plus the time
// spent paused), so lateness never adds up from one point to the next. The runner only decides
// when; whoever owns the line sends. A point whose time has come while a frame is still under way
// waits for it, so a point never cuts into a frame.
class SweepRunner : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    // Starts one point's frame (run flag 1, that frequency). Must not throw: a line that fails is
    // reported to fail().
    using Send = std::function<void(quint32 hz)>;
    // True when no frame is under way.
    using Ready = std::function<bool()>;

    enum class Phase { Idle, Running, Paused, Done };

    SweepRunner(const SweepPlan& plan, std::chrono::microseconds dwell, Send send, Ready ready,
                QObject* parent = nullptr);

    // The first point goes out at once. Only from Idle.
    void start();
    // No further point until resume(); a frame under way is finished by its writer.
    void pause();
    // The point under way gets the rest of its dwell, then the sweep goes on.
    void resume();
    // Ends the sweep; finished() with an empty message.
    void stop();
    // The line failed: ends the sweep; finished() with that message.
    void fail(const QString& message);

    Phase phase() const { return m_phase; }
    // Points sent so far, and how many there are (0: endless).
    qint64 sent() const { return m_sent; }
    qint64 total() const { return m_total; }
    // The last point sent (0 before the first).
    quint32 current() const { return m_current; }
    // When the first point was due (its lead byte follows at once).
    Clock::time_point startedAt() const { return m_startedAt; }
    std::chrono::microseconds dwell() const { return m_dwell; }

signals:
    void pointSent(qint64 index, quint32 hz);
    // The last point is sent, or the sweep was stopped or failed (message not empty).
    void finished(const QString& message);

private:
    void arm();
    void due();
    Clock::time_point dueAt(qint64 n) const { return m_startedAt + m_pausedFor + n * m_dwell; }
    void end(const QString& message);

    std::vector<quint32> m_pass;
    bool m_upDown;
    qint64 m_total;
    std::chrono::microseconds m_dwell;
    Send m_send;
    Ready m_ready;
    QTimer m_timer;
    Phase m_phase = Phase::Idle;
    qint64 m_sent = 0;
    quint32 m_current = 0;
    Clock::time_point m_startedAt{};
    Clock::time_point m_pausedAt{};
    Clock::duration m_pausedFor{};
};

} // namespace kestrune
