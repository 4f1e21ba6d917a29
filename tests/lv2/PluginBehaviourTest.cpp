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

// Values no range allows, in every control at once and then as a jump from
// sane ones: limited to the ranges, NaN keeping the last value.
TEST(HostileControls, NeverMakeTheOutputNonFinite) {
    const Sound sound{44100, 1, testSignal(44100, 0.5)};
    for (float hostile : {NAN, INFINITY, -INFINITY, 1e30f, -1e30f}) {
        SCOPED_TRACE(hostile);
        host::HostedLv2Plugin plugin(worldWithBundle(), monoUri, sound.sampleRate, 256);
        std::vector<float> output(sound.samples.size());
        for (size_t done = 0; done < sound.samples.size(); done += 256) {
            // Sane for the first 0.1 s, hostile after: a glide towards it.
            const bool now = done >= 4410;
            for (int band = 1; band <= 5; ++band) {
                for (const char *control : bandControls) {
                    if (now) plugin.setControl(control + std::to_string(band), hostile);
                }
            }
            if (now) plugin.setControl("enabled", hostile);
            const auto count = static_cast<uint32_t>(std::min<size_t>(256, sound.samples.size() - done));
            plugin.connectAudio({sound.samples.data() + done}, {output.data() + done});
            plugin.run(count);
        }
        for (float sample : output) ASSERT_TRUE(std::isfinite(sample));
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

// Control changes between runs, as a host's automation makes them.
struct ControlChange {
    size_t atSample;
    const char *symbol;
    float value;
};

// Runs in blocks of 256, applying each change before the block that starts
// at its sample; the stereo plug-in gets `right` on its second channel.
struct Rendered {
    std::vector<float> left, right;
};

Rendered renderWithChanges(const char *uri, const std::vector<float> &left, const std::vector<float> &right,
                           const host::PortValues &initial, const std::vector<ControlChange> &changes,
                           bool inPlace = false) {
    host::HostedLv2Plugin plugin(worldWithBundle(), uri, 44100, 256);
    for (const auto &[symbol, value] : initial) plugin.setControl(symbol, value);
    Rendered out{left, right};
    std::vector<float> outLeft(left.size()), outRight(right.size());
    const bool stereo = plugin.audioInputs() == 2;
    for (size_t done = 0; done < left.size(); done += 256) {
        for (const ControlChange &change : changes) {
            if (change.atSample == done) plugin.setControl(change.symbol, change.value);
        }
        const auto count = static_cast<uint32_t>(std::min<size_t>(256, left.size() - done));
        float *l = inPlace ? out.left.data() + done : outLeft.data() + done;
        float *r = inPlace ? out.right.data() + done : outRight.data() + done;
        if (stereo) plugin.connectAudio({inPlace ? l : left.data() + done, inPlace ? r : right.data() + done}, {l, r});
        else plugin.connectAudio({inPlace ? l : left.data() + done}, {l});
        plugin.run(count);
    }
    if (!inPlace) out = {outLeft, outRight};
    return out;
}

std::vector<float> sine(double frequency, double amplitude, size_t length) {
    std::vector<float> samples(length);
    for (size_t i = 0; i < length; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(6.283185307179586 * frequency * static_cast<double>(i) / 44100.0));
    return samples;
}

float largestStep(const std::vector<float> &samples, size_t from, size_t to) {
    float largest = 0.0f;
    for (size_t i = std::max<size_t>(from, 1); i < to; ++i) largest = std::max(largest, std::fabs(samples[i] - samples[i - 1]));
    return largest;
}

const host::PortValues boostAt1k = {{"type1", 7}, {"freq1", 1000}, {"gain1", 12}, {"bw1", 1},
                                    {"type2", 0}, {"type3", 0},    {"type4", 0},  {"type5", 0}};

// Switching the filter out and in again crossfades: no sample steps further
// than the filtered tone itself does, and once faded out the input passes
// untouched. Ardour and fil4 call this port "enabled".
TEST(Bypass, CrossfadesWithoutAClickAndThenPassesTheInputUntouched) {
    constexpr size_t off = 256 * 40, on = 256 * 80, length = 256 * 120;
    const std::vector<float> tone = sine(1000, 0.5, length);
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "separate buffers");
        const std::vector<float> output =
            renderWithChanges(monoUri, tone, {}, boostAt1k, {{off, "enabled", 0}, {on, "enabled", 1}}, inPlace).left;
        const float filteredStep = largestStep(output, off / 2, off);
        EXPECT_GT(filteredStep, 3.0f * largestStep(tone, 0, length)) << "the boost should be heard";
        EXPECT_LE(largestStep(output, off / 2, length), 1.05f * filteredStep);
        // Faded out within a few milliseconds, then the input's very bits.
        const size_t faded = off + 256 * 2;
        const std::vector<float> bypassed(output.begin() + faded, output.begin() + on);
        EXPECT_EQ(firstDifference(bypassed, std::vector<float>(tone.begin() + faded, tone.begin() + on)), -1);
        // Faded in again: the boost is back.
        EXPECT_GT(largestStep(output, on + 256 * 20, length), 0.95f * filteredStep);
    }
}

// Both channels take the one set of controls, each through a module of its
// own: every change, glide and fade lands on both alike.
TEST(Stereo, EachChannelIsTheMonoPluginWithTheSameControls) {
    const Sound sound{44100, 1, testSignal(44100, 1.0)};
    const std::vector<float> right = sine(330, 0.4, sound.samples.size());
    const host::PortValues initial = {{"type1", 8}, {"freq1", 150}, {"gain1", 5}, {"slope1", 0.6f},
                                      {"type3", 7}, {"freq3", 2500}, {"gain3", -6}, {"bw3", 0.7f}};
    const std::vector<ControlChange> changes = {
        {256 * 20, "freq3", 400}, {256 * 40, "enabled", 0}, {256 * 60, "enabled", 1},
        {256 * 70, "type2", 2},   {256 * 90, "gain1", -9},
    };
    const Rendered stereo = renderWithChanges(stereoUri, sound.samples, right, initial, changes);
    const Rendered leftAlone = renderWithChanges(monoUri, sound.samples, {}, initial, changes);
    const Rendered rightAlone = renderWithChanges(monoUri, right, {}, initial, changes);
    EXPECT_EQ(firstDifference(stereo.left, leftAlone.left), -1);
    EXPECT_EQ(firstDifference(stereo.right, rightAlone.left), -1);
    EXPECT_NE(firstDifference(stereo.right, right), -1) << "the right channel should be filtered";
}

} // namespace
} // namespace orvane::lv2test
