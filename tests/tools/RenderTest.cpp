// The render command against the module run directly through the host
// emulator: same samples bit for bit, each channel on its own, and formats
// kept on request.
#include "DirectHost.h"
#include "ScratchDirectory.h"
#include "SoundFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace orvane::tooltest;

namespace {

// Index of the first sample whose bits differ, or -1.
long firstDifference(const std::vector<float> &a, const std::vector<float> &b) {
    // Vectors of different length count as differing at the end of the shorter one: 100 samples
    // against 90 that agree so far give 90, and an empty one gives 0. So -1 comes back only when
    // both length and bits agree.
    if (a.size() != b.size())
        return static_cast<long>(std::min(a.size(), b.size()));
    // Comparing bytes is stricter than ==: 0.0f and -0.0f count as different, while two NaNs with
    // the same bits count as equal.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0)
            return static_cast<long>(i);
    return -1;
}

// Settings that use every kind of design, with the same values written for
// the tool and for the direct run.
const std::vector<std::string> mixedBandOptions{
    "--band", "1:type=HiPass,freq=40,bw=1.5",   "--band", "2:type=LoShelf,freq=150,gain=4.5,bw=1",
    "--band", "3:type=Peak,freq=900,gain=-7,bw=0.7", "--band", "4:type=Notch,freq=3000,bw=0.3",
    "--band", "5:type=HiShelf,freq=8000,gain=+3,bw=1"};
// Each entry holds type, frequency, gain and bandwidth, in band order. The type is a number here
// and a name above: 1 is HiPass, 7 LoShelf, 6 Peak, 4 Notch and 8 HiShelf. The two lists must
// change together, or the comparison with the direct run fails for no fault of the tool.
const DirectBands mixedBands{{{1, 40, 0, 1.5}, {7, 150, 4.5, 1}, {6, 900, -7, 0.7}, {4, 3000, 0, 0.3}, {8, 8000, 3, 1}}};

// Takes the first list by value and appends to that copy, so shared lists such as mixedBandOptions
// stay unchanged and calls can be nested.
std::vector<std::string> concat(std::vector<std::string> first, const std::vector<std::string> &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Tests write their inputs into the scratch directory and hand the tool bare file names, which
// resolve there because run passes that directory along. GoogleTest builds a new fixture for each
// test, so no test sees another's files.
class RenderTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;

    ToolRun run(const std::vector<std::string> &arguments) { return runTool(arguments, scratch.path()); }
};

// Renders the same samples twice, once by the tool through files and once in this process through
// the emulator, and demands equal bits. A tolerance would hide differences in how the settings or
// blocks reach the module.
TEST_F(RenderTest, MatchesTheModuleRunDirectlyThroughTheEmulator) {
    struct Case {
        int sampleRate;
        int blockSize;
        std::vector<std::string> extra;
    };
    // The first case passes no --block-size yet is compared with a direct run in blocks of 256.
    // The length of 12345 frames is a multiple of neither 256 nor 1000, so both runs end on a
    // partial block: 12345 = 48 * 256 + 57 = 12 * 1000 + 345.
    const Case cases[] = {{48000, 256, {}}, {44100, 1, {"--block-size", "1"}}, {96000, 1000, {"--block-size", "1000"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.sampleRate) + ", block " + std::to_string(c.blockSize));
        Sound input;
        input.sampleRate = c.sampleRate;
        input.samples = testSignal(12345, 3);
        writeSound(scratch / "in.wav", input);

        const ToolRun result = run(concat(concat({"render", "in.wav", "out.wav"}, mixedBandOptions), c.extra));
        ASSERT_EQ(result.exitCode, 0) << result.errors;
        EXPECT_EQ(result.output, "") << "summaries go to standard error";
        EXPECT_NE(result.errors.find("12345 frames x 1 channel"), std::string::npos) << result.errors;
        EXPECT_NE(result.errors.find("real time"), std::string::npos) << result.errors;

        const Sound output = readSound(scratch / "out.wav");
        EXPECT_EQ(output.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        EXPECT_EQ(output.sampleRate, c.sampleRate);
        EXPECT_EQ(output.channels, 1);
        const std::vector<float> expected = renderThroughEmulator(input.samples, c.sampleRate, c.blockSize, mixedBands);
        EXPECT_EQ(firstDifference(output.samples, expected), -1);
        // Without this check a render that merely copied its input would pass, if the direct run
        // did the same.
        EXPECT_NE(firstDifference(output.samples, input.samples), -1) << "the bands changed nothing";
    }
}

// Each option names only some keys of its band, and bands 2 and 3 are not named at all. The type
// "hishelf" in lower case must be taken as well.
TEST_F(RenderTest, SettingsLeftOutTakeThePinDefaults) {
    Sound input;
    input.samples = testSignal(6000, 11);
    writeSound(scratch / "in.wav", input);
    const ToolRun result = run({"render", "in.wav", "out.wav", "--band", "1:gain=6", "--band", "4:type=LoPass",
                                "--band", "5:type=hishelf,gain=-4"});
    ASSERT_EQ(result.exitCode, 0) << result.errors;

    // Only what the options set departs from the defaults: gain 6 in band 1, type 0 (LoPass) in
    // band 4, type 8 and gain -4 in band 5. Band 1 thus stays a peak at 200 Hz, 3 octaves wide.
    DirectBands defaults{{{6, 200, 6, 3}, {6, 500, 0, 3}, {6, 2000, 0, 3}, {0, 5000, 0, 3}, {8, 15000, -4, 3}}};
    // The input keeps the sample rate a new Sound starts with, so the 48000 passed here has to
    // match that default.
    EXPECT_EQ(firstDifference(readSound(scratch / "out.wav").samples,
                              renderThroughEmulator(input.samples, 48000, 256, defaults)),
              -1);
}

// Compares three routes to the same settings: preset plus one override, options alone, and the
// direct run. The last catches an error that the first two would share.
TEST_F(RenderTest, PresetFileGivesTheSameAsBandOptionsAndOptionsOverrideIt) {
    Sound input;
    input.samples = testSignal(8000, 5);
    writeSound(scratch / "in.wav", input);
    // Band 2 uses the long key names and band 3 the short ones, so both spellings are covered. The
    // gain of 9 is there to be overridden.
    std::ofstream(scratch / "preset.toml") << "[band2]\ntype = \"LoShelf\"\nfrequency_hz = 150\ngain_db = 9\n"
                                              "bandwidth_octaves = 1\n\n[band3]\ntype = \"Peak\"\nfreq = 900\n"
                                              "gain = -7\nbw = 0.7\n";

    // The option replaces the gain alone: band 2 goes from 9 to 4.5 dB and keeps its type, 150 Hz
    // and one octave from the preset.
    ASSERT_EQ(run({"render", "in.wav", "preset.wav", "--preset", "preset.toml", "--band", "2:gain=4.5"}).exitCode, 0);
    ASSERT_EQ(run({"render", "in.wav", "options.wav", "--band", "2:type=LoShelf,freq=150,gain=4.5,bw=1", "--band",
                   "3:type=Peak,freq=900,gain=-7,bw=0.7"})
                  .exitCode,
              0);
    const std::vector<float> fromPreset = readSound(scratch / "preset.wav").samples;
    EXPECT_EQ(firstDifference(fromPreset, readSound(scratch / "options.wav").samples), -1);
    DirectBands bands{{{6, 200, 0, 3}, {7, 150, 4.5, 1}, {6, 900, -7, 0.7}, {6, 5000, 0, 3}, {6, 15000, 0, 3}}};
    EXPECT_EQ(firstDifference(fromPreset, renderThroughEmulator(input.samples, 48000, 256, bands)), -1);
}

// Renders three channels in one file, then each of them as a mono file with the same options.
// Filter state shared between channels, or samples taken from the wrong one, would change bits.
TEST_F(RenderTest, EachChannelIsFilteredAsIfItWereAlone) {
    const int frames = 9000;
    std::vector<std::vector<float>> channels{testSignal(frames, 1), testSignal(frames, 2, 0.8), testSignal(frames, 3, 0.1)};
    channels[2].assign(frames, 0.0f); // a silent channel beside loud ones
    // A single impulse at frame 3000 gives the filters something to ring on, while anything
    // leaking in from the loud channels would show against the silence around it.
    channels[2][frames / 3] = 0.9f;
    Sound input;
    input.sampleRate = 44100;
    input.channels = 3;
    input.samples = interleave(channels);
    writeSound(scratch / "three.wav", input);
    ASSERT_EQ(run(concat({"render", "three.wav", "three-out.wav"}, mixedBandOptions)).exitCode, 0);
    const Sound together = readSound(scratch / "three-out.wav");
    ASSERT_EQ(together.channels, 3);

    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        Sound mono;
        mono.sampleRate = 44100;
        mono.samples = channels[channel];
        writeSound(scratch / "mono.wav", mono);
        ASSERT_EQ(run(concat({"render", "mono.wav", "mono-out.wav"}, mixedBandOptions)).exitCode, 0);
        EXPECT_EQ(firstDifference(together.channel(channel), readSound(scratch / "mono-out.wav").samples), -1);
    }
}

TEST_F(RenderTest, KeepFormatWritesTheInputsFormat) {
    struct Case {
        const char *name;
        int format;
        double stepSize; // one quantisation step
    };
    // A step is one unit of the stored integer on a scale where full scale is 1: 2^-15 for 16 bits
    // and 2^-23 for 24.
    const Case cases[] = {
        {"in16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1.0 / 32768},
        {"in24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1.0 / 8388608},
        {"in16.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1.0 / 32768},
        {"in24.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1.0 / 8388608},
        {"in16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1.0 / 32768},
        {"in24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1.0 / 8388608},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sound input;
        input.sampleRate = 32000;
        input.channels = 2;
        input.format = c.format;
        input.samples = interleave({testSignal(5000, 7, 0.2), testSignal(5000, 8, 0.2)}); // room for the boost
        writeSound(scratch / c.name, input);
        // The output takes the input's extension, ".wav" from "in16.wav", so that the name agrees
        // with the format to be kept.
        const std::string extension = std::string(c.name).substr(std::string(c.name).find('.'));

        // With every band flat and no dither the stored integers come back
        // unchanged: rounding to nearest leaves a value on a step where it is.
        ASSERT_EQ(run({"render", c.name, "flat" + extension, "--keep-format", "--no-dither"}).exitCode, 0);
        const Sound flat = readSound(scratch / ("flat" + extension));
        EXPECT_EQ(flat.format, c.format);
        EXPECT_EQ(flat.sampleRate, 32000);
        EXPECT_EQ(flat.channels, 2);
        EXPECT_EQ(readIntegers(scratch / ("flat" + extension)), readIntegers(scratch / c.name));

        // Filtered, it is the float render rounded to the format's steps,
        // with up to one step of dither either way.
        const std::vector<std::string> boost{"--band", "3:gain=6"};
        ASSERT_EQ(run(concat({"render", c.name, "kept" + extension, "--keep-format"}, boost)).exitCode, 0);
        ASSERT_EQ(run(concat({"render", c.name, "float.wav"}, boost)).exitCode, 0);
        const Sound kept = readSound(scratch / ("kept" + extension));
        const Sound floating = readSound(scratch / "float.wav");
        EXPECT_EQ(kept.format, c.format);
        EXPECT_EQ(floating.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ASSERT_EQ(kept.samples.size(), floating.samples.size());
        double worst = 0.0;
        for (std::size_t i = 0; i < kept.samples.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(kept.samples[i]) - floating.samples[i]));
        // Rounding adds at most half a step to the dither's one, which makes 1.5; at 16 bits that
        // is 1.5 / 32768, about 0.000046. The bound holds only while nothing clips.
        EXPECT_LE(worst, 1.5 * c.stepSize);
        // Shows that the boost reached the file; the bound above compares two renders with each
        // other and neither with the input.
        EXPECT_NE(readIntegers(scratch / ("kept" + extension)), readIntegers(scratch / c.name));
    }
}

TEST_F(RenderTest, PcmOutputClipsBeyondFullScaleAndSaysSo) {
    Sound input;
    input.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The loop below turns every even sample negative, so the signal alternates between -0.9 and
    // 0.9. A gain of 12 dB is a factor of about 3.98 and takes 0.9 to roughly 3.6, far beyond full
    // scale.
    input.samples.assign(4000, 0.9f);
    for (std::size_t i = 0; i < input.samples.size(); i += 2)
        input.samples[i] = -0.9f; // a full-scale square at Nyquist, which a high shelf lifts above 1
    writeSound(scratch / "loud.wav", input);
    const ToolRun result =
        run({"render", "loud.wav", "loud-out.wav", "--keep-format", "--band", "5:type=HiShelf,freq=5000,gain=12,bw=1"});
    // Clipping is reported on standard error but does not fail the render.
    ASSERT_EQ(result.exitCode, 0) << result.errors;
    EXPECT_NE(result.errors.find("clipped"), std::string::npos) << result.errors;
    // The integers come back scaled to 32 bits whatever the file's depth, so the highest 16-bit
    // value reads as 32767 * 65536 = 2147418112, which still fits an int.
    const std::vector<int32_t> stored = readIntegers(scratch / "loud-out.wav");
    const auto [lowest, highest] = std::minmax_element(stored.begin(), stored.end());
    // Wrapped samples would flip sign; clipped ones sit at the rails.
    EXPECT_EQ(*highest, 32767 * 65536);
    EXPECT_EQ(*lowest, INT32_MIN); // -32768 scaled to 32 bits
}

} // namespace
