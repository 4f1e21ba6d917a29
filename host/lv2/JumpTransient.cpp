/*
 * Measures overshoot by running a sum of two sines through a chain of plug-ins and changing the
 * controls part-way. The chain owns its instances and per-stage buffers, and each stage's left
 * output feeds the next. The measuring loop generates input block by block, switches the settings
 * between two blocks and keeps separate peaks for the stretch after the switch and for the final
 * window.
 */
#include "JumpTransient.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvane::host {

namespace {

constexpr uint32_t blockSize = 256;
constexpr double settledWindowSeconds = 0.5;
constexpr double twoPi = 6.283185307179586;

class Series {
public:
    Series(const Lv2World &world, const JumpSetup &setup) {
        for (size_t i = 0; i < setup.before.size(); ++i) {
            plugins.push_back(std::make_unique<HostedLv2Plugin>(world, setup.uri, setup.sampleRate, blockSize));
            outputs.emplace_back(blockSize);
            rights.emplace_back(blockSize);
        }
        set(setup.before);
    }

    // Writes one set of port values per stage. There may be no more stages than the instances
    // created from setup.before, and a symbol a map leaves out keeps its value.
    void set(const std::vector<PortValues> &stages) {
        for (size_t i = 0; i < stages.size(); ++i) {
            for (const auto &[symbol, value] : stages[i]) plugins[i]->setControl(symbol, value);
        }
    }

    // Returns the last stage's left buffer, which the next call overwrites. count must not exceed
    // blockSize.
    const float *run(const float *input, uint32_t count) {
        for (size_t i = 0; i < plugins.size(); ++i) {
            if (plugins[i]->audioInputs() == 2) plugins[i]->connectAudio({input, input}, {outputs[i].data(), rights[i].data()});
            else plugins[i]->connectAudio({input}, {outputs[i].data()});
            plugins[i]->run(count);
            input = outputs[i].data();
        }
        return input;
    }

private:
    std::vector<std::unique_ptr<HostedLv2Plugin>> plugins;
    std::vector<std::vector<float>> outputs, rights;
};

} // namespace

const std::vector<Jump> &standardJumps() {
    static const std::vector<Jump> jumps = {
        {"5 kHz → 50 Hz", 5000, 50, 12, 1},
        {"2 kHz → 40 Hz", 2000, 40, 12, 1},
        {"1 kHz → 100 Hz", 1000, 100, 12, 1},
        {"20 kHz → 10 Hz", 20000, 10, 12, 1},
    };
    return jumps;
}

double jumpTransientDb(const Lv2World &world, const JumpSetup &setup, const Jump &jump) {
    Series series(world, setup);
    const auto settle = static_cast<size_t>(setup.settleSeconds * setup.sampleRate);
    const auto settled = static_cast<size_t>(settledWindowSeconds * setup.sampleRate);
    // At 44100 Hz with the default settling time this is 3 × 22050 = 66150 samples, with the jump
    // at 22050.
    const size_t total = 2 * settle + settled;
    std::vector<float> input(blockSize);
    double transientPeak = 0.0, settledPeak = 0.0;
    for (size_t done = 0; done < total;) {
        if (done == settle) series.set(setup.after);
        // Blocks end at the jump, so that it lands on a run of its own.
        const size_t end = done < settle ? settle : total;
        // There, 86 full blocks reach 22016, so the next has 34 samples and ends at the jump.
        const auto count = static_cast<uint32_t>(std::min<size_t>(blockSize, end - done));
        for (uint32_t i = 0; i < count; ++i) {
            // Time runs on from the start, so the tones stay continuous across blocks and the
            // jump.
            const double t = static_cast<double>(done + i) / setup.sampleRate;
            input[i] = static_cast<float>(0.25 * std::sin(twoPi * jump.fromHz * t) + 0.25 * std::sin(twoPi * jump.toHz * t));
        }
        const float *output = series.run(input.data(), count);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = done + i;
            const double magnitude = std::fabs(static_cast<double>(output[i]));
            if (at >= settle + settle) settledPeak = std::max(settledPeak, magnitude);
            else if (at >= settle) transientPeak = std::max(transientPeak, magnitude);
        }
        done += count;
    }
    // Taking the larger peak keeps the result from going below 0; peaks of 1.0 and 0.5 give about
    // 6 dB.
    return 20.0 * std::log10(std::max(transientPeak, settledPeak) / settledPeak);
}

} // namespace orvane::host
