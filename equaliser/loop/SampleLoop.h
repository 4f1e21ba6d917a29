// The equaliser's process call, given its state, the bands' controls and the
// cascade kernel to filter with.
#pragma once

#include "BandControls.h"
#include "BandFilter.h"
#include "BandHistories.h"
#include "CascadeKernel.h"
#include "PollSchedule.h"

#include <cstdint>

// What the process call works on and carries from call to call: the streams
// as the host bound them, the bands, and the samples processed since the last
// poll. Together, as every call reads all of it.
struct LoopState {
    float *inputBuffer = nullptr;
    float *outputBuffer = nullptr;
    BandFilter *bands[bandCount] = {};
    int32_t pollCounter = pollInterval;
};

// Filters [startOffset, startOffset + sampleCount) of the state's input into
// its output, polling `controls` as due. Never allocates, locks or calls the
// host.
void runSampleLoop(LoopState &state, BandControls &controls, int32_t startOffset, int32_t sampleCount,
                   const CascadeKernel &kernel) noexcept;
