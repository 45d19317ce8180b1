/*
 * Packs a run flag, a waveform number and a frequency into the six data bytes of a command frame.
 */
#include "Frame.h"

namespace kestrune {

FrameData frameData(quint8 FStart, int waveIndex, quint32 Freq) {
    return {FStart,
            static_cast<quint8>(waveIndex & 0xFF),
            static_cast<quint8>(Freq & 0xFF),
            static_cast<quint8>((Freq >> 8) & 0xFF),
            static_cast<quint8>((Freq >> 16) & 0xFF),
            static_cast<quint8>(Freq >> 24)};
}

} // namespace kestrune
