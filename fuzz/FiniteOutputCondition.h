// Decides, for one instance, whether every sample a process call writes must
// be finite, by following the sample loop's schedule over the buffers the
// host is about to hand over.
//
// The output must be finite while all of this holds since the instance's
// last initialise:
// - that initialise, and every initialise of any instance after it, read a
//   positive, finite sample rate: all instances design with the
//   radians-per-hertz of the most recent one;
// - every input sample the loop filtered was finite and at most
//   maxInputMagnitude in size;
// - no control stream of a band is the output buffer (the host overwrites its
//   own automation, which no schedule can foresee);
// - every design of a low-pass to all-pass band (types 0-5, which take the
//   bandwidth unlimited) was given a bandwidth of at least minBandwidthOctaves,
//   or one that is not finite (the section then passes its input through);
// - no band was redesigned more than maxRedesignsKeepingHistory times since
//   its history was last cleared (by its first design or a type change). A
//   redesign keeps the history, and a narrow section whose frequency leaps
//   from poll to poll rings up without bound although each design is stable.
// Frequency and gain may be anything, NaN included: the design limits them,
// and a design that is not finite passes the input through. Types outside
// 0-8 pass the input through too.
#pragma once

#include <cstdint>

namespace orvane::fuzz {

constexpr int32_t equaliserBands = 5;

// The streams and types of one instance as the host has bound them; null
// where a stream is unbound.
struct ProcessBuffers {
    const float *input;
    const float *output;
    const float *freq[equaliserBands];
    const float *gain[equaliserBands];
    const float *bw[equaliserBands];
    int16_t type[equaliserBands];
};

class FiniteOutputCondition {
public:
    static constexpr float maxInputMagnitude = 1000.0f;
    static constexpr float minBandwidthOctaves = 0.001f;
    static constexpr int maxRedesignsKeepingHistory = 2;

    // rateUsable: the sample rate this initialise read is positive and finite.
    void initialised(bool rateUsable);
    // Another instance's initialise read an unusable rate.
    void taint() { holds = false; }

    // Follows one call of the process function over [start, start + count)
    // with buffers as they are before the call; the instance is initialised,
    // input and output are bound and count is positive. Answers whether the
    // samples it writes must be finite.
    bool beforeProcess(const ProcessBuffers &buffers, int32_t start, int32_t count);

private:
    void poll(const ProcessBuffers &buffers, int64_t position);
    void design(int32_t band, int16_t type, float bandwidthOctaves);

    bool holds = false;
    int32_t pollCounter = 32;
    float lastFreq[equaliserBands] = {};
    float lastGain[equaliserBands] = {};
    float lastBw[equaliserBands] = {};
    int16_t lastType[equaliserBands] = {};
    int32_t designedType[equaliserBands] = {};
    int redesignsKeepingHistory[equaliserBands] = {};
};

} // namespace orvane::fuzz
