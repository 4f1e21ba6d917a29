// One run of the equaliser with its frequency controls racing, then held
// still: what the modulation tests and the grid probe drive the module with,
// and what they measure of its output.
#pragma once

#include "EqualiserPins.h"
#include "ReferenceCascade.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane::conformance {

// Chords of a few partials and some noise, at `peak`: what a patch feeds an
// equaliser more often than white noise.
std::vector<float> musicLike(int32_t length, float sampleRate, float peak, uint32_t seed = 3);

// How a band's frequency control moves: its value at each sample.
using Motion = std::function<float(int32_t sample)>;

// Alternating between the two every poll.
Motion leaps(float lowTenths, float highTenths);
// Leaps every poll to a frequency drawn anew, log-uniform between the two.
Motion randomLeaps(float lowTenths, float highTenths, uint32_t seed);
// A sine LFO of `hertz`, log-scaled between the two.
Motion lfo(float lowTenths, float highTenths, double hertz, float sampleRate);

struct ModulatedCase {
    const char *name;
    float sampleRate;
    BandControls band; // every modulated band's controls; its frequency is the settled one
    int32_t bands;     // bands 1 to this many are modulated; the others are flat
    Motion frequency;  // control samples, tenths of Hz, while the modulation runs
    double seconds;    // how long it runs
};

struct Measured {
    std::vector<float> output;
    int32_t lastChange; // the first sample at which every control holds its settled value
    double inputPeak;
    double settledGain; // of the whole settled filter
};

constexpr int32_t modulatedBlockSize = 100;

// Runs the case over `input` in blocks of modulatedBlockSize samples.
Measured runModulated(const ModulatedCase &c, const std::vector<float> &input);

// The first sample in [from, to) that is not finite or is louder than `limit`, or -1.
int32_t firstBeyond(const std::vector<float> &samples, int32_t from, int32_t to, double limit);

// The largest magnitude in [from, to), infinite where a sample is not finite.
double loudestFrom(const std::vector<float> &samples, int32_t from, int32_t to);

} // namespace orvane::conformance
