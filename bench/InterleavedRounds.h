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

// Cases timed back to back in every round, such as one case through two
// libraries. Their order reverses every other round, so that none of them
// always runs first.
using CaseGroup = std::vector<TimedCase>;

struct CaseTimings {
    std::string name;
    std::vector<double> nanosecondsPerSample; // one per round
};

// The starting group rotates from round to round. Timings come back in the
// order of the groups and of the cases within them.
std::vector<CaseTimings> runInterleaved(const std::vector<CaseGroup> &groups, int32_t rounds, int32_t warmUpRounds);
// Every case a group of its own.
std::vector<CaseTimings> runInterleaved(const std::vector<TimedCase> &cases, int32_t rounds, int32_t warmUpRounds);

double median(std::vector<double> values);

// numerator / denominator round by round: both were timed moments apart, so
// the machine's drift cancels.
std::vector<double> roundRatios(const CaseTimings &numerator, const CaseTimings &denominator);

} // namespace orvane::bench
