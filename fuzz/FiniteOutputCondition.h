// Decides, for one instance, which samples a process call writes must be
// finite, and how loud any sample may be, from the buffers the host is about
// to hand over.
//
// A sample must be finite when it lies at least recoverySamples input
// positions after the last input sample that was not finite or was louder
// than normalInputMagnitude (a poll comes within 32 processed samples and
// restarts every band such a sample left beyond its bound), and all of this
// holds since the instance's last initialise:
// - that initialise read a positive, finite sample rate (each instance
//   designs at its own; no other instance's rate matters);
// - no control stream of a band is the output buffer (the host overwrites its
//   own automation, which nothing here can foresee).
// Frequency, gain and bandwidth may be anything, NaN included, and may change
// at every sample: the design limits them, a design that is not finite passes
// the input through, and the polls hold every band within its bound however
// often it is redesigned. Types outside 0-8 pass the input through too.
//
// Such a sample must also be no louder than outputBound() times the largest
// finite input magnitude since the initialise: each band's history stays
// within 8 × max(gain, 1) × its input at every poll, and between polls a
// section can make at most a few dozen times that of it, or, the few shelf
// designs that are unstable, some hundred thousand times; five bands in
// series multiply those.
#pragma once

#include "EqualiserLayout.h"

#include <cstdint>
#include <vector>

namespace orvane::fuzz {

// The streams and types of one instance as the host has bound them; null
// where a stream is unbound.
struct ProcessBuffers {
    const float *input;
    const float *output;
    const float *freq[host::equaliserBandCount];
    const float *gain[host::equaliserBandCount];
    const float *bw[host::equaliserBandCount];
    int16_t type[host::equaliserBandCount];
};

class FiniteOutputCondition {
public:
    // Far above any audio level, and far below what five bands at their
    // largest gains could carry past the float range.
    static constexpr float normalInputMagnitude = 1e6f;
    static constexpr int64_t recoverySamples = 64;
    static constexpr double outputBoundPerInput = 1e30;

    // rateUsable: the sample rate this initialise read is positive and finite.
    void initialised(bool rateUsable);

    // Follows one call of the process function over [start, start + count)
    // with buffers as they are before the call; the instance is initialised,
    // input and output are bound and count is positive. Answers, for each
    // sample the call writes, whether it must be finite and within the bound.
    std::vector<bool> beforeProcess(const ProcessBuffers &buffers, int32_t start, int32_t count);

    // The magnitude no such sample may exceed, as of the end of the last call
    // followed.
    double outputBound() const;

private:
    bool holds = false;
    int64_t sinceAbnormal = recoverySamples;
    double largestInput = 0.0;
};

} // namespace orvane::fuzz
