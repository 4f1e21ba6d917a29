// The cascade with fused multiply-adds, compiled for AVX2 and FMA: only ever
// called on processors that have them.
#include "CascadeKernel.h"
#include "CascadeLoop.h"

#if ORVANE_HAS_FUSED_CASCADE

namespace {

// Only ever inlined into the functions compiled for FMA, where the builtin is
// one instruction.
struct FusedRounding {
    static ORVANE_ALWAYS_INLINE double output(double b0, double b1, double b2, double a1, double a2, double x,
                                              double x1, double x2, double y1, double y2) noexcept {
        double sum = b2 * x2;
        sum = __builtin_fma(-a2, y2, sum);
        sum = __builtin_fma(b1, x1, sum);
        sum = __builtin_fma(-a1, y1, sum);
        return __builtin_fma(b0, x, sum); // the input last, as in the separate sum
    }
};

__attribute__((target("avx2,fma"))) std::ptrdiff_t filterFused(BandFilter *const bands[], PollSchedule &polls, const float *input,
                                    float *output, std::ptrdiff_t count) noexcept {
    return cascade::filterStretch<FusedRounding, false>(bands, polls, input, output, count);
}

__attribute__((target("avx2,fma"))) std::ptrdiff_t filterFusedUntilRest(BandFilter *const bands[], PollSchedule &polls, const float *input,
                                             float *output, std::ptrdiff_t count) noexcept {
    return cascade::filterStretch<FusedRounding, true>(bands, polls, input, output, count);
}

} // namespace

const CascadeKernel fusedCascade = {&filterFused, &filterFusedUntilRest};

bool processorRunsFusedCascade() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

#else

bool processorRunsFusedCascade() noexcept { return false; }

#endif
