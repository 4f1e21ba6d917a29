// What one band redesign costs, timed on the equaliser's own band code linked
// into the benchmark: the floor under every automation figure, since a poll
// that sees a change must design before it filters on.
#pragma once

#include <cstdint>

namespace orvane::bench {

struct DesignCost {
    double peakFrequencyNanoseconds; // a peaking band whose frequency moved
    double peakAllNanoseconds;       // frequency, gain and bandwidth all moved
    double typesZeroToFiveNanoseconds;
    double fivePeaksAllNanoseconds; // five such peaks designed at once, per design
};

DesignCost measureDesignCost(int32_t rounds);

} // namespace orvane::bench
