// The grid of racing controls, case by case through the built library: every
// type, bandwidths from 0.001 to 3 octaves, cuts and boosts, one, three or
// five bands leaping, leaping at random or swept by a 1 kHz LFO, at 8, 48
// and 192 kHz. Each case must be finite within 64 samples of its last
// control change and, from 50 ms after it, no louder than 4 × the settled
// filter's largest gain × the input's peak. Each case runs again with its
// controls held still, to show what the settled filter alone makes of the
// input. A few seconds on eight threads: a test of the default run.
//
//   orvane_modulation_grid            # prints the failing cases and the loudest one
//   orvane_modulation_grid --all      # prints every case
#include "ModulatedRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace orvane::conformance;

namespace {

constexpr double settledMargin = 4.0;
constexpr int32_t recoverySamples = 64;
constexpr double modulationSeconds = 0.3, settlingSeconds = 0.05, heardSeconds = 0.5;
constexpr double largestFloat = 3.4028234663852886e38;

// Every motion ends at 200 Hz, where the first case ends: low enough
// for a narrow band to ring for seconds at every rate.
constexpr float settledTenths = 20.0f;

struct GridMotion {
    const char *name;
    Motion (*make)(float sampleRate);
};

const GridMotion motions[] = {
    {"leaps 10 Hz / 20 kHz", [](float) { return leaps(1.0f, 2000.0f); }},
    {"random leaps 10 Hz-20 kHz", [](float) { return randomLeaps(1.0f, 2000.0f, 7); }},
    {"a 1 kHz LFO over 10 Hz-20 kHz", [](float rate) { return lfo(1.0f, 2000.0f, 1000.0, rate); }},
};

struct GridCase {
    std::string name;
    ModulatedCase modulated;
};

std::vector<GridCase> grid() {
    std::vector<GridCase> cases;
    for (int16_t type = LoPass; type <= HiShelf; ++type)
        for (float gainTenths : {-2.0f, 2.0f}) {
            if (type < Peak && gainTenths < 0.0f) continue; // types 0-5 have no gain
            for (float bandwidthTenths : {0.0001f, 0.001f, 0.01f, 0.1f, 0.3f})
                for (int32_t bands : {1, 3, 5})
                    for (const GridMotion &motion : motions)
                        for (float rate : {8000.0f, 48000.0f, 192000.0f}) {
                            char name[200];
                            std::snprintf(name, sizeof name, "type %d, %+g dB, %g oct, %d band%s, %s, then 200 Hz, %g kHz", type,
                                          type < Peak ? 0.0 : 10.0 * gainTenths, 10.0 * bandwidthTenths, bands,
                                          bands > 1 ? "s" : "", motion.name, rate / 1000.0);
                            const BandControls band = {type, settledTenths, type < Peak ? 0.0f : gainTenths,
                                                       bandwidthTenths};
                            cases.push_back({name, {"", rate, band, bands, motion.make(rate), modulationSeconds}});
                        }
        }
    return cases;
}

struct Result {
    double ratio;       // loudest from 50 ms on, over the limit
    double fixedRatio;  // the same with the controls held at their settled values throughout
    int32_t lateSample; // the first sample not finite from 64 samples on, after the last change; -1 if none
};

Result measure(const GridCase &c, const std::vector<float> &input) {
    const Measured m = runModulated(c.modulated, input);
    const double limit = settledMargin * m.settledGain * m.inputPeak;
    const auto settledFrom = m.lastChange + static_cast<int32_t>(settlingSeconds * c.modulated.sampleRate);
    const auto end = static_cast<int32_t>(m.output.size());
    const int32_t late = firstBeyond(m.output, m.lastChange + recoverySamples, end, largestFloat);
    ModulatedCase fixed = c.modulated;
    fixed.seconds = 0.0;
    const Measured held = runModulated(fixed, input);
    return {loudestFrom(m.output, settledFrom, end) / limit, loudestFrom(held.output, settledFrom, end) / limit,
            late < 0 ? -1 : late - m.lastChange};
}

} // namespace

int main(int argc, char **argv) {
    const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
    const std::vector<GridCase> cases = grid();
    std::map<float, std::vector<float>> inputs;
    for (float rate : {8000.0f, 48000.0f, 192000.0f}) {
        const auto length = static_cast<int32_t>((modulationSeconds + heardSeconds) * rate);
        inputs[rate] = musicLike(length, rate, 0.5f);
    }
    std::vector<Result> results(cases.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < cases.size();)
                results[i] = measure(cases[i], inputs.at(cases[i].modulated.sampleRate));
        });
    for (std::thread &w : workers) w.join();

    int failing = 0;
    double worst = 0.0;
    size_t worstCase = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Result &r = results[i];
        const bool fails = !(r.ratio <= 1.0) || r.lateSample >= 0;
        failing += fails;
        if (!(r.ratio <= worst)) {
            worst = r.ratio;
            worstCase = i;
        }
        if (fails || all)
            std::printf("%s %s: %.3g x the limit from 50 ms on (held still: %.3g)%s\n", fails ? "FAIL" : "ok  ",
                        cases[i].name.c_str(), r.ratio, r.fixedRatio, r.lateSample >= 0 ? ", not finite 64 samples after the last change" : "");
    }
    std::printf("%d of %zu cases fail; the loudest is %.3g x the limit (%s)\n", failing, cases.size(), worst,
                cases[worstCase].name.c_str());
    return failing == 0 ? 0 : 1;
}
