// Checks of what the library keeps to itself, made on the equaliser's own code
// linked into the benchmark: the band histories through a decay tail, and the
// agreement of the sample loop's two cascade kernels.
#pragma once

#include <cstdint>

namespace orvane::bench {

struct DecayHistoryCheck {
    int64_t samples = 0;         // processed one by one, every history read after each
    int64_t subnormalValues = 0; // history values found subnormal
    double smallestMagnitude = 0.0; // smallest nonzero history magnitude seen
    int64_t restAfterSamples = -1;  // tail samples until every history was zero; -1: never
};

// A noise burst, then `tailSamples` exact zeros.
DecayHistoryCheck checkDecayHistories(int32_t tailSamples);

struct ArithmeticComparison {
    bool fusedAvailable = false;
    int64_t samples = 0;
    int64_t differingSamples = 0; // float outputs not bit-identical
    double largestDifference = 0.0; // of |fused - separate|, over the separate path's peak
    int64_t largestUlps = 0;      // of the float outputs, where the separate output is above 1e-3 of the peak
    // The doubles the blocks ended on, before rounding to float: these show
    // the paths really round differently.
    int64_t blocks = 0;
    int64_t differingDoubles = 0;
    double largestDoubleDifference = 0.0; // over the separate path's float peak
};

// The same input, controls and block sequence through both kernels: steady
// noise, every control moving, then a decay tail.
ArithmeticComparison compareArithmetic(int32_t blocks);

} // namespace orvane::bench
