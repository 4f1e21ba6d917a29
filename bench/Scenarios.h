// The timed cases: the library in each situation the benchmark covers, and the
// in-binary reference beside them. Every case keeps its own instance, so state
// carries on from round to round as it does in a host.
#pragma once

#include "DirectEqualiser.h"
#include "HostedEqualiser.h"
#include "InterleavedRounds.h"
#include "ReferenceCascade.h"

#include "CascadeKernel.h"
#include "ModuleLibrary.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace orvane::bench {

struct ScenarioSizes {
    int32_t segmentSamples;  // samples per timing, rounded up to whole blocks
    int32_t polyphonyVoices; // instances run round-robin
    int32_t decayTailBlocks; // zero blocks timed after each burst
};

// Which cases to build: all, or only those that time the loaded library (for
// a baseline library timed beside the current one).
enum class ScenarioSet { all, libraryOnly };

class Scenarios {
public:
    Scenarios(const host::ModuleLibrary &library, const ScenarioSizes &sizes, ScenarioSet set = ScenarioSet::all);
    ~Scenarios();

    std::vector<TimedCase> cases();

    // Untimed: the share of decay-tail samples passed through because the
    // filter was at rest, on the sample loop linked in (the same code as the
    // library's): the band histories are read after every sample.
    double decayTailSkippedShare();

private:
    struct Cursor {
        int32_t position = 0;
    };
    const float *nextNoise(Cursor &cursor, int32_t count);
    int64_t runBlocks(HostedEqualiser &equaliser, Cursor &cursor, int32_t blockSize);
    TimedCase blockCase(const char *name, HostedEqualiser &equaliser, Cursor &cursor);
    TimedCase inBinaryCase(const char *name, DirectEqualiser &equaliser, Cursor &cursor);
    TimedCase polyphonyCase(const char *name, std::vector<std::unique_ptr<HostedEqualiser>> &group, Cursor &cursor);
    void fillAutomation(HostedEqualiser &equaliser, const EqualiserSetting &base);

    const host::ModuleLibrary &library;
    ScenarioSizes sizes;
    bool inBinary; // the reference and the linked-in sample loop too
    std::vector<float> noise;
    std::vector<float> zeros;
    std::vector<float> sweep;
    std::vector<float> referenceOutput;

    ReferenceCascade reference;
    ReferenceCascade referenceInputFirst;
    std::unique_ptr<HostedEqualiser> steady, peakShelf, typesZeroToFive, lfo, decay, silence;
    std::vector<std::unique_ptr<HostedEqualiser>> voices;
    std::vector<std::unique_ptr<HostedEqualiser>> sharedControlVoices;
    std::vector<std::unique_ptr<HostedEqualiser>> blockSizes;
    // The library's sample loop linked in, one cascade kernel each, to time
    // the kernel this processor would not choose by itself. No fused one
    // where the processor cannot run it.
    std::unique_ptr<DirectEqualiser> separateInBinary, fusedInBinary;
    std::deque<Cursor> cursors; // one per case that reads noise; addresses stay put
    int32_t sweepPosition = 0;
};

} // namespace orvane::bench
