// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "panel/Frame.h"

#include <QObject>

namespace kestrune {

// Until a range is chosen the knob works as in "1kHz".
inline constexpr int kStartRange = 1;

// What the generator is told, as one value: the run flag, the waveform and the frequency a frame
// carries, and the range the panel's knob works in (which no frame carries).
struct GeneratorSetting {
    quint8 FStart = kStopped;
    int wave = 0; // the place in kWaveNames
    quint32 Freq = 1000;
    int range = kStartRange; // the place in kRanges

    bool running() const { return FStart == kRunning; }
    FrameData frame() const { return frameData(FStart, wave, Freq); }
    // Every part within what the panel and the frame allow.
    bool valid() const;

    friend bool operator==(const GeneratorSetting&, const GeneratorSetting&) = default;
};

// The one home of the generator's state. The window, the frame writer, the command line and the
// sweep all read and change it here; whoever shows it follows changed().
class GeneratorState : public QObject {
    Q_OBJECT
public:
    explicit GeneratorState(QObject* parent = nullptr);

    const GeneratorSetting& value() const { return m_value; }
    FrameData frame() const { return m_value.frame(); }

    // Take the new value when it is valid; emit changed() when it differs. A value with a part
    // out of range changes nothing and returns false.
    bool set(const GeneratorSetting& value);
    bool setRunning(bool running);
    bool setWave(int wave);
    bool setFrequency(quint32 hz);
    bool setRange(int range);

signals:
    void changed(const kestrune::GeneratorSetting& now, const kestrune::GeneratorSetting& before);

private:
    GeneratorSetting m_value;
};

} // namespace kestrune
