// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator/FrameDecoder.h"

#include <algorithm>
#include <cstdio>

namespace generator {

namespace {

// Turns a stream of timed bytes into reports, and reports into text. One number holds the state:
// m_count is -1 between frames, 0 after the lead byte, then the number of data bytes stored in
// m_data. feed() first lets expire() end a frame gone quiet, then places the byte, and the last
// data byte leads to decode(). expire() and finish() build their reports with incomplete(). Both
// builders are const, so their callers reset m_count afterwards. Times must not run backwards from
// call to call, since ages are plain differences.
std::string hex(std::uint8_t b) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02X", b);
    return buf;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

std::string msText(Clock::duration d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", ms(d));
    return buf;
}

} // namespace

const char* waveName(std::uint8_t wave) {
    return wave < kestrune::kWaveCount ? kestrune::kWaveNames[wave] : nullptr;
}

// The frequency comes low byte first: E8 03 00 00 gives 232 + 3 * 256 = 1000. Each byte is widened
// before its shift, because a promoted int would have its sign bit hit by the shift of 24.
FrameFields frameFields(const kestrune::FrameData& data) {
    return {data[0], data[1],
            static_cast<std::uint32_t>(data[2]) | static_cast<std::uint32_t>(data[3]) << 8 |
                static_cast<std::uint32_t>(data[4]) << 16 |
                static_cast<std::uint32_t>(data[5]) << 24};
}

std::vector<Report> FrameDecoder::feed(std::uint8_t byte, Clock::time_point t,
                                       Clock::time_point since) {
    std::vector<Report> out;
    // Expiry comes before the byte is placed, so a late byte is judged as the start of something
    // new: a late lead byte opens a frame, another value adds a StrayByte report after the
    // Incomplete one.
    if (auto stale = expire(t))
        out.push_back(*stale);

    if (m_count < 0) {
        // The lead value counts only between frames. Inside one, an equal byte is stored as data.
        if (byte == kestrune::kLeadByte) {
            m_count = 0;
            m_lead = t;
            m_leadWait = std::max(t - since, Clock::duration::zero());
        } else {
            Report r;
            r.kind = Report::Kind::StrayByte;
            r.data = {byte};
            r.at = t;
            r.problems.push_back("byte " + hex(byte) + " where the lead byte " +
                                 hex(kestrune::kLeadByte) + " belongs");
            out.push_back(r);
        }
        return out;
    }

    if (m_count == 0)
        m_first = t;
    m_data[m_count++] = byte;
    m_last = t;
    if (m_count == static_cast<int>(m_data.size())) {
        out.push_back(decode());
        m_count = -1;
    }
    return out;
}

std::optional<Report> FrameDecoder::idle(Clock::time_point now) {
    return expire(now);
}

std::optional<Report> FrameDecoder::finish() {
    if (m_count < 0)
        return std::nullopt;
    Report r = incomplete();
    m_count = -1;
    return r;
}

std::optional<Report> FrameDecoder::expire(Clock::time_point now) {
    // A byte exactly at the limit still belongs to the frame: with a gap of 100 ms, one 100 ms
    // after the last is taken. Between frames neither condition holds.
    const bool stale = (m_count == 0 && now - m_lead > m_patience.pause) ||
                       (m_count > 0 && now - m_last > m_patience.gap);
    if (!stale)
        return std::nullopt;
    Report r = incomplete();
    m_count = -1;
    return r;
}

Report FrameDecoder::incomplete() const {
    Report r;
    r.kind = Report::Kind::Incomplete;
    r.data.assign(m_data.begin(), m_data.begin() + m_count);
    r.at = m_count > 0 ? m_last : m_lead;
    // Without a data byte m_first still holds an earlier frame's time, so the pause stays zero.
    if (m_count > 0) {
        r.pause = m_first - m_lead;
        r.leadWait = m_leadWait;
    }
    r.problems.push_back("incomplete frame: " + std::to_string(m_count) + " of " +
                         std::to_string(m_data.size()) + " data bytes");
    return r;
}

Report FrameDecoder::decode() const {
    Report r;
    const FrameFields fields = frameFields(m_data);
    r.start = fields.start;
    r.wave = fields.wave;
    r.freq = fields.freq;
    r.data.assign(m_data.begin(), m_data.end());
    r.pause = m_first - m_lead;
    r.leadWait = m_leadWait;
    r.at = m_last;
    using namespace kestrune;
    // A pause 30 ms under the minimum passes if the lead byte may have waited 25 ms: -30 + 25 is
    // not below -5. A wait of 60 ms counts as 45.
    r.shortPause = r.pause + std::min(r.leadWait, kMaxLeadWait) < kMinPause - kArrivalJitter;
    // A short pause must add exactly one problem, because Report::intact() allows for one.
    if (r.shortPause) {
        std::string what = "pause " + msText(r.pause);
        if (r.leadWait > Clock::duration::zero())
            what += " (lead byte read up to " + msText(r.leadWait) + " late)";
        r.problems.push_back(what + ", needs at least " + std::to_string(kFramePauseMs) + " ms");
    }
    if (r.start != kStopped && r.start != kRunning)
        r.problems.push_back("run flag " + hex(r.start) + " is neither " +
                             std::to_string(kStopped) + " nor " + std::to_string(kRunning));
    if (r.wave >= kWaveCount)
        r.problems.push_back("waveform " + std::to_string(r.wave) + " beyond " +
                             std::to_string(kWaveCount - 1));
    if (r.freq < kMinFreq || r.freq > kMaxFreq)
        r.problems.push_back("frequency " + std::to_string(r.freq) + " Hz outside " +
                             std::to_string(kMinFreq) + ".." + std::to_string(kMaxFreq));
    return r;
}

std::string describe(const Report& r) {
    std::string s;
    if (r.kind == Report::Kind::Frame) {
        s = r.start == kestrune::kStopped ? "stopped" : "running";
        const char* name = waveName(r.wave);
        s += ", ";
        s += name ? name : "waveform " + std::to_string(r.wave);
        s += ", " + std::to_string(r.freq) + " Hz";
    }
    if (!r.problems.empty()) {
        std::string what;
        for (const std::string& p : r.problems) {
            if (!what.empty())
                what += "; ";
            what += p;
        }
        // s is still empty for a stray byte or an incomplete frame, which have no fields to show.
        s = s.empty() ? "MALFORMED: " + what : "MALFORMED (" + what + "): " + s;
    }
    return s;
}

} // namespace generator
