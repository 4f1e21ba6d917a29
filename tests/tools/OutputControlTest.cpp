// --format, --bits, dither and --gain: the container and sample format asked
// for, rounding to nearest (no half-step bias) with or without TPDF dither,
// and gain applied after the equaliser.
#include "ScratchDirectory.h"
#include "SoundFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace orvane::tooltest;

namespace {

class OutputControlTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;
    Sound input;

    void SetUp() override {
        input.sampleRate = 44100;
        input.channels = 2;
        input.samples = interleave({testSignal(20000, 3, 0.3), testSignal(20000, 4, 0.3)});
        writeSound(scratch / "in.wav", input);
    }

    void render(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"render", "in.wav"});
        const ToolRun run = runTool(arguments, scratch.path());
        ASSERT_EQ(run.exitCode, 0) << run.errors;
    }
};

TEST_F(OutputControlTest, FormatAndBitsChooseWhatIsWritten) {
    struct Case {
        std::vector<std::string> arguments;
        int format;
    };
    const Case cases[] = {
        {{"o.wav"}, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {{"o.flac"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
        {{"o.flac", "--bits", "16"}, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {{"o.aif", "--bits", "24"}, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {{"o.wav", "--bits", "32"}, SF_FORMAT_WAV | SF_FORMAT_PCM_32},
        {{"o.au", "--bits", "float"}, SF_FORMAT_AU | SF_FORMAT_FLOAT},
        {{"o.data", "--format", "w64", "--bits", "16"}, SF_FORMAT_W64 | SF_FORMAT_PCM_16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.front());
        render(c.arguments);
        const Sound written = readSound(scratch / c.arguments.front());
        EXPECT_EQ(written.format, c.format);
        EXPECT_EQ(written.sampleRate, 44100);
        EXPECT_EQ(written.channels, 2);
        EXPECT_EQ(written.frames(), input.frames());
    }
}

TEST_F(OutputControlTest, IntegersAreRoundedToNearestAndDitherIsUnbiasedTriangularNoise) {
    render({"float.wav", "--band", "3:gain=4"});
    const std::vector<float> exact = readSound(scratch / "float.wav").samples;
    struct Case {
        int bits;
        bool dither;
    };
    for (const Case c : {Case{16, false}, Case{16, true}, Case{24, false}, Case{24, true}}) {
        SCOPED_TRACE(std::to_string(c.bits) + (c.dither ? " bits, dithered" : " bits"));
        std::vector<std::string> arguments{"int.wav", "--band", "3:gain=4", "--bits", std::to_string(c.bits)};
        if (!c.dither)
            arguments.push_back("--no-dither");
        render(arguments);
        const std::vector<int32_t> stored = readIntegers(scratch / "int.wav");
        ASSERT_EQ(stored.size(), exact.size());
        const double steps = std::ldexp(1.0, c.bits - 1);
        double sum = 0.0, worst = 0.0;
        std::size_t offStep = 0;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const double value = static_cast<double>(stored[i] >> (32 - c.bits));
            const double error = value - exact[i] * steps; // in steps
            sum += error;
            worst = std::max(worst, std::fabs(error));
            if (!c.dither) {
                EXPECT_EQ(value, std::nearbyint(exact[i] * steps)) << i;
            }
            offStep += std::fabs(error) > 0.5 ? 1 : 0;
        }
        const double mean = sum / static_cast<double>(stored.size());
        EXPECT_LT(std::fabs(mean), 0.02) << "a half-step bias would show as 0.5";
        EXPECT_LE(worst, c.dither ? 1.5 : 0.5);
        // Triangular dither over ±1 step moves a good share of samples past the nearest step.
        if (c.dither)
            EXPECT_GT(offStep, stored.size() / 20);
        else
            EXPECT_EQ(offStep, 0u);
    }
}

TEST_F(OutputControlTest, GainIsAppliedAfterTheEqualiser) {
    render({"plain.wav", "--band", "2:type=HiPass,freq=300"});
    const std::vector<float> plain = readSound(scratch / "plain.wav").samples;
    for (double gainDb : {-6.0, 3.5}) {
        SCOPED_TRACE(gainDb);
        render({"gained.wav", "--band", "2:type=HiPass,freq=300", "--gain", std::to_string(gainDb)});
        const std::vector<float> gained = readSound(scratch / "gained.wav").samples;
        ASSERT_EQ(gained.size(), plain.size());
        const double factor = std::pow(10.0, gainDb / 20.0);
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_NEAR(gained[i], plain[i] * factor, 1e-7) << i;
    }
}

} // namespace
