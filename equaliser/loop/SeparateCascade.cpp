// The process call with a rounded multiply and a rounded add per term.
#include "CascadeKernel.h"
#include "CascadeLoop.h"
#include "SampleLoop.h"
#include "SeparateRounding.h"

namespace {

struct SeparateStretches {
    static ORVANE_ALWAYS_INLINE std::ptrdiff_t filter(BandFilter *const bands[], PollSchedule &polls,
                                                      const float *input, float *output,
                                                      std::ptrdiff_t count) noexcept {
        if (count < cascade::stretchMinimum) return cascade::filterEach<SeparateRounding>(bands, polls, input, output, count);
        return filterStretch(bands, polls, input, output, count);
    }

    static ORVANE_NEVER_INLINE std::ptrdiff_t filterStretch(BandFilter *const bands[], PollSchedule &polls,
                                                            const float *input, float *output,
                                                            std::ptrdiff_t count) noexcept {
        return cascade::filterStretch<SeparateRounding, false>(bands, polls, input, output, count);
    }

    static ORVANE_NEVER_INLINE std::ptrdiff_t filterUntilRest(BandFilter *const bands[], PollSchedule &polls,
                                                              const float *input, float *output,
                                                              std::ptrdiff_t count) noexcept {
        return cascade::filterStretch<SeparateRounding, true>(bands, polls, input, output, count);
    }
};

void processSeparate(LoopState &state, BandControls &controls, int32_t startOffset, int32_t sampleCount) noexcept {
    runSampleLoop<SeparateStretches>(state, controls, startOffset, sampleCount);
}

} // namespace

const CascadeKernel separateCascade = {&processSeparate};
