#include "SpectrumAccumulator.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace orvane::tool {

namespace {

// Bins turned side by side in the inner loop: their recurrences are
// independent, so the processor overlaps them instead of waiting on one.
constexpr std::size_t binsPerPass = 4;
constexpr unsigned mostThreads = 8;
constexpr std::size_t fewestBinsPerThread = 16;

// Adds samples [position, position + count) to bins [first, last).
void accumulate(const std::vector<double> &omegas, std::vector<std::complex<double>> &sums,
                std::vector<double> &changes, std::size_t first, std::size_t last, const float *samples,
                int32_t count, int64_t position) {
    for (std::size_t bin = first; bin < last; bin += binsPerPass) {
        const std::size_t lanes = std::min(binsPerPass, last - bin);
        double phasorRe[binsPerPass] = {}, phasorIm[binsPerPass] = {};
        double stepRe[binsPerPass] = {}, stepIm[binsPerPass] = {};
        double re[binsPerPass] = {}, im[binsPerPass] = {};
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            // Each phasor starts exactly at this piece's first sample and turns
            // by recurrence within it; a piece is short enough that the
            // recurrence's rounding stays far below float resolution.
            const double omega = omegas[bin + lane];
            const double startAngle = -omega * static_cast<double>(position);
            phasorRe[lane] = std::cos(startAngle);
            phasorIm[lane] = std::sin(startAngle);
            stepRe[lane] = std::cos(omega);
            stepIm[lane] = -std::sin(omega);
        }
        for (int32_t n = 0; n < count; ++n) {
            const double x = samples[n];
            for (std::size_t lane = 0; lane < binsPerPass; ++lane) {
                re[lane] += x * phasorRe[lane];
                im[lane] += x * phasorIm[lane];
                const double nextRe = phasorRe[lane] * stepRe[lane] - phasorIm[lane] * stepIm[lane];
                phasorIm[lane] = phasorRe[lane] * stepIm[lane] + phasorIm[lane] * stepRe[lane];
                phasorRe[lane] = nextRe;
            }
        }
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            sums[bin + lane] += std::complex<double>(re[lane], im[lane]);
            changes[bin + lane] = std::hypot(re[lane], im[lane]);
        }
    }
}

} // namespace

SpectrumAccumulator::SpectrumAccumulator(std::vector<double> radiansPerSample)
    : omegas(std::move(radiansPerSample)), sums(omegas.size()) {}

double SpectrumAccumulator::add(const float *samples, int32_t count, double floor) {
    const std::size_t binCount = omegas.size();
    std::vector<double> changes(binCount);
    const unsigned available = std::max(1u, std::thread::hardware_concurrency());
    const auto threadCount = static_cast<unsigned>(
        std::max<std::size_t>(1, std::min<std::size_t>({available, mostThreads, binCount / fewestBinsPerThread})));
    // Whole passes per thread, so that no pass straddles two threads.
    const std::size_t passes = (binCount + binsPerPass - 1) / binsPerPass;
    const std::size_t passesPerThread = (passes + threadCount - 1) / threadCount;

    std::vector<std::thread> workers;
    for (unsigned worker = 1; worker < threadCount; ++worker) {
        const std::size_t first = std::min(binCount, worker * passesPerThread * binsPerPass);
        const std::size_t last = std::min(binCount, first + passesPerThread * binsPerPass);
        if (first < last)
            workers.emplace_back(accumulate, std::cref(omegas), std::ref(sums), std::ref(changes), first, last,
                                 samples, count, position);
    }
    accumulate(omegas, sums, changes, 0, std::min(binCount, passesPerThread * binsPerPass), samples, count,
               position);
    for (std::thread &worker : workers)
        worker.join();

    double largestChange = 0.0;
    for (std::size_t bin = 0; bin < binCount; ++bin)
        largestChange = std::max(largestChange, changes[bin] / std::max(std::abs(sums[bin]), floor));
    position += count;
    return largestChange;
}

} // namespace orvane::tool
