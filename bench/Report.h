// The benchmark's figures, as a table for people and as JSON for machines.
#pragma once

#include "AllocationCounter.h"
#include "DesignCost.h"
#include "InProcessChecks.h"
#include "ReferenceAgreement.h"

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace orvane::bench {

struct CaseFigure {
    std::string name;
    std::string what;
    double nanosecondsPerSample; // median over rounds
    double toReference;          // median of the round-by-round ratios
    double toSteady;
};

struct TargetFigure {
    std::string name;
    double ratio; // median of the round-by-round ratios
    double limit;
    bool strict; // below the limit rather than at most
    bool applies;

    bool met() const { return strict ? ratio < limit : ratio <= limit; }
};

struct MemoryFigure {
    bool counted = false;
    AllocationTally instance;   // makeModule and initialise
    AllocationTally processing; // everything after, over all timed rounds
    int64_t limitBytes = 2048;
};

struct BenchReport {
    std::string build;
    bool cpuHasAvx2Fma = false;
    bool smoke = false;
    int32_t rounds = 0;
    int32_t voices = 0; // instances in the polyphony cases
    std::vector<CaseFigure> cases;
    std::vector<TargetFigure> targets;
    MemoryFigure memory;
    double decayTailSkippedShare = 0.0;
    ReferenceAgreement agreement;
    ArithmeticComparison arithmetic;
    DecayHistoryCheck histories;
    DesignCost design{};
};

void printReport(const BenchReport &report, std::ostream &out);
nlohmann::json reportJson(const BenchReport &report);

} // namespace orvane::bench
