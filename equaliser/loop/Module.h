// The equaliser module: 22 pins, five bands in series.
#pragma once

#include "BandControls.h"
#include "BandFilter.h"
#include "BandHistories.h"
#include "CascadeKernel.h"
#include "ModuleBase.h"
#include "PollSchedule.h"
#include "SampleLoop.h"

#include <cstdint>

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
    // The same with a given cascade kernel.
    void processWith(int32_t startOffset, int32_t sampleCount, const CascadeKernel &kernel) noexcept;

    // What a test or the benchmark may read of the state; valid after initialise.
    const BandFilter &band(int32_t k) const noexcept { return *loop.bands[k]; }
    LastSeen lastSeen(int32_t k) const noexcept { return bandControls.lastSeen(k); }
    int32_t samplesSincePoll() const noexcept { return loop.pollCounter; }

private:
    bool createBands() noexcept;
    void deleteBands() noexcept;

    // The pin variables are in both: the host writes them where describePin
    // points it. What every call reads comes first, the controls apart.
    LoopState loop;
    const CascadeKernel *cascade = nullptr; // chosenCascade(), taken at initialise
    float rateAtInitialise = 0.0f;
    BandControls bandControls;
};
