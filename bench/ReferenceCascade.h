// The in-binary yardstick: five Direct Form I double-precision biquads in
// series over a float buffer, written as the plain loop anyone would write,
// compiled with the same flags as the library.
#pragma once

#include "BenchSettings.h"

#include <array>
#include <cstdint>

namespace orvane::bench {

struct Biquad {
    double b0, b1, b2, a1, a2; // normalised; a1 and a2 are subtracted
    double x1, x2, y1, y2;
};

// The peaking section with the design values the module ends up with for the
// same control samples.
Biquad peakingBiquad(const BandSetting &setting);

class ReferenceCascade {
public:
    // Peaking bands only.
    explicit ReferenceCascade(const EqualiserSetting &setting);

    // Adds the input term last, after the history terms that are ready early.
    void process(const float *input, float *output, int32_t count);
    // The textbook order, input term first; for orientation only.
    void processInputFirst(const float *input, float *output, int32_t count);

private:
    std::array<Biquad, host::equaliserBandCount> sections;
};

} // namespace orvane::bench
