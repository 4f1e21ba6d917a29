// Decides, for one instance, which samples a process call writes must be
// finite, from the buffers the host is about to hand over.
//
// A sample must be finite when it lies at least recoverySamples input
// positions after the last non-finite input sample (a poll comes within 32
// processed samples and clears every history the bad sample reached), and all
// of this holds since the instance's last initialise:
// - that initialise read a positive, finite sample rate (each instance
//   designs at its own; no other instance's rate matters);
// - every finite input sample was at most maxInputMagnitude in size. A huge
//   finite sample leaves histories below the float range, which no poll
//   clears, and narrow bands after it can ring that up into infinity for
//   seconds;
// - no control stream of a band is the output buffer (the host overwrites its
//   own automation, which nothing here can foresee);
// - no band was redesigned more than maxRedesignsKeepingHistory times since
//   its history was surely cleared by a type change. A redesign keeps the
//   history, and a narrow section whose frequency leaps from poll to poll
//   rings up without bound although each design is stable; a poll clears it
//   only once it is past the float range, by when the bands after it may
//   already be infinite.
// Frequency, gain and bandwidth may be anything, NaN included: the design
// limits them, and a design that is not finite passes the input through.
// Types outside 0-8 pass the input through too.
//
// Whether a zero input sample is skipped depends on the band histories, which
// the host cannot see, so the condition does not follow the poll schedule
// exactly. It bounds instead: it counts as processed, where that is unsure,
// whichever reading gives more designs, and a history as cleared only where
// every reading clears it.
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
    static constexpr float maxInputMagnitude = 1000.0f;
    static constexpr int64_t recoverySamples = 64;
    static constexpr int maxRedesignsKeepingHistory = 2;

    // rateUsable: the sample rate this initialise read is positive and finite.
    void initialised(bool rateUsable);

    // Follows one call of the process function over [start, start + count)
    // with buffers as they are before the call; the instance is initialised,
    // input and output are bound and count is positive. Answers, for each
    // sample the call writes, whether it must be finite.
    std::vector<bool> beforeProcess(const ProcessBuffers &buffers, int32_t start, int32_t count);

private:
    struct Controls {
        float freq, gain, bw;
    };

    // The fewest and the most polls the call can hold.
    struct PollRange {
        int64_t fewest, most;
    };

    PollRange followSchedule(const float *input, int64_t start, int64_t end);
    void followBand(int32_t band, const ProcessBuffers &buffers, int64_t start, int64_t end, PollRange polls);

    bool holds = false;
    int64_t sinceNonFinite = recoverySamples;

    // While every sample since the initialise was surely processed or surely
    // skipped, the poll schedule is known exactly.
    bool scheduleKnown = true;
    int32_t untilPoll = 0; // processed samples before the next poll, when known
    bool surelyAtRest = true;

    // Per band, the values its change test last compared against, where they
    // are known; unknownType where not.
    static constexpr int32_t unknownType = INT32_MIN;
    int32_t lastType[host::equaliserBandCount] = {};
    int32_t designedType[host::equaliserBandCount] = {};
    // Controls from which the count below goes on: at least as many redesigns
    // are counted as the band made, plus one if its last read values differ
    // from these.
    Controls counted[host::equaliserBandCount] = {};
    bool countedAreLastRead[host::equaliserBandCount] = {};
    int64_t redesignsKeepingHistory[host::equaliserBandCount] = {};
};

} // namespace orvane::fuzz
