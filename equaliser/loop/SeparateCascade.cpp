// The process call with a rounded multiply and a rounded add per term.
#include "CascadeKernel.h"
#include "CascadeLoop.h"
#include "SampleLoop.h"
#include "SeparateRounding.h"

namespace {

// The false flag is the one difference from filterSeparateUntilRest: a stretch of signal is not
// cut short when the bands come to rest.
ORVANE_NEVER_INLINE std::ptrdiff_t filterSeparate(BandFilter *const bands[], PollSchedule &polls, const float *input,
                                                   float *output, std::ptrdiff_t count) noexcept {
    return cascade::filterStretch<SeparateRounding, false>(bands, polls, input, output, count);
}

ORVANE_NEVER_INLINE std::ptrdiff_t filterSeparateUntilRest(BandFilter *const bands[], PollSchedule &polls,
                                                            const float *input, float *output,
                                                            std::ptrdiff_t count) noexcept {
    return cascade::filterStretch<SeparateRounding, true>(bands, polls, input, output, count);
}

// Both filters are template arguments, so their targets are fixed when the loop is compiled, and a
// stretch needs no call through a pointer read at run time.
void processSeparate(LoopState &state, BandControls &controls, int32_t startOffset, int32_t sampleCount) noexcept {
    using Stretches = cascade::StretchFilters<SeparateRounding, &filterSeparate, &filterSeparateUntilRest>;
    runSampleLoop<Stretches>(state, controls, startOffset, sampleCount);
}

} // namespace

// The extern declaration in CascadeKernel.h gives this const external linkage; without that
// include, ArithmeticChoice.cpp could not link to it.
const CascadeKernel separateCascade = {&processSeparate};
