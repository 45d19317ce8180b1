// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual generator: a pseudo-terminal that stands in for the DDS generator's serial line and
// prints, in words, every command frame the panel writes to it.
#include "generator/VirtualLine.h"
#include "platform/Text.h"
#ifdef DDSGEN_HAVE_EMULATOR
#include "generator/EmulatedLine.h"
#endif

#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

// Picks one of two long-running modes from the arguments and ends it when a signal sets g_stop. In
// the plain mode a VirtualLine decodes on its own reader thread and calls the print lambda, while
// main() sleeps and finally calls finish(). In the firmware mode runFirmware() polls an
// EmulatedLine itself and prints when the description changes. The exit code is 0 after a normal
// stop, 1 when the line or emulator fails or is not built in, and 2 for unexpected arguments.
constexpr const char* kProgram = "dds-virtual-generator";

volatile std::sig_atomic_t g_stop = 0;

// The handler only stores a flag, as little else is allowed in one. The loops see it after their
// current sleep, so the line objects are still destroyed in the normal way.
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

double ms(generator::Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void usage(std::FILE* to) {
    using D = generator::FrameDecoder;
    // The three figures come from the decoder's constants, so the help follows them when they
    // change. The arguments must keep the order of the conversions.
    std::fprintf(to,
                 "Usage: %s [--firmware FILE.elf | --help | --version]\n"
                 "Opens a pseudo-terminal, prints its path and stands in for the DDS generator on\n"
                 "it: each command frame written to it is printed in words with its bytes and the\n"
                 "pause after its lead byte, anything malformed as MALFORMED with the reason.\n"
                 "A pause is short under %.0f ms, less the time the lead byte may have waited to\n"
                 "be read (at most %.0f ms: under %.0f ms it is short whatever). Ctrl+C ends.\n"
                 "With --firmware, the generator's own firmware runs on the line instead, in an\n"
                 "emulated ATmega8 at 16 MHz, and each change of what it plays is printed.\n",
                 kProgram, ms(D::kMinPause - D::kArrivalJitter), ms(D::kMaxLeadWait),
                 ms(D::kPlainlyShort));
}

// Returns a temporary: c_str() on it holds only to the end of the printing statement.
std::string quoted(const char* text) {
    return platform::escaped(QByteArrayView(text)).toUtf8().toStdString();
}

// The emulated firmware on the line: what it plays, read off its sample loop, printed at each
// change with the emulated time.
int runFirmware(const char* elf) {
#ifdef DDSGEN_HAVE_EMULATOR
    try {
        generator::EmulatedLine line(elf);
        std::printf("Emulated DDS generator (%s) on %s\n"
                    "Type %s into the panel's port box and press Connect. Ctrl+C ends.\n",
                    quoted(elf).c_str(), line.path().c_str(), line.path().c_str());
        // Output to a pipe or file is buffered in full, so without the flush a program waiting for
        // the path would not see it yet.
        std::fflush(stdout);
        std::string last;
        while (!g_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::string failure = line.failure();
            if (!failure.empty()) {
                std::fprintf(stderr, "%s: %s: %s\n", kProgram, quoted(elf).c_str(),
                             failure.c_str());
                return 1;
            }
            // State and cycle count are read in one callback, so that the printed time goes with
            // the state it describes.
            const auto [now, at] = line.inspect([](const generator::FirmwareEmulator& e) {
                return std::pair(generator::nowPlaying(e), e.cycle());
            });
            // With nothing to describe, last keeps its text, so the same state coming back
            // afterwards is not printed again.
            if (!now)
                continue;
            const std::string text = generator::describe(*now);
            // The words are compared, not the state: a change that does not show in the text
            // prints nothing.
            if (text == last)
                continue;
            last = text;
            // Cycles over clock rate give emulated seconds, not wall time: at 16 MHz, 24,000,000
            // cycles print as 1.500 s.
            std::printf("%9.3f s  %s\n", double(at) / generator::FirmwareEmulator::kClock,
                        text.c_str());
            std::fflush(stdout);
        }
    } catch (const generator::EmulatorError& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram,
                     platform::escaped(QByteArrayView(e.what())).toUtf8().constData());
        return 1;
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "%s: cannot open a pseudo-terminal: %s\n", kProgram, e.what());
        return 1;
    }
    return 0;
#else
    std::fprintf(stderr,
                 "%s: %s: built without the AVR emulator (simavr), --firmware is not available\n",
                 kProgram, quoted(elf).c_str());
    return 1;
#endif
}

} // namespace

int main(int argc, char** argv) {
    // The option needs exactly one file after it. Alone, it falls through to the unexpected
    // argument message and exit code 2.
    if (argc == 3 && std::strcmp(argv[1], "--firmware") == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        return runFirmware(argv[2]);
    }
    // Nothing else to configure: the other arguments are the two every program answers.
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            usage(stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("%s %s\n", kProgram, DDSGEN_VERSION);
            return 0;
        }
        std::fprintf(stderr, "%s: unexpected argument: %s\n", kProgram,
                     platform::escaped(QByteArrayView(argv[1])).toUtf8().constData());
        usage(stderr);
        return 2;
    }

    // Taken before the line exists, on the same steady clock as the reports, so printed times
    // count up from zero.
    const generator::Clock::time_point started = generator::Clock::now();
    // Runs on the reader thread, and on the main thread only from finish(), which joins the reader
    // first, so two calls never overlap.
    auto print = [started](const generator::Report& r) {
        // This is the time of the report's last byte, not of printing: a frame that falls silent
        // at 2.000 s is reported about 100 ms later but still shows 2.000.
        const double at = std::chrono::duration<double>(r.at - started).count();
        std::string line = generator::describe(r);
        // A stray byte is already named in its problem text, and a lead byte with no data after it
        // has no measured pause to show.
        if (r.kind != generator::Report::Kind::StrayByte && !r.data.empty()) {
            char tail[128];
            std::snprintf(tail, sizeof tail,
                          "  [%02X | %s, pause %.1f ms, lead byte read up to %.1f ms late]",
                          kestrune::kLeadByte, hexBytes(r.data).c_str(), ms(r.pause),
                          ms(r.leadWait));
            line += tail;
        }
        std::printf("%9.3f s  %s\n", at, line.c_str());
        std::fflush(stdout);
    };

    // Installed before the line opens, so that a Ctrl+C from here on goes through the loop and
    // finish() instead of killing the process.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        // Only what is printed is kept: whatever arrives, for however long, takes no more memory.
        generator::VirtualLine line(print, generator::VirtualLine::History::None);
        using D = generator::FrameDecoder;
        std::printf("Virtual DDS generator on %s\n"
                    "Type %s into the panel's port box and press Connect. Ctrl+C ends.\n"
                    "A pause is short under %.0f ms, less the time the lead byte may have waited "
                    "to be read (at most %.0f ms).\n",
                    line.path().c_str(), line.path().c_str(), ms(D::kMinPause - D::kArrivalJitter),
                    ms(D::kMaxLeadWait));
        std::fflush(stdout);
        while (!g_stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The destructor would only stop the reader. This call also reports a frame cut off by the
        // stop, and must come while the line still exists.
        line.finish();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "%s: cannot open a pseudo-terminal: %s\n", kProgram, e.what());
        return 1;
    }
    return 0;
}
