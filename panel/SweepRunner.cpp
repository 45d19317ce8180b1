// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/SweepRunner.h"

namespace kestrune {

namespace {

// A timer wakes up to a millisecond or so late; the last stretch before a point is waited out
// here, so its lead byte leaves on time.
constexpr auto kSpinBefore = std::chrono::milliseconds(2);

} // namespace

SweepRunner::SweepRunner(const SweepPlan& plan, std::chrono::microseconds dwell, Send send,
                         Ready ready, QObject* parent)
    : QObject(parent), m_pass(plan.pass()), m_upDown(plan.upDown), m_total(plan.total()),
      m_dwell(dwell), m_send(std::move(send)), m_ready(std::move(ready)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SweepRunner::due);
}

void SweepRunner::start() {
    if (m_phase != Phase::Idle || m_pass.empty())
        return;
    m_phase = Phase::Running;
    m_startedAt = Clock::now();
    due();
}

void SweepRunner::pause() {
    if (m_phase != Phase::Running)
        return;
    m_timer.stop();
    m_pausedAt = Clock::now();
    m_phase = Phase::Paused;
}

void SweepRunner::resume() {
    if (m_phase != Phase::Paused)
        return;
    m_pausedFor += Clock::now() - m_pausedAt;
    m_phase = Phase::Running;
    arm();
}

void SweepRunner::stop() {
    end({});
}

void SweepRunner::fail(const QString& message) {
    end(message);
}

void SweepRunner::end(const QString& message) {
    if (m_phase == Phase::Done || m_phase == Phase::Idle) {
        m_phase = Phase::Done;
        return;
    }
    m_timer.stop();
    m_phase = Phase::Done;
    emit finished(message);
}

void SweepRunner::arm() {
    const auto left = dueAt(m_sent) - Clock::now() - kSpinBefore;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left);
    m_timer.start(std::max(ms, std::chrono::milliseconds(0)));
}

void SweepRunner::due() {
    if (m_phase != Phase::Running)
        return;
    const Clock::time_point at = dueAt(m_sent);
    if (Clock::now() + kSpinBefore < at) {
        arm(); // woken early
        return;
    }
    // A frame still under way (a late pause on a busy machine): look again in a moment.
    if (!m_ready()) {
        m_timer.start(std::chrono::milliseconds(1));
        return;
    }
    while (Clock::now() < at) {
    }
    m_current = SweepPlan::point(m_pass, m_upDown, m_sent);
    const qint64 index = m_sent++;
    m_send(m_current);
    if (m_phase != Phase::Running)
        return; // the send failed or stopped the sweep
    emit pointSent(index, m_current);
    if (m_total > 0 && m_sent >= m_total) {
        end({});
        return;
    }
    if (m_phase == Phase::Running)
        arm();
}

} // namespace kestrune
