// The machine's own pace for the cascade: the latency of one fused
// multiply-add that waits on the one before, timed in the same rounds as the
// library, so that steady can be stated in those latencies per sample.
#pragma once

#include <cstdint>

namespace orvane::bench {

// Whether this processor runs the probe (AVX2 and FMA, as the fused kernel).
bool fusedLatencyProbeRuns() noexcept;

// Runs a chain of `count` (a multiple of 8) dependent fused multiply-adds and
// answers `count`; only where fusedLatencyProbeRuns().
int64_t runFusedChain(int64_t count) noexcept;

// The bound under the exact arithmetic: with the bands skewed in lanes a
// sample waits on two dependent fused multiply-adds per band step (the newest
// output's term, then the input's), whatever moves between the lanes aside.
constexpr double fusedLatenciesBound = 2.0;

} // namespace orvane::bench
