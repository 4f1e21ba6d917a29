// Side-by-side timing on a shared, noisy machine: every case runs once per
// round, rounds repeat, the starting case rotates, and figures are medians.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvane::bench {

struct TimedCase {
    std::string name;
    std::function<void()> prepare; // untimed, before each timing; may be empty
    std::function<int64_t()> run;  // timed; answers the samples it processed
};

struct CaseTimings {
    std::string name;
    std::vector<double> nanosecondsPerSample; // one per round
};

std::vector<CaseTimings> runInterleaved(const std::vector<TimedCase> &cases, int32_t rounds, int32_t warmUpRounds);

double median(std::vector<double> values);

// numerator / denominator round by round: both were timed moments apart, so
// the machine's drift cancels.
std::vector<double> roundRatios(const CaseTimings &numerator, const CaseTimings &denominator);

} // namespace orvane::bench
