// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual generator: a pseudo-terminal that stands in for the DDS generator's serial line and
// prints, in words, every command frame the panel writes to it.
#include "generator/VirtualLine.h"
#include "platform/Text.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

constexpr const char* kProgram = "dds-virtual-generator";

volatile std::sig_atomic_t g_stop = 0;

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
    std::fprintf(to,
                 "Usage: %s [--help | --version]\n"
                 "Opens a pseudo-terminal, prints its path and stands in for the DDS generator on\n"
                 "it: each command frame written to it is printed in words with its bytes and the\n"
                 "pause after its lead byte, anything malformed as MALFORMED with the reason.\n"
                 "A pause is short under %.0f ms, less the time the lead byte may have waited to\n"
                 "be read (at most %.0f ms: under %.0f ms it is short whatever). Ctrl+C ends.\n",
                 kProgram, ms(D::kMinPause - D::kArrivalJitter), ms(D::kMaxLeadWait),
                 ms(D::kPlainlyShort));
}

} // namespace

int main(int argc, char** argv) {
    // Nothing to configure: the only arguments are the two every program answers.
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

    const generator::Clock::time_point started = generator::Clock::now();
    auto print = [started](const generator::Report& r) {
        const double at = std::chrono::duration<double>(r.at - started).count();
        std::string line = generator::describe(r);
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
        line.finish();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "%s: cannot open a pseudo-terminal: %s\n", kProgram, e.what());
        return 1;
    }
    return 0;
}
