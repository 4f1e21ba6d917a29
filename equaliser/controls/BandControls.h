// A band's controls as the host writes them, and the values it was last
// designed with: the one place that decides whether a band's controls moved,
// and designs it anew when they did.
#pragma once

#include "BandFilter.h"
#include "BandHistories.h"

#include <cstddef>
#include <cstdint>

// One band's pin variables, in pin order; the host writes them.
struct BandPins {
    float *freqBuffer;
    float *gainBuffer;
    float *bwBuffer;
    int16_t type;

    // A band whose control streams are not all bound keeps its last design.
    bool polled() const noexcept { return freqBuffer != nullptr && gainBuffer != nullptr && bwBuffer != nullptr; }
};

// What a poll's designs did to the bands, a bit per band.
struct BandChanges {
    uint32_t redesigned; // new coefficients
    uint32_t restarted;  // a new type cleared the history
};

// The control samples a band was last designed with, as they came in.
struct LastSeen {
    float frequency;
    float gain;
    float bandwidth;
    int16_t type;
};

class BandControls {
public:
    // Before the first poll: the scale of the designs (2π over the sample
    // rate). Every band's last-seen values lie outside every control's
    // ordinary range, so the first poll designs it.
    void start(double designRadiansPerHertz) noexcept;

    // Whether a poll at `position` would design a band.
    bool movedAt(std::ptrdiff_t position) const noexcept;
    // Designs every band whose controls at `position` differ from its last design.
    BandChanges redesign(BandFilter *const bands[], std::ptrdiff_t position) noexcept;

    LastSeen lastSeen(int32_t band) const noexcept {
        return {lastFreq[band], lastGain[band], lastBw[band], lastType[band]};
    }

    // Written by the host, where the pin table points it.
    BandPins pins[bandCount] = {};

private:
    // Whether a polled band's controls at `position` differ from its last design.
    bool moved(int32_t band, std::ptrdiff_t position) const noexcept;

    // By control rather than by band, which packs them into fewer cache
    // lines: with hundreds of instances every poll's lines come from memory.
    float lastFreq[bandCount] = {};
    float lastGain[bandCount] = {};
    float lastBw[bandCount] = {};
    int16_t lastType[bandCount] = {};
    double radiansPerHertz = 0.0;
};

// Written as "differs" so that a NaN always counts as a move; without
// short-circuits, since it nearly always finds nothing.
inline bool BandControls::moved(int32_t band, std::ptrdiff_t position) const noexcept {
    const BandPins &controls = pins[band];
    return (controls.freqBuffer[position] != lastFreq[band]) | (controls.gainBuffer[position] != lastGain[band]) |
           (controls.bwBuffer[position] != lastBw[band]) | (controls.type != lastType[band]);
}

inline bool BandControls::movedAt(std::ptrdiff_t position) const noexcept {
    bool any = false;
    for (int32_t k = 0; k < bandCount; ++k) {
        if (pins[k].polled()) any |= moved(k, position);
    }
    return any;
}
