// The equaliser's process call, top to bottom: find the stretches of silence
// that meet the filter at rest and pass them through; filter every other
// stretch with the cascade's stretch filters, which poll the controls as the
// schedule says. Written once, compiled for each arithmetic (CascadeKernel.h).
#pragma once

#include "AlwaysInline.h"
#include "BandControls.h"
#include "BandFilter.h"
#include "BandHistories.h"
#include "PollSchedule.h"
#include "SilenceScan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// What the process call works on and carries from call to call: the streams
// as the host bound them, the bands, and the samples processed since the last
// poll. Together, as every call reads all of it.
struct LoopState {
    float *inputBuffer = nullptr;
    float *outputBuffer = nullptr;
    BandFilter *bands[bandCount] = {};
    int32_t pollCounter = pollInterval;
};

// `Stretches` filters a stretch of signal (`filter`) and one of silence until
// the bands come to rest (`filterUntilRest`), as the cascade kernels' stretch
// filters do; see CascadeKernel.h for the rest.
template <class Stretches>
ORVANE_ALWAYS_INLINE void runSampleLoop(LoopState &state, BandControls &controls, int32_t startOffset,
                                        int32_t sampleCount) noexcept {
    if (sampleCount <= 0) return;
    const float *const input = state.inputBuffer;
    float *const output = state.outputBuffer;
    if (input == nullptr || output == nullptr) return; // nothing to read from or write to
    BandFilter *const *const bands = state.bands;

    const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(startOffset) + sampleCount;
    PollSchedule polls(controls, bands, startOffset, state.pollCounter);
    polls.prefetchSecondPoll(sampleCount);
    for (std::ptrdiff_t i = startOffset; i < end;) {
        if (input[i] != 0.0f) {
            const std::ptrdiff_t signal = 1 + signalRunLength(input, i + 1, end);
            i += Stretches::filter(bands, polls, input + i, output + i, signal);
        } else if (!bandsAtRest(bands)) {
            // Silence into a filter still ringing is filtered like any sample.
            i += Stretches::filterUntilRest(bands, polls, input + i, output + i, zeroRunLength(input, i, end));
        } else {
            // Silence into a filter at rest goes straight out, and the filter
            // starts from exact zeros when the signal returns.
            clearHistories(bands);
            const std::ptrdiff_t silent = zeroRunLength(input, i, end);
            std::memmove(output + i, input + i, static_cast<size_t>(silent) * sizeof(float)); // keeps a -0.0
            polls.skipped(silent);
            i += silent;
        }
    }
    state.pollCounter = polls.samplesSinceLastPoll();
}
