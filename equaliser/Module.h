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
    // design, then restarts any band whose history ran out of range, or, at a
    // silent input sample, faded far below the rest bound. True when a band's
    // history changed: a new type or a restart clears it.
    bool poll(std::ptrdiff_t position, bool silentInput) noexcept;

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
    bool createBands() noexcept;
    void deleteBands() noexcept;
};
