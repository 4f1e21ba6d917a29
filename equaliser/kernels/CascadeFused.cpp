// The cascade with fused multiply-adds, compiled for AVX2 and FMA: only ever
// called on processors that have them.
#include "CascadeKernel.h"
#include "CascadeLanes.h"
#include "CascadeLoop.h"
#include "FusedRounding.h"
#include "FusedTarget.h"

#if ORVANE_HAS_FUSED_CASCADE

ORVANE_BEGIN_FUSED_CODE

namespace {

// Below this many samples the lanes' filling and draining cost as much as
// they save; at 16 the lanes are some 6% ahead.
constexpr std::ptrdiff_t laneMinimum = 16;

ORVANE_NEVER_INLINE std::ptrdiff_t filterFusedEach(BandFilter *const bands[], PollSchedule &polls, const float *input,
                                                    float *output, std::ptrdiff_t count) noexcept {
    return cascade::filterEach<FusedRounding>(bands, polls, input, output, count);
}

ORVANE_NEVER_INLINE std::ptrdiff_t filterFusedStretch(BandFilter *const bands[], PollSchedule &polls,
                                                       const float *input, float *output, std::ptrdiff_t count) noexcept {
    return cascade::filterStretch<FusedRounding, false>(bands, polls, input, output, count);
}

std::ptrdiff_t filterFused(BandFilter *const bands[], PollSchedule &polls, const float *input, float *output,
                           std::ptrdiff_t count) noexcept {
    if (count >= laneMinimum) return filterLanes(bands, polls, input, output, count);
    if (count < cascade::stretchMinimum) return filterFusedEach(bands, polls, input, output, count);
    return filterFusedStretch(bands, polls, input, output, count);
}

std::ptrdiff_t filterFusedUntilRest(BandFilter *const bands[], PollSchedule &polls, const float *input, float *output,
                                    std::ptrdiff_t count) noexcept {
    return cascade::filterStretch<FusedRounding, true>(bands, polls, input, output, count);
}

} // namespace

ORVANE_END_FUSED_CODE

const CascadeKernel fusedCascade = {&filterFused, &filterFusedUntilRest};

bool processorRunsFusedCascade() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#else

bool processorRunsFusedCascade() noexcept { return false; }

#endif
