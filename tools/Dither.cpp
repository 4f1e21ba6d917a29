#include "Dither.h"

#include <cmath>

namespace orvane::tool {

Quantiser::Quantiser(int bits, bool dither, uint32_t seed)
    : width(bits), dithered(dither), steps(std::ldexp(1.0, bits - 1)),
      highest((int64_t{1} << (bits - 1)) - 1), state(0x9e3779b97f4a7c15ULL ^ seed) {}

double Quantiser::nextUniform() {
    // xorshift64*: plenty for dither, and the same on every machine.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const uint64_t bits53 = (state * 0x2545f4914f6cdd1dULL) >> 11;
    return static_cast<double>(bits53) * 0x1p-53 - 0.5;
}

int32_t Quantiser::quantise(double x, bool &clipped) {
    clipped = false;
    if (!std::isfinite(x))
        return 0; // counted apart as not finite, and written as silence
    double scaled = x * steps;
    if (dithered)
        scaled += nextUniform() + nextUniform(); // the sum of two is triangular over ±1 step
    double step = std::nearbyint(scaled); // ties to even, so ties do not lean either way
    if (step > static_cast<double>(highest)) {
        clipped = true;
        step = static_cast<double>(highest);
    } else if (step < -static_cast<double>(highest) - 1.0) {
        clipped = true;
        step = -static_cast<double>(highest) - 1.0;
    }
    // Dither alone never counts as clipping: only a signal beyond the rails.
    if (clipped && std::fabs(x) <= 1.0)
        clipped = false;
    // A multiply, not a shift: shifting a negative value left is undefined.
    return static_cast<int32_t>(static_cast<int64_t>(step) * (int64_t{1} << (32 - width)));
}

} // namespace orvane::tool
