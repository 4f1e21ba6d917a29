// --format, --bits, dither and --gain: the container and sample format asked
// for, rounding to nearest (no half-step bias) with or without TPDF dither,
// and gain applied after the equaliser.
#include "ScratchDirectory.h"
#include "SoundFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    // Runs render on in.wav with the given output name and options. A failed ASSERT returns from
    // this helper only, so the calling test carries on with its own checks.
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
    // The rows without --bits show the defaults, float for WAV and 24 bits for FLAC. The name
    // o.data says nothing about the container, so --format has to decide it.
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

// The lossy formats Debian's libsndfile writes, each with its quality scale:
// a better quality takes more bytes. Opus is offered only at its own rates.
TEST_F(OutputControlTest, OggOpusAndMp3AreWrittenWithAQuality) {
    Sound at48;
    at48.sampleRate = 48000;
    at48.samples = testSignal(48000, 8, 0.3);
    writeSound(scratch / "48k.wav", at48);
    struct Case {
        std::string name;
        int format;
    };
    for (const Case &c : {Case{"o.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS}, Case{"o.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
                          Case{"o.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}}) {
        SCOPED_TRACE(c.name);
        std::size_t sizes[2] = {};
        for (int index : {0, 1}) {
            const ToolRun run = runTool({"render", "48k.wav", c.name, "--quality", index == 0 ? "1" : "9"}, scratch.path());
            ASSERT_EQ(run.exitCode, 0) << run.errors;
            // Both runs write the same file, so the size is taken before quality 9 replaces the
            // result of quality 1.
            sizes[index] = fileContents(scratch / c.name).size();
            const Sound written = readSound(scratch / c.name);
            EXPECT_EQ(written.format, c.format);
            EXPECT_NEAR(static_cast<double>(written.frames()), 48000.0, 2000.0); // encoders pad to their frames
        }
        EXPECT_LT(sizes[0], sizes[1]);
    }
    const ToolRun opus = runTool({"render", "in.wav", "o.opus"}, scratch.path()); // 44.1 kHz
    EXPECT_EQ(opus.exitCode, 1);
    EXPECT_NE(opus.errors.find("Opus only supports sample rates"), std::string::npos) << opus.errors;
    const ToolRun lossless = runTool({"render", "in.wav", "o.flac", "--quality", "5"}, scratch.path());
    EXPECT_EQ(lossless.exitCode, 2);
    EXPECT_NE(lossless.errors.find("only ogg, opus and mp3 take a quality"), std::string::npos) << lossless.errors;
}

// Headerless input described as sox users describe it renders the same as
// the same samples with a header, from a file and from a pipe.
TEST_F(OutputControlTest, RawInputIsDescribedByRateChannelsAndEncoding) {
    render({"from-wav.wav", "--band", "2:gain=3"});
    struct Case {
        int subtype;
        std::vector<std::string> description;
    };
    // The rows differ in how much they spell out: signed integers without --input-bits are read as
    // 16 bits, and floating point as 32.
    const Case cases[] = {
        {SF_FORMAT_PCM_16, {"--encoding", "signed-integer"}},
        {SF_FORMAT_PCM_24, {"--encoding", "signed", "--input-bits", "24"}},
        {SF_FORMAT_FLOAT, {"--encoding", "floating-point", "--endian", "little"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.description[1]);
        // in.raw and headed.wav are written from the same input with the same subtype, so rounding
        // to 16 or 24 bits is equal on both sides and the renders can be compared for equality.
        Sound raw = input;
        raw.format = SF_FORMAT_RAW | c.subtype;
        writeSound(scratch / "in.raw", raw);
        Sound headed = input;
        headed.format = SF_FORMAT_WAV | c.subtype;
        writeSound(scratch / "headed.wav", headed);
        ASSERT_EQ(runTool({"render", "headed.wav", "a.wav", "--band", "2:gain=3"}, scratch.path()).exitCode, 0);
        std::vector<std::string> arguments{"render", "in.raw", "b.wav", "--band", "2:gain=3", "--rate", "44100",
                                           "--channels", "2"};
        arguments.insert(arguments.end(), c.description.begin(), c.description.end());
        const ToolRun fromFile = runTool(arguments, scratch.path());
        ASSERT_EQ(fromFile.exitCode, 0) << fromFile.errors;
        EXPECT_TRUE(readSound(scratch / "a.wav").samples == readSound(scratch / "b.wav").samples);
        std::string line = "orvane render - - --format au --band 2:gain=3 --rate 44100 --channels 2";
        for (const std::string &word : c.description)
            line += " " + word;
        // cat on both sides makes standard input and output pipes, which cannot seek, unlike the
        // files of the run above. The words are joined without quotes, which works because none
        // contains a space.
        ASSERT_EQ(runShell("cat in.raw | " + line + " | cat > c.au", scratch.path()).exitCode, 0);
        EXPECT_TRUE(readSound(scratch / "a.wav").samples == readSound(scratch / "c.au").samples);
    }
    // No description at all gives exit code 1, while one that is begun but incomplete gives 2. So
    // does a pairing that is not offered, unsigned integers of 16 bits.
    const ToolRun unknown = runTool({"render", "in.raw", "b.wav"}, scratch.path());
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.errors.find("headerless samples need --rate, --channels and --encoding"), std::string::npos)
        << unknown.errors;
    const ToolRun partial = runTool({"render", "in.raw", "b.wav", "--rate", "44100"}, scratch.path());
    EXPECT_EQ(partial.exitCode, 2);
    const ToolRun odd = runTool({"render", "in.raw", "b.wav", "--rate", "44100", "--channels", "2", "--encoding",
                                 "unsigned-integer", "--input-bits", "16"},
                                scratch.path());
    EXPECT_EQ(odd.exitCode, 2);
    EXPECT_NE(odd.errors.find("does not come in 16 bits"), std::string::npos) << odd.errors;
}

// On a terminal: no audio, and a progress line with the speed and the time
// left; -q leaves only warnings and errors.
TEST_F(OutputControlTest, TerminalsGetProgressButNeverAudioAndQuietKeepsToWarnings) {
    Sound minute;
    minute.sampleRate = 8000;
    // Seventy seconds at 8000 Hz, 560000 samples. With --block-size 1 below, each sample is a
    // block of its own, which draws the render out so that progress has time to appear.
    minute.samples = testSignal(8000 * 70, 6, 0.2);
    writeSound(scratch / "minute.wav", minute);
    const std::string tool = toolPath().string();
    // script runs the command on a pseudo terminal and sends its own log to /dev/null. Standard
    // output and standard error both go to that terminal, so the error text is looked for in
    // output.
    const ToolRun toTerminal =
        runShell("script -qec '" + tool + " render in.wav - --format wav' /dev/null", scratch.path());
    EXPECT_NE(toTerminal.output.find("standard output is a terminal"), std::string::npos) << toTerminal.output;
    EXPECT_EQ(toTerminal.output.find("RIFF"), std::string::npos);
    const ToolRun progress =
        runShell("script -qec '" + tool + " render minute.wav o.wav --block-size 1' /dev/null", scratch.path());
    EXPECT_NE(progress.output.find("x real time, "), std::string::npos) << progress.output;
    EXPECT_NE(progress.output.find(" left"), std::string::npos) << progress.output;
    const ToolRun piped = runTool({"render", "minute.wav", "o.wav"}, scratch.path());
    // A progress line is redrawn with carriage returns, so none may appear when standard error is
    // no terminal.
    EXPECT_EQ(piped.errors.find('\r'), std::string::npos);

    const ToolRun quiet = runTool({"render", "in.wav", "o.wav", "-q"}, scratch.path());
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.errors, "");
    // 20 dB is a factor of ten, which takes the signal past full scale. -q must let this warning
    // through, and only this line.
    const ToolRun loud = runTool({"render", "in.wav", "o.wav", "-q", "--gain", "20"}, scratch.path());
    EXPECT_EQ(loud.errors.rfind("orvane: warning: the output peaks at", 0), 0u) << loud.errors;
    EXPECT_EQ(std::count(loud.errors.begin(), loud.errors.end(), '\n'), 1) << loud.errors;
}

// Renders once to float and once per case to integers with the same band setting, then measures
// each stored value against the float one. The mean error shows a constant offset, the worst error
// a wrong rounding.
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
        // Dither is on unless refused, so the dithered cases pass no option.
        if (!c.dither)
            arguments.push_back("--no-dither");
        render(arguments);
        const std::vector<int32_t> stored = readIntegers(scratch / "int.wav");
        ASSERT_EQ(stored.size(), exact.size());
        // Full scale in steps: 32768 for 16 bits and 8388608 for 24.
        const double steps = std::ldexp(1.0, c.bits - 1);
        double sum = 0.0, worst = 0.0;
        std::size_t offStep = 0;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            // The integers arrive in the top bits of 32, so a 16-bit value of 3 is read as 3 *
            // 65536 and the shift by 16 brings it back.
            const double value = static_cast<double>(stored[i] >> (32 - c.bits));
            const double error = value - exact[i] * steps; // in steps
            sum += error;
            worst = std::max(worst, std::fabs(error));
            if (!c.dither) {
                // nearbyint rounds ties to even in the default rounding mode, so a value of 2.5
                // steps must be stored as 2.
                EXPECT_EQ(value, std::nearbyint(exact[i] * steps)) << i;
            }
            // Counts samples that did not go to the nearest step. Among 40000 samples dither must
            // give more than 2000 and plain rounding none.
            offStep += std::fabs(error) > 0.5 ? 1 : 0;
        }
        const double mean = sum / static_cast<double>(stored.size());
        // Triangular dither and rounding together spread the error by about half a step. Over
        // 40000 samples the mean then varies by about 0.5 / 200 = 0.0025, well inside 0.02.
        EXPECT_LT(std::fabs(mean), 0.02) << "a half-step bias would show as 0.5";
        // Plain rounding is off by at most half a step. Dither adds up to one step before the
        // rounding, hence 1.5.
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
        // Decibels of amplitude: -6 gives about 0.501 and 3.5 about 1.496. Both renders are float,
        // so no rounding to integer steps blurs the comparison.
        const double factor = std::pow(10.0, gainDb / 20.0);
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_NEAR(gained[i], plain[i] * factor, 1e-7) << i;
    }
}

} // namespace
