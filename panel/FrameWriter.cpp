// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/FrameWriter.h"

namespace kestrune {

FrameWriter::FrameWriter(platform::TBComPort& port, Pause pause, State state)
    : m_port(port), m_pause(std::move(pause)), m_state(std::move(state)) {}

FrameWriter::FrameWriter(platform::TBComPort& port, Pause pause, const GeneratorState& state)
    : FrameWriter(port, std::move(pause), [&state] { return state.frame(); }) {}

void FrameWriter::request() {
    // One frame at a time on the line: the frame in flight reads the state after its pause, so a
    // request made meanwhile is carried by it.
    if (m_pending)
        return;
    const Clock::time_point started = Clock::now();
    writeByte(kLeadByte);
    m_leadWritten = Clock::now();
    m_leadStarted = started;
    m_pending = true;
    m_pause(kFramePauseMs);
}

void FrameWriter::pauseOver() {
    if (!m_pending)
        return;
    m_pending = false;
    const FrameData data = m_state();
    m_dataStarted = Clock::now();
    for (quint8 b : data)
        writeByte(b);
    if (m_onFrame)
        m_onFrame({m_leadStarted, lastPause(), data});
}

void FrameWriter::writeByte(quint8 b) {
    // A time-out counts as a failed write: a byte silently missing would shift the frame.
    if (m_port.Write(&b, 1) != 1)
        throw platform::EComPort(platform::comport::writeFailed, QStringLiteral("write timed out"));
}

} // namespace kestrune
