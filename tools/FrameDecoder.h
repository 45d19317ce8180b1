// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Frame.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vgen {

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
    Clock::duration pause{};        // lead byte to first data byte
    Clock::time_point at{};         // when the report's last byte came
    std::vector<std::string> problems;

    bool ok() const { return kind == Kind::Frame && problems.empty(); }
};

// The far end of the panel's line, fed byte by byte with the time each arrived.
class FrameDecoder {
public:
    static constexpr Clock::duration kMinPause = std::chrono::milliseconds(kestrune::kFramePauseMs);
    // Arrival times are taken when the reader wakes up, after the kernel has moved the byte across
    // the pseudo-terminal (in a worker of its own), which can be a few milliseconds late for the
    // lead byte; a pause is short only when it falls below the minimum by more than that.
    static constexpr Clock::duration kArrivalJitter = std::chrono::milliseconds(5);
    // The six data bytes are written back to back; a longer silence in their middle ends the frame.
    static constexpr Clock::duration kMaxGap = std::chrono::milliseconds(100);
    // A lead byte with nothing after it for this long was not the start of a frame after all.
    static constexpr Clock::duration kMaxPause = std::chrono::milliseconds(1500);

    // `arrivalSlack`: how far a measured pause may fall short of kMinPause before it counts as
    // short.
    explicit FrameDecoder(Clock::duration arrivalSlack = kArrivalJitter)
        : m_arrivalSlack(arrivalSlack) {}
    Clock::duration arrivalSlack() const { return m_arrivalSlack; }

    // Returns the reports this byte completes (none, one, or two when it also ends a stale frame).
    std::vector<Report> feed(std::uint8_t byte, Clock::time_point t);
    // Call while the line is quiet: reports a frame left unfinished for too long by now.
    std::optional<Report> idle(Clock::time_point now);
    // End of the stream: reports a frame still unfinished.
    std::optional<Report> finish();

    bool inFrame() const { return m_count >= 0; }

private:
    std::optional<Report> expire(Clock::time_point now);
    Report incomplete() const;
    Report decode() const;

    Clock::duration m_arrivalSlack;
    int m_count = -1; // data bytes so far; -1 while waiting for a lead byte
    kestrune::FrameData m_data{};
    Clock::time_point m_lead{};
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

} // namespace vgen
