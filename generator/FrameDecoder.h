// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Frame.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace generator {

using Clock = std::chrono::steady_clock;

// What the generator makes of the line: a frame (well-formed or not), a stray byte where a lead
// byte belonged, or a frame that stopped short.
struct Report {
    enum class Kind { Frame, StrayByte, Incomplete };
    Kind kind = Kind::Frame;
    std::uint8_t start = 0;
    std::uint8_t wave = 0;
    std::uint32_t freq = 0;
    std::vector<std::uint8_t> data; // the data bytes that came (StrayByte: the byte)
    Clock::duration pause{};        // lead byte to first data byte, as read
    // How long the lead byte may have waited on the line before the reader took it: the pause
    // between arrivals may have been this much longer than the one measured.
    Clock::duration leadWait{};
    Clock::time_point at{}; // when the report's last byte came
    bool shortPause = false;
    std::vector<std::string> problems;

    bool ok() const { return kind == Kind::Frame && problems.empty(); }
    // A whole frame with every field in range, however short its pause looked: what a test on a
    // loaded machine asks of the far end, which reads late whenever the machine is busy.
    bool intact() const { return kind == Kind::Frame && problems.size() == (shortPause ? 1u : 0u); }
};

// The far end of the panel's line, fed byte by byte with the time each arrived.
class FrameDecoder {
public:
    static constexpr Clock::duration kMinPause = std::chrono::milliseconds(kestrune::kFramePauseMs);
    // The kernel moves a byte across the pseudo-terminal in a worker of its own, which the reader
    // cannot see: a pause is short only when it falls below the minimum by more than this.
    static constexpr Clock::duration kArrivalJitter = std::chrono::milliseconds(5);
    // The reader itself can take a lead byte late (a busy machine runs it late): as much of a
    // short pause as the lead byte's wait explains is forgiven, but never more than this, so a
    // pause under kPlainlyShort is short whatever the reader's delay.
    static constexpr Clock::duration kMaxLeadWait = std::chrono::milliseconds(45);
    static constexpr Clock::duration kPlainlyShort = kMinPause - kArrivalJitter - kMaxLeadWait;
    // The six data bytes are written back to back; a longer silence in their middle ends the frame.
    static constexpr Clock::duration kMaxGap = std::chrono::milliseconds(100);
    // A lead byte with nothing after it for this long was not the start of a frame after all.
    static constexpr Clock::duration kMaxPause = std::chrono::milliseconds(1500);

    // How long the decoder waits before it calls a frame incomplete: among the data bytes, and
    // after the lead byte.
    struct Patience {
        Clock::duration gap;
        Clock::duration pause;
    };
    static constexpr Patience kPatience{kMaxGap, kMaxPause};
    // A test's far end on a loaded machine, where the writer can be held up between two bytes,
    // waits longer and judges only what arrives and in what order.
    explicit FrameDecoder(Patience patience = kPatience) : m_patience(patience) {}
    Patience patience() const { return m_patience; }

    // Returns the reports this byte completes (none, one, or two when it also ends a stale frame).
    // `t` is when the byte was read, `since` the earliest it can have arrived (when the reader
    // last found the line empty); without it the byte counts as read the moment it came.
    std::vector<Report> feed(std::uint8_t byte, Clock::time_point t, Clock::time_point since);
    std::vector<Report> feed(std::uint8_t byte, Clock::time_point t) { return feed(byte, t, t); }
    // Call while the line is quiet: reports a frame left unfinished for too long by now.
    std::optional<Report> idle(Clock::time_point now);
    // End of the stream: reports a frame still unfinished.
    std::optional<Report> finish();

    bool inFrame() const { return m_count >= 0; }

private:
    std::optional<Report> expire(Clock::time_point now);
    Report incomplete() const;
    Report decode() const;

    Patience m_patience;
    int m_count = -1; // data bytes so far; -1 while waiting for a lead byte
    kestrune::FrameData m_data{};
    Clock::time_point m_lead{};
    Clock::duration m_leadWait{};
    Clock::time_point m_first{};
    Clock::time_point m_last{};
};

// The inverse of kestrune::frameData.
struct FrameFields {
    std::uint8_t start;
    std::uint8_t wave;
    std::uint32_t freq;
};
FrameFields frameFields(const kestrune::FrameData& data);

const char* waveName(std::uint8_t wave); // "SIN" ... "USER5", nullptr past the last

// One line in words: "running, SQR, 1000 Hz", with what is wrong after it.
std::string describe(const Report& r);

} // namespace generator
