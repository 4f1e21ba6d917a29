// What a DAW user meets beyond the curve: ports a host fills with zeros, the
// glides of a jumping control, the bypass switch, and the stereo plug-in.
#include "JumpTransient.h"
#include "PluginRendering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::lv2test {
namespace {

const char *const bandControls[] = {"type", "freq", "gain", "bw", "slope"};

std::vector<float> run(host::HostedLv2Plugin &plugin, const std::vector<float> &input) {
    std::vector<float> output(input.size());
    plugin.connectAudio({input.data()}, {output.data()});
    plugin.run(static_cast<uint32_t>(input.size()));
    return output;
}

float largestDifference(const std::vector<float> &a, const std::vector<float> &b) {
    float largest = 0.0f;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}

// ecasound, given fewer values than ports, sets the rest to 0. Whatever a zero
// lands on, the band stays flat: Off is 0, and the ranges start above 0.
TEST(ZeroFilledPorts, LeaveTheSignalAsItIs) {
    const Sound sound{44100, 1, testSignal(44100, 0.5)};
    const struct {
        const char *name;
        float enabled;
        float type; // every band's
        bool exact; // Off and bypass pass the input's bits
    } cases[] = {
        {"every port 0: bypassed", 0, 0, true},
        {"enabled, the rest 0: every band Off", 1, 0, true},
        {"Peak with the rest 0", 1, 7, false},
        {"LoShelf with the rest 0", 1, 8, false},
        {"HiShelf with the rest 0", 1, 9, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host::HostedLv2Plugin plugin(worldWithBundle(), monoUri, sound.sampleRate, 256);
        plugin.setControl("enabled", c.enabled);
        for (int band = 1; band <= 5; ++band) {
            for (const char *control : bandControls) plugin.setControl(control + std::to_string(band), 0.0f);
            plugin.setControl("type" + std::to_string(band), c.type);
        }
        const std::vector<float> output = run(plugin, sound.samples);
        if (c.exact) {
            EXPECT_EQ(firstDifference(output, sound.samples), -1);
        } else {
            EXPECT_LT(largestDifference(output, sound.samples), 1e-5f);
        }
    }
}

// The magnitude of the plug-in's impulse response at a frequency.
double magnitudeDb(const std::vector<float> &response, double frequency, double sampleRate) {
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < response.size(); ++n) {
        const double phase = 6.283185307179586 * frequency * static_cast<double>(n) / sampleRate;
        re += response[n] * std::cos(phase);
        im -= response[n] * std::sin(phase);
    }
    return 10.0 * std::log10(re * re + im * im);
}

// At the default slope a shelf moves monotonically from 0 dB to its gain,
// where the old bandwidth default overshot by 5 dB.
TEST(ShelfSlope, AShelfAtTheDefaultSlopeNeverOvershoots) {
    constexpr double rate = 48000;
    for (const char *type : {"LoShelf", "HiShelf"}) {
        for (float gain : {3.0f, 6.0f, 12.0f, 20.0f, -12.0f}) {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(gain) + " dB");
            host::HostedLv2Plugin plugin(worldWithBundle(), monoUri, rate, 256);
            for (int band = 1; band <= 5; ++band) plugin.setControl("type" + std::to_string(band), 0.0f);
            plugin.setControl("type1", scalePoint("type1", type));
            plugin.setControl("freq1", 1000.0f);
            plugin.setControl("gain1", gain);
            std::vector<float> impulse(32768, 0.0f);
            impulse[0] = 1.0f;
            const std::vector<float> response = run(plugin, impulse);
            const bool rising = (std::string(type) == "HiShelf") == (gain > 0);
            double previous = rising ? -1e9 : 1e9;
            for (double f = 20; f < 20000; f *= 1.05) {
                const double db = magnitudeDb(response, f, rate);
                if (rising) EXPECT_GE(db, previous - 1e-6) << f << " Hz";
                else EXPECT_LE(db, previous + 1e-6) << f << " Hz";
                EXPECT_LE(std::fabs(db), std::fabs(gain) + 1e-4) << f << " Hz";
                previous = db;
            }
        }
    }
}

// A +12 dB peak thrown across the spectrum, the way automation or a preset
// recall throws it: the glide keeps the overshoot within 3 dB, where
// switching the design at once overshot by up to 29.5 dB.
TEST(Glides, AJumpingPeakOvershootsItsSettledLevelByAtMost3Db) {
    for (const host::Jump &jump : host::standardJumps()) {
        SCOPED_TRACE(jump.name);
        host::PortValues before = {{"type1", scalePoint("type1", "Peak")},
                                   {"freq1", static_cast<float>(jump.fromHz)},
                                   {"gain1", static_cast<float>(jump.gainDb)},
                                   {"bw1", static_cast<float>(jump.octaves)}};
        for (int band = 2; band <= 5; ++band) before["type" + std::to_string(band)] = 0.0f;
        host::PortValues after = before;
        after["freq1"] = static_cast<float>(jump.toHz);
        host::JumpSetup setup{monoUri, {before}, {after}};
        const double transient = host::jumpTransientDb(worldWithBundle(), setup, jump);
        EXPECT_LE(transient, 3.0);
        std::printf("%s: %.2f dB above the settled level\n", jump.name, transient);
    }
}

} // namespace
} // namespace orvane::lv2test
