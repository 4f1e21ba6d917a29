// The equaliser module: 22 pins, five bands in series.
#pragma once

#include "BandFilter.h"
#include "BandHistories.h"
#include "PollSchedule.h"
#include "ModuleBase.h"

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

class Module : public ModuleBase {
public:
    Module(HostCallback callback, int32_t hostValue) noexcept;
    ~Module() override;

    void pinStatusChanged(Pin *pin) override;
    void initialise() override;
    bool describePin(int32_t index, PinDescriptor *descriptor) override;

    // The process function: filters [startOffset, startOffset + sampleCount)
    // with the processor's fastest cascade.
    void processBlock(int32_t startOffset, int32_t sampleCount);

    // Designs the bands whose controls at `position` differ from their last
    // design, then restarts any band whose history rang beyond its bound, or,
    // at a silent input sample, faded far below the rest bound. True when a
    // band's history changed: a new type or a restart clears it. Every band's
    // input peak changes: the poll decays it.
    bool poll(std::ptrdiff_t position, bool silentInput) noexcept;

    // The first half of a poll: only the designs, for a caller that checks
    // each band's health itself, at that band's own sample.
    BandChanges redesign(std::ptrdiff_t position) noexcept;
    // Whether redesign(position) would design a band.
    bool controlsMovedAt(std::ptrdiff_t position) const noexcept;

    // Band k's section, to read its coefficients and history; valid after initialise.
    const BandFilter &band(int32_t k) const noexcept { return *bands[k]; }

    float *inputBuffer = nullptr;
    BandPins bandPins[bandCount] = {};
    float *outputBuffer = nullptr;
    BandFilter *bands[bandCount] = {};
    float rateAtInitialise = 0.0f;
    // 2π over rateAtInitialise: the scale of this instance's band designs.
    double radiansPerHertz = 0.0;
    float lastFreq[bandCount] = {};
    float lastGain[bandCount] = {};
    float lastBw[bandCount] = {};
    int16_t lastType[bandCount] = {};
    int32_t pollCounter = pollInterval;

private:
    // Whether a polled band's controls at `position` differ from its last design.
    bool controlsMoved(int32_t band, std::ptrdiff_t position) const noexcept;
    bool createBands() noexcept;
    void deleteBands() noexcept;
};

// Written as "differs" so that a NaN always counts as a move; without
// short-circuits, since it nearly always finds nothing.
inline bool Module::controlsMoved(int32_t band, std::ptrdiff_t position) const noexcept {
    const BandPins &controls = bandPins[band];
    return (controls.freqBuffer[position] != lastFreq[band]) | (controls.gainBuffer[position] != lastGain[band]) |
           (controls.bwBuffer[position] != lastBw[band]) | (controls.type != lastType[band]);
}

// Inline, with the poll that follows from it: a kernel that keeps the bands in
// vector registers loses them to any call, and most polls find nothing moved.
inline bool Module::controlsMovedAt(std::ptrdiff_t position) const noexcept {
    bool moved = false;
    for (int32_t k = 0; k < bandCount; ++k) {
        if (bandPins[k].polled()) moved |= controlsMoved(k, position);
    }
    return moved;
}

inline BandChanges PollSchedule::redesignIfMoved() noexcept {
    if (module.controlsMovedAt(position)) return redesign();
    passPoll();
    return {0, 0};
}
