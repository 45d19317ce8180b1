// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/GeneratorState.h"

#include <utility>

namespace kestrune {

// Replaces the generator's setting as one value: each single-part setter copies the current
// setting, alters its part and goes through set(), so the range check and the changed() signal
// have one home.
bool GeneratorSetting::valid() const {
    return (FStart == kStopped || FStart == kRunning) && wave >= 0 && wave < kWaveCount &&
           Freq >= kMinFreq && Freq <= kMaxFreq && range >= 0 && range < kRangeCount;
}

GeneratorState::GeneratorState(QObject* parent) : QObject(parent) {}

bool GeneratorState::set(const GeneratorSetting& value) {
    if (!value.valid())
        return false;
    if (value == m_value)
        return true;
    // Stored before the signal goes out, so a slot that reads value() or frame() already gets the
    // new setting.
    const GeneratorSetting before = std::exchange(m_value, value);
    emit changed(m_value, before);
    return true;
}

bool GeneratorState::setRunning(bool running) {
    GeneratorSetting v = m_value;
    v.FStart = running ? kRunning : kStopped;
    return set(v);
}

bool GeneratorState::setWave(int wave) {
    GeneratorSetting v = m_value;
    v.wave = wave;
    return set(v);
}

bool GeneratorState::setFrequency(quint32 hz) {
    GeneratorSetting v = m_value;
    v.Freq = hz;
    return set(v);
}

bool GeneratorState::setRange(int range) {
    GeneratorSetting v = m_value;
    v.range = range;
    return set(v);
}

} // namespace kestrune
