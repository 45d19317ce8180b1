// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual generator: a pseudo-terminal that stands in for the DDS generator's serial line and
// prints, in words, every command frame the panel writes to it.
#include "tools/VirtualLine.h"

#include <csignal>
#include <cstdio>
#include <system_error>
#include <thread>

namespace {

// Shows frames as they arrive until SIGINT or SIGTERM sets this flag. The line's reader thread
// decodes bytes and hands each report to the print callback, while the main thread only waits for
// the flag and then finishes the line.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag, since printing or joining a thread is not allowed inside a signal handler.
void onSignal(int) {
    g_stop = 1;
}

std::string hexBytes(const std::vector<std::uint8_t>& data) {
    std::string s;
    char hex[4];
    for (std::uint8_t b : data) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        if (!s.empty())
            s += ' ';
        s += hex;
    }
    return s;
}

} // namespace

int main() {
    const vgen::Clock::time_point started = vgen::Clock::now();
    auto print = [started](const vgen::Report& r) {
        const double at = std::chrono::duration<double>(r.at - started).count();
        std::string line = vgen::describe(r);
        // A frame that stopped right after its lead byte has no data, so it gets no hex tail.
        if (r.kind != vgen::Report::Kind::StrayByte && !r.data.empty()) {
            char tail[96];
            std::snprintf(tail, sizeof tail, "  [%02X | %s, pause %.1f ms]", kestrune::kLeadByte,
                          hexBytes(r.data).c_str(),
                          std::chrono::duration<double, std::milli>(r.pause).count());
            line += tail;
        }
        std::printf("%9.3f s  %s\n", at, line.c_str());
        // Piped output is block-buffered, so without the flush reports would show up late.
        std::fflush(stdout);
    };

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        vgen::VirtualLine line(print);
        std::printf("Virtual DDS generator on %s\n"
                    "Type %s into the panel's port box and press Connect. Ctrl+C ends.\n",
                    line.path().c_str(), line.path().c_str());
        std::fflush(stdout);
        while (!g_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Joins the reader first, then passes a frame still unfinished to print from this thread.
        // The destructor alone would drop that last report.
        line.finish();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "generator: cannot open a pseudo-terminal: %s\n", e.what());
        return 1;
    }
    return 0;
}
