// Automated renders against a model of the band design written here from the
// design's published formulas (peaking section, bandwidth in octaves): the
// controls polled every 32 samples from the curve, each as a tenth in a float,
// the section redesigned on a change with its history kept, filtered in
// double. The other four bands are 0 dB peaks, which pass the signal exactly.
#include "ScratchDirectory.h"
#include "SoundFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace orvane::tooltest;

namespace {

constexpr double pi = 3.141592653589793;
constexpr int sampleRate = 48000;
constexpr int frames = 24000;
constexpr int pollInterval = 32;

struct Controls {
    double frequencyHz, gainDb, bandwidthOctaves;
};

float asTenth(double value) { return static_cast<float>(value / 10.0); }
double designed(double value) { return static_cast<float>(10.0f * asTenth(value)); }

std::vector<float> modelPeak(const std::vector<float> &input, const std::function<Controls(int)> &curve) {
    std::vector<float> output(input.size());
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    Controls last{-1, -1, -1};
    for (std::size_t n = 0; n < input.size(); ++n) {
        if (n % pollInterval == 0) {
            const Controls c = curve(static_cast<int>(n));
            const Controls now{designed(c.frequencyHz), designed(c.gainDb), designed(c.bandwidthOctaves)};
            if (now.frequencyHz != last.frequencyHz || now.gainDb != last.gainDb ||
                now.bandwidthOctaves != last.bandwidthOctaves) {
                last = now;
                const double w = 2.0 * pi * now.frequencyHz / sampleRate;
                const double alpha = std::sin(w) * std::sinh(std::log(2.0) / 2.0 * now.bandwidthOctaves * w / std::sin(w));
                const double A = std::pow(10.0, now.gainDb / 40.0);
                const double a0 = 1.0 + alpha / A;
                b0 = (1.0 + alpha * A) / a0;
                b1 = -2.0 * std::cos(w) / a0;
                b2 = (1.0 - alpha * A) / a0;
                a1 = b1;
                a2 = (1.0 - alpha / A) / a0;
            }
        }
        const double x = input[n];
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        output[n] = static_cast<float>(y);
    }
    return output;
}

// Noise and tones with no exact zeros, so that every sample is filtered.
std::vector<float> busySignal() {
    std::vector<float> samples(frames);
    uint32_t state = 12345;
    for (int n = 0; n < frames; ++n) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
        samples[n] = static_cast<float>(0.2 * noise + 0.2 * std::sin(0.05 * n) + 0.1 * std::sin(0.5 * n) + 0.01);
    }
    return samples;
}

TEST(AutomationTest, AutomatedRendersFollowAnIndependentModelOfTheDesign) {
    ScratchDirectory scratch;
    Sound input;
    input.sampleRate = sampleRate;
    input.samples = busySignal();
    writeSound(scratch / "in.wav", input);
    std::ofstream(scratch / "gain.csv") << "time,gain\n0,0\n0.1,9\n0.3,-6\n0.4,3\n";

    struct Case {
        std::vector<std::string> arguments;
        std::function<Controls(int)> curve;
        std::string summary; // the band as the summary must show it, its curve in place of a value
    };
    const auto seconds = [](int n) { return static_cast<double>(n) / sampleRate; };
    const Case cases[] = {
        {{"--band", "3:gain=6,bw=1", "--automate", "3:freq=200..4000:exp"},
         [](int n) { return Controls{200.0 * std::pow(20.0, n / double(frames - 1)), 6.0, 1.0}; },
         "3 Peak, +6.0 dB, 1 oct, freq 200\u2192" "4000 Hz exp |"},
        {{"--band", "3:freq=1500,bw=0.7", "--automate", "3:gain=-9..12"},
         [](int n) { return Controls{1500.0, -9.0 + 21.0 * n / double(frames - 1), 0.7}; },
         "3 Peak, 1.5 kHz, 0.7 oct, gain -9\u2192" "12 dB |"},
        {{"--band", "2:freq=800,gain=4,bw=2", "--automate", "2:gain=lfo:3Hz:+-6"},
         [&](int n) { return Controls{800.0, 4.0 + 6.0 * std::sin(2.0 * pi * 3.0 * seconds(n)), 2.0}; },
         "2 Peak, 800 Hz, 2 oct, gain 4\u00b1" "6 dB at 3 Hz |"},
        {{"--band", "4:freq=3000,bw=0.5", "--automate", "4:gain=gain.csv"},
         [&](int n) {
             const double t = seconds(n);
             const double g = t < 0.1 ? 90.0 * t : t < 0.3 ? 9.0 - 75.0 * (t - 0.1) : t < 0.4 ? -6.0 + 90.0 * (t - 0.3) : 3.0;
             return Controls{3000.0, g, 0.5};
         },
         "4 Peak, 3 kHz, 0.5 oct, gain -6 to 9 dB from gain.csv |"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> arguments{"render", "in.wav", "out.wav"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(c.arguments.back());
        const ToolRun run = runTool(arguments, scratch.path());
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_NE(run.errors.find(c.summary), std::string::npos) << run.errors;
        const std::vector<float> rendered = readSound(scratch / "out.wav").samples;
        const std::vector<float> model = modelPeak(input.samples, c.curve);
        const std::vector<float> unmoved = modelPeak(input.samples, [&](int) { return c.curve(frames / 2); });
        ASSERT_EQ(rendered.size(), model.size());
        double worst = 0.0, fromUnmoved = 0.0;
        for (std::size_t n = 0; n < model.size(); ++n) {
            worst = std::max(worst, std::fabs(static_cast<double>(rendered[n]) - model[n]));
            fromUnmoved = std::max(fromUnmoved, std::fabs(static_cast<double>(rendered[n]) - unmoved[n]));
        }
        // The model's library functions and the module's own agree to a few
        // units in the last place of a design, far below what a missed or
        // late poll would change.
        EXPECT_LT(worst, 2e-5);
        EXPECT_GT(fromUnmoved, 0.01) << "the automation moved nothing";
    }
}

} // namespace
