// The equaliser module: 22 pins, five bands in series.
#pragma once

#include "BandFilter.h"
#include "SEModule_base.h"

#include <cstddef>
#include <cstdint>

// 1e-21, added to the band histories while the input is silent but not skipped.
extern double antiDenormalOffset;

constexpr int32_t bandCount = 5;
constexpr int32_t pollInterval = 32; // processed samples between control polls

// One band's pin variables, in pin order; the host writes them.
struct BandPins {
    float *freqBuffer;
    float *gainBuffer;
    float *bwBuffer;
    int16_t type;
};

class Module : public SEModule_base {
public:
    Module(HostCallback callback, int32_t hostValue) noexcept;
    ~Module() override;

    void pinStatusChanged(SEPin *pin) override;
    void initialise() override;
    bool describePin(int32_t index, PinDescriptor *descriptor) override;

    // The process function: filters [startOffset, startOffset + sampleCount).
    // Never allocates, locks or calls the host.
    void processBlock(int32_t startOffset, int32_t sampleCount);

    float *inputBuffer = nullptr;
    BandPins bandPins[bandCount] = {};
    float *outputBuffer = nullptr;
    BandFilter *bands[bandCount] = {};
    double workSample = 0.0;
    float rateAtInitialise = 0.0f;
    float lastFreq[bandCount] = {};
    float lastGain[bandCount] = {};
    float lastBw[bandCount] = {};
    int16_t lastType[bandCount] = {};
    int32_t pollCounter = pollInterval;

private:
    bool createBands() noexcept;
    void deleteBands() noexcept;
    // Designs the bands named, one bit each: those whose controls at
    // `position` differ from their last design.
    void pollControls(std::ptrdiff_t position, uint32_t changed) noexcept;
};
