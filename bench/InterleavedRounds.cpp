#include "InterleavedRounds.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace orvane::bench {

std::vector<CaseTimings> runInterleaved(const std::vector<TimedCase> &cases, int32_t rounds, int32_t warmUpRounds) {
    using Clock = std::chrono::steady_clock;
    std::vector<CaseTimings> timings;
    for (const TimedCase &timedCase : cases) timings.push_back(CaseTimings{timedCase.name, {}});
    const size_t count = cases.size();
    for (int32_t round = -warmUpRounds; round < rounds; ++round) {
        for (size_t step = 0; step < count; ++step) {
            const size_t index = (static_cast<size_t>(round + warmUpRounds) + step) % count;
            const TimedCase &timedCase = cases[index];
            if (timedCase.prepare) timedCase.prepare();
            const Clock::time_point start = Clock::now();
            const int64_t samples = timedCase.run();
            const Clock::time_point stop = Clock::now();
            if (round < 0) continue;
            const double nanoseconds = std::chrono::duration<double, std::nano>(stop - start).count();
            timings[index].nanosecondsPerSample.push_back(nanoseconds / static_cast<double>(samples));
        }
    }
    return timings;
}

double median(std::vector<double> values) {
    if (values.empty()) throw std::logic_error("median of nothing");
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 != 0) return upper;
    return (upper + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle))) / 2.0;
}

std::vector<double> roundRatios(const CaseTimings &numerator, const CaseTimings &denominator) {
    const size_t rounds = std::min(numerator.nanosecondsPerSample.size(), denominator.nanosecondsPerSample.size());
    std::vector<double> ratios;
    for (size_t round = 0; round < rounds; ++round) {
        ratios.push_back(numerator.nanosecondsPerSample[round] / denominator.nanosecondsPerSample[round]);
    }
    return ratios;
}

} // namespace orvane::bench
