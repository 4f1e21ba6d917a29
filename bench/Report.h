// The benchmark's figures, as a table for people and as JSON for machines.
#pragma once

#include "AllocationCounter.h"
#include "DesignCost.h"
#include "FusedLatency.h"
#include "InProcessChecks.h"
#include "ReferenceAgreement.h"

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvane::bench {

// The same case through the baseline library, timed back to back with the
// current one in every round.
struct BaselineFigure {
    double nanosecondsPerSample; // median over rounds
    double toReference;          // the baseline's own ratios, round by round
    double toSteady;             // over the baseline's steady
    double currentToBaseline;    // median of the round-by-round current / baseline
};

struct CaseFigure {
    std::string name;
    std::string what;
    double nanosecondsPerSample; // median over rounds
    double toReference;          // median of the round-by-round ratios
    double toSteady;
    std::optional<BaselineFigure> baseline; // for cases that time the library, when a baseline is given
};

struct TargetFigure {
    std::string name;
    double ratio; // median of the round-by-round ratios
    double limit;
    bool strict; // below the limit rather than at most
    bool applies;
    // The same ratio of the baseline library's cases; NaN without a baseline
    // or for a ratio of in-binary cases.
    double baselineRatio = std::numeric_limits<double>::quiet_NaN();

    bool met() const { return strict ? ratio < limit : ratio <= limit; }
};

struct MemoryFigure {
    bool counted = false;
    AllocationTally instance;   // makeModule and initialise
    AllocationTally processing; // everything after, over all timed rounds
    int64_t limitBytes = 2048;
};

// The machine's latency of one dependent fused multiply-add, and steady in
// those latencies per sample.
struct FusedLatencyFigure {
    double nanoseconds;
    double steadyLatencies;         // median of the round-by-round steady / latency
    double baselineSteadyLatencies; // the same for the baseline; NaN without one
};

// What a call of `blockSize` samples costs beyond that many samples at the
// pace of blocks of 4096: the per-call work (entry, poll bookkeeping, the
// rest test, the kernel's choice, filling and draining the lanes) together.
struct CallCost {
    int32_t blockSize;
    double nanoseconds; // median of the round-by-round figures
};

struct BenchReport {
    std::string build;
    std::string libraryPath;
    std::string baselinePath; // empty: no baseline
    bool cpuHasAvx2Fma = false;
    bool smoke = false;
    int32_t rounds = 0;
    int32_t voices = 0; // instances in the polyphony cases
    std::vector<CaseFigure> cases;
    std::vector<TargetFigure> targets;
    MemoryFigure memory;
    std::optional<FusedLatencyFigure> fusedLatency; // where the processor runs the probe
    std::vector<CallCost> callCosts;
    double decayTailSkippedShare = 0.0;
    // Decay tail over steady per filtered tail sample: its time over the
    // samples not passed through. NaN when the tail was not timed.
    double decayTailFilteredToSteady = std::numeric_limits<double>::quiet_NaN();
    ReferenceAgreement agreement;
    std::optional<ReferenceAgreement> baselineAgreement;
    ArithmeticComparison arithmetic;
    DecayHistoryCheck histories;
    DesignCost design{};
};

void printReport(const BenchReport &report, std::ostream &out);
nlohmann::json reportJson(const BenchReport &report);

} // namespace orvane::bench
