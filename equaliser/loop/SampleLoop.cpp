// The process call, top to bottom: find the stretches of silence that meet the
// filter at rest and pass them through; filter every other stretch with the
// cascade kernel, which polls the controls every 32 processed samples.
#include "SampleLoop.h"

#include "Module.h"
#include "SilenceScan.h"

#include <cstddef>
#include <cstring>

void runSampleLoop(Module &module, int32_t startOffset, int32_t sampleCount, const CascadeKernel &kernel) noexcept {
    if (sampleCount <= 0) return;
    const float *const input = module.inputBuffer;
    float *const output = module.outputBuffer;
    if (input == nullptr || output == nullptr) return; // nothing to read from or write to
    BandFilter *const *const bands = module.bands;

    const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(startOffset) + sampleCount;
    PollSchedule polls(module, startOffset, module.pollCounter);
    polls.prefetchSecondPoll(sampleCount);
    for (std::ptrdiff_t i = startOffset; i < end;) {
        if (input[i] != 0.0f) {
            const std::ptrdiff_t signal = signalRunLength(input, i, end);
            i += kernel.filter(bands, polls, input + i, output + i, signal);
        } else if (!bandsAtRest(bands)) {
            // Silence into a filter still ringing is filtered like any sample.
            i += kernel.filterUntilRest(bands, polls, input + i, output + i, zeroRunLength(input, i, end));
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
    module.pollCounter = polls.samplesSinceLastPoll();
}
