// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual generator's frame decoder on arbitrary byte streams with arbitrary timing: each
// input is a series of (byte, milliseconds since the previous byte) pairs; the gap also sets how
// long the byte may have waited to be read (0 to 60 ms). Whatever arrives, the
// decoder must not crash, and a frame it calls well-formed must really be one.
#include "generator/FrameDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

void check(const generator::Report& r) {
    if (generator::describe(r).empty())
        std::abort();
    if (!r.ok())
        return;
    using D = generator::FrameDecoder;
    // A pause passes only when the lead byte's wait, as far as it is allowed, makes up for it,
    // and never under the plainly short.
    if (r.data.size() != 6 || r.pause < D::kPlainlyShort ||
        r.pause + std::min(r.leadWait, D::kMaxLeadWait) < D::kMinPause - D::kArrivalJitter ||
        r.wave >= kestrune::kWaveCount || r.freq < kestrune::kMinFreq ||
        r.freq > kestrune::kMaxFreq)
        std::abort();
    const std::uint32_t le =
        r.data[2] | r.data[3] << 8 | r.data[4] << 16 | static_cast<std::uint32_t>(r.data[5]) << 24;
    if (r.start != r.data[0] || r.wave != r.data[1] || r.freq != le)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    generator::FrameDecoder decoder;
    auto t = generator::Clock::time_point{} + 1h;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        // Gaps from 0 to about 2 s: short ones, every millisecond around the shortest pause that
        // passes, and long ones past the time a lead byte waits for its data.
        const std::uint8_t g = data[i + 1];
        t += g < 96    ? std::chrono::milliseconds(g)
             : g < 160 ? std::chrono::milliseconds(180 + (g - 96))
                       : std::chrono::milliseconds(250 + (g - 160) * 20);
        if (g % 7 == 0)
            if (auto r = decoder.idle(t))
                check(*r);
        const auto wait = std::chrono::milliseconds(g * 37 % 61);
        for (const auto& r : decoder.feed(data[i], t, t - wait))
            check(r);
    }
    if (auto r = decoder.finish())
        check(*r);
    return 0;
}
