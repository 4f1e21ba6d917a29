// The process call with fused multiply-adds, compiled for AVX2 and FMA: only
// ever called on processors that have them.
#include "CascadeKernel.h"
#include "CascadeLanes.h"
#include "CascadeLoop.h"
#include "FusedRounding.h"
#include "FusedTarget.h"
#include "SampleLoop.h"

#if ORVANE_HAS_FUSED_CASCADE

namespace {

ORVANE_BEGIN_FUSED_CODE

struct FusedSilenceLanes {
    static constexpr bool available = true;
    static bool filter(BandFilter *const bands[], const float *input, float *output, std::ptrdiff_t count) noexcept {
        return filterSilenceLanes(bands, input, output, count);
    }
};

ORVANE_NEVER_INLINE std::ptrdiff_t filterFusedUntilRest(BandFilter *const bands[], PollSchedule &polls,
                                                         const float *input, float *output,
                                                         std::ptrdiff_t count) noexcept {
    return cascade::filterStretch<FusedRounding, true, FusedSilenceLanes>(bands, polls, input, output, count);
}

// The lanes from a stretch of 4 on, where they fill in one go: at 8 samples
// they took 0.86 of the scalar stretch's time, at 4 as long, and a sample at
// a time took 1.04 of theirs.
void processFused(LoopState &state, BandControls &controls, int32_t startOffset, int32_t sampleCount) noexcept {
    using Stretches = cascade::StretchFilters<FusedRounding, &filterLanes, &filterFusedUntilRest>;
    runSampleLoop<Stretches>(state, controls, startOffset, sampleCount);
}

ORVANE_END_FUSED_CODE

} // namespace

const CascadeKernel fusedCascade = {&processFused};

bool processorRunsFusedCascade() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#else

bool processorRunsFusedCascade() noexcept { return false; }

#endif
