// Counts the samples a host must never receive from an effect: NaN, infinite
// and subnormal values.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace orvane::robustness {

struct SampleCensus {
    int64_t nan = 0;
    int64_t infinite = 0;
    int64_t subnormal = 0;

    void add(const float *samples, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            switch (std::fpclassify(samples[i])) {
            case FP_NAN: ++nan; break;
            case FP_INFINITE: ++infinite; break;
            case FP_SUBNORMAL: ++subnormal; break;
            default: break;
            }
        }
    }
};

} // namespace orvane::robustness
