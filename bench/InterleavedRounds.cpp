/*
 * Times groups of cases over many rounds, changing the order each round so that drift and position
 * effects spread over all of them, and reduces the figures to medians and ratios. Each timing is
 * one steady-clock reading around a case's run, divided by the number of samples that run answers.
 * Results are collected in declaration order whatever order the cases ran in, so callers can pick
 * them by index and compare two cases round by round.
 */
#include "InterleavedRounds.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orvane::bench {

std::vector<CaseTimings> runInterleaved(const std::vector<CaseGroup> &groups, int32_t rounds, int32_t warmUpRounds) {
    using Clock = std::chrono::steady_clock;
    std::vector<CaseTimings> timings;
    // Maps a group to its first entry in the flat list of timings: groups of 2 and 3 cases start
    // at 0 and 2.
    std::vector<size_t> firstTiming; // of each group
    for (const CaseGroup &group : groups) {
        firstTiming.push_back(timings.size());
        for (const TimedCase &timedCase : group) timings.push_back(CaseTimings{timedCase.name, {}});
    }
    const size_t count = groups.size();
    // Warm-up rounds have negative numbers; roundIndex counts them from 0, so that the rotation
    // and the reversal run on unbroken into the timed rounds.
    for (int32_t round = -warmUpRounds; round < rounds; ++round) {
        const size_t roundIndex = static_cast<size_t>(round + warmUpRounds);
        for (size_t step = 0; step < count; ++step) {
            // With three groups, round index 1 runs them in the order 1, 2, 0.
            const size_t groupIndex = (roundIndex + step) % count;
            const CaseGroup &group = groups[groupIndex];
            for (size_t member = 0; member < group.size(); ++member) {
                const size_t index = roundIndex % 2 == 0 ? member : group.size() - 1 - member;
                const TimedCase &timedCase = group[index];
                if (timedCase.prepare) timedCase.prepare();
                const Clock::time_point start = Clock::now();
                const int64_t samples = timedCase.run();
                const Clock::time_point stop = Clock::now();
                // A warm-up round does all the work, preparation included, and only its figure is
                // dropped.
                if (round < 0) continue;
                const double nanoseconds = std::chrono::duration<double, std::nano>(stop - start).count();
                // Filed under the case's own index, not its place in this round's order, which is
                // reversed in odd rounds.
                timings[firstTiming[groupIndex] + index].nanosecondsPerSample.push_back(
                    nanoseconds / static_cast<double>(samples));
            }
        }
    }
    return timings;
}

std::vector<CaseTimings> runInterleaved(const std::vector<TimedCase> &cases, int32_t rounds, int32_t warmUpRounds) {
    std::vector<CaseGroup> groups;
    for (const TimedCase &timedCase : cases) groups.push_back(CaseGroup{timedCase});
    return runInterleaved(groups, rounds, warmUpRounds);
}

// Takes a copy because nth_element reorders the values.
double median(std::vector<double> values) {
    if (values.empty()) throw std::logic_error("median of nothing");
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 != 0) return upper;
    // After nth_element nothing before the middle exceeds it, so the largest value there is the
    // other central one: for 1, 2, 3, 4 that is 2 beside the upper 3, giving 2.5.
    return (upper + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle))) / 2.0;
}

std::vector<double> roundRatios(const CaseTimings &numerator, const CaseTimings &denominator) {
    // Lists of unequal length are paired only as far as the shorter one reaches.
    const size_t rounds = std::min(numerator.nanosecondsPerSample.size(), denominator.nanosecondsPerSample.size());
    std::vector<double> ratios;
    for (size_t round = 0; round < rounds; ++round) {
        ratios.push_back(numerator.nanosecondsPerSample[round] / denominator.nanosecondsPerSample[round]);
    }
    return ratios;
}

} // namespace orvane::bench
