// Reduction of the equaliser's float output to an integer format, done by the
// tool rather than libsndfile so that it rounds to nearest, clips at the
// rails and, by default, adds triangular (TPDF) dither of ±1 step, which
// turns the rounding error into steady noise uncorrelated with the signal.
#pragma once

#include <cstdint>

namespace orvane::tool {

class Quantiser {
public:
    // bits: 8 to 32. The dither sequence is the same on every run.
    Quantiser(int bits, bool dither, uint32_t seed);

    // The nearest step to x (full scale ±1) after dither, at 32-bit scale as
    // libsndfile takes integers. Sets clipped when x lay beyond the rails;
    // an x that is not finite becomes 0.
    int32_t quantise(double x, bool &clipped);

    int bits() const { return width; }

private:
    double nextUniform(); // in [-0.5, 0.5)

    int width;
    bool dithered;
    double steps;       // 2^(bits-1): steps per unit of full scale
    int64_t highest;    // 2^(bits-1) - 1
    uint64_t state;
};

} // namespace orvane::tool
