// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Frame.h"
#include "panel/FrameLog.h"
#include "panel/GeneratorState.h"
#include "platform/SerialPort.h"

#include <chrono>
#include <functional>

namespace kestrune {

// Puts command frames on a port, for the window and the command line alike: the lead byte, the
// pause, then the six data bytes of the state read when the pause is over, so a change made
// during the pause is in the frame.
class FrameWriter {
public:
    // Reads the state a frame carries.
    using State = std::function<FrameData()>;
    // Starts a pause of the given milliseconds; the caller calls pauseOver() when it has passed.
    using Pause = std::function<void(int ms)>;

    FrameWriter(platform::TBComPort& port, Pause pause, State state);
    // Frames that carry the generator's state as it is when their pause is over.
    FrameWriter(platform::TBComPort& port, Pause pause, const GeneratorState& state);

    // Writes the lead byte and starts the pause. A request while a frame waits for the end of
    // its pause is carried by that frame. Throws EComPort when the lead byte cannot be written.
    void request();
    // Writes the waiting frame's data bytes. A byte that fails abandons the rest of the frame
    // (EComPort); the next request sends a whole new one.
    void pauseOver();
    // Forgets a waiting frame: its port is gone.
    void drop() { m_pending = false; }
    // True from the lead byte until the data bytes are written or dropped.
    bool pending() const { return m_pending; }

    // The pause as the program made it, between its own write calls: from the return of the lead
    // byte's write to the start of the first data byte's write, for the last whole frame.
    using Clock = std::chrono::steady_clock;
    Clock::duration lastPause() const { return m_dataStarted - m_leadWritten; }

    // Told of each frame once its data bytes are written: the one place every frame sent (by
    // the window, a sweep or the command line) is logged from.
    void setOnFrame(std::function<void(const FrameRecord&)> onFrame) {
        m_onFrame = std::move(onFrame);
    }

private:
    void writeByte(quint8 b);

    platform::TBComPort& m_port;
    Pause m_pause;
    State m_state;
    std::function<void(const FrameRecord&)> m_onFrame;
    bool m_pending = false;
    Clock::time_point m_leadStarted{};
    Clock::time_point m_leadWritten{};
    Clock::time_point m_dataStarted{};
};

} // namespace kestrune
