// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "generator/FrameDecoder.h"
#include "generator/PseudoTerminal.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace generator {

// A serial line that ends in the virtual generator: a pseudo-terminal whose near end (path()) the
// panel opens like any port, while a reader thread takes every byte off the far end with the time
// it arrived and runs it through a FrameDecoder.
class VirtualLine {
public:
    struct Byte {
        std::uint8_t value;
        Clock::time_point at;    // when the reader took it
        Clock::time_point since; // the earliest it can have arrived
    };
    // Called on the reader thread for each report as it is made.
    using ReportHandler = std::function<void(const Report&)>;

    // What the line keeps of what arrived, besides handing each report on: everything (the
    // tests' far end), or nothing, so that a line fed without end stays the same size.
    enum class History { Kept, None };

    // Throws std::system_error when no pseudo-terminal can be had. `patience` as for
    // FrameDecoder.
    explicit VirtualLine(ReportHandler onReport = {}, History history = History::Kept,
                         FrameDecoder::Patience patience = FrameDecoder::kPatience);
    ~VirtualLine();
    VirtualLine(const VirtualLine&) = delete;
    VirtualLine& operator=(const VirtualLine&) = delete;

    const std::string& path() const { return m_pty.path(); }
    // The line settings its opener set.
    LineSettings settings() const { return m_pty.settings(); }

    // What arrived and what was made of it (empty with History::None).
    std::vector<Byte> bytes() const;
    std::vector<Report> reports() const;
    // Forgets what has arrived so far (the decoder's state included).
    void clear();

    // Stops or resumes taking bytes off the line; while stopped, the line fills up. Stopping
    // waits for a read under way, so nothing is taken off the line once it returns.
    void setReading(bool on);
    // Stops reading (as above) and writes `filler` into the near end until the line takes no more,
    // so that the next writer there blocks; returns how many bytes that took.
    std::size_t jam(std::uint8_t filler);
    // Closes the far end: writes at the near end fail from now on.
    void hangUp();
    // Sends bytes back to the opener of the near end, the way a generator that talked would.
    std::size_t reply(const std::vector<std::uint8_t>& data);

    // Stops reading for good and reports a frame left unfinished (end of the stream).
    void finish();

private:
    void run();
    void stopReader();

    PseudoTerminal m_pty;
    ReportHandler m_onReport;
    History m_history;
    mutable std::mutex m_mutex;
    FrameDecoder m_decoder;
    std::vector<Byte> m_bytes;
    std::vector<Report> m_reports;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_reading{true};
    // Held by the reader from its look at m_reading to the end of its read.
    std::mutex m_readGate;
    std::thread m_reader;
};

} // namespace generator
