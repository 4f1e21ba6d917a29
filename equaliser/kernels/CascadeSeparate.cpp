// The cascade with a rounded multiply and a rounded add per term.
#include "CascadeKernel.h"
#include "CascadeLoop.h"

namespace {

// Hands the shared cascade loops their arithmetic as a type parameter. It forwards to the band's
// own formula, so there is no second copy of the sum that could round in another order.
struct SeparateRounding {
    static ORVANE_ALWAYS_INLINE double output(double b0, double b1, double b2, double a1, double a2, double x,
                                              double x1, double x2, double y1, double y2) noexcept {
        return BandFilter::directFormOutput(b0, b1, b2, a1, a2, x, x1, x2, y1, y2);
    }
};

ORVANE_NEVER_INLINE std::ptrdiff_t filterSeparateEach(BandFilter *const bands[], PollSchedule &polls,
                                                       const float *input, float *output, std::ptrdiff_t count) noexcept {
    return cascade::filterEach<SeparateRounding>(bands, polls, input, output, count);
}

ORVANE_NEVER_INLINE std::ptrdiff_t filterSeparateStretch(BandFilter *const bands[], PollSchedule &polls,
                                                          const float *input, float *output,
                                                          std::ptrdiff_t count) noexcept {
    return cascade::filterStretch<SeparateRounding, false>(bands, polls, input, output, count);
}

std::ptrdiff_t filterSeparate(BandFilter *const bands[], PollSchedule &polls, const float *input, float *output,
                              std::ptrdiff_t count) noexcept {
    // The comparison is strict: a count equal to stretchMinimum already goes to the stretch
    // filter.
    if (count < cascade::stretchMinimum) return filterSeparateEach(bands, polls, input, output, count);
    return filterSeparateStretch(bands, polls, input, output, count);
}

// There is no length test here, so even a single zero sample goes through filterStretch, with its
// last flag true. The sample loop advances by the number returned and then looks at the bands
// again, so a result below count is fine.
std::ptrdiff_t filterSeparateUntilRest(BandFilter *const bands[], PollSchedule &polls, const float *input,
                                             float *output, std::ptrdiff_t count) noexcept {
    return cascade::filterStretch<SeparateRounding, true>(bands, polls, input, output, count);
}

} // namespace

// Both functions have the same signature, so swapping them would still compile: the one for signal
// comes first, the one for silence second.
const CascadeKernel separateCascade = {&filterSeparate, &filterSeparateUntilRest};
