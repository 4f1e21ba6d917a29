#include "FusedLatency.h"

#include <immintrin.h>

namespace orvane::bench {

namespace {

// Opaque to the compiler, so that the chain is neither folded nor hoisted.
volatile double chainFactor = 0.5, chainAddend = 1.0;
volatile double chainSink;

// x = x * 0.5 + 1 settles at 2: no value grows or goes subnormal. Unrolled,
// so that the loop's own count runs beside the chain, not on it.
__attribute__((target("avx2,fma"))) double fusedChain(double start, double factor, double addend,
                                                      int64_t count) noexcept {
    __m128d x = _mm_set_sd(start);
    const __m128d a = _mm_set_sd(factor), b = _mm_set_sd(addend);
    for (int64_t i = 0; i < count; i += 8) {
        x = _mm_fmadd_sd(x, a, b);
        x = _mm_fmadd_sd(x, a, b);
        x = _mm_fmadd_sd(x, a, b);
        x = _mm_fmadd_sd(x, a, b);
        x = _mm_fmadd_sd(x, a, b);
        x = _mm_fmadd_sd(x, a, b);
        x = _mm_fmadd_sd(x, a, b);
        x = _mm_fmadd_sd(x, a, b);
    }
    return _mm_cvtsd_f64(x);
}

} // namespace

bool fusedLatencyProbeRuns() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

int64_t runFusedChain(int64_t count) noexcept {
    chainSink = fusedChain(chainSink, chainFactor, chainAddend, count);
    return count;
}

} // namespace orvane::bench
