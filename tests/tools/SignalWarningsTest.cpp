// What the tool must say about the signal, and what --clamp must do: each
// case a render whose standard error must hold a line, with the exit status
// 0 unless --strict, which fails the run.
#include "ScratchDirectory.h"
#include "SoundFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace orvane::tooltest;

namespace {

// Counts matches by restarting the search one character after each hit, so overlapping matches
// count too: "aa" occurs twice in "aaa".
std::size_t occurrences(const std::string &text, const std::string &part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Gives each test its own directory holding four inputs: a clean one, one with a NaN, one that a
// boost drives past full scale, and one cut short. The tests run the tool with that directory as
// its working directory, so the bare file names in their arguments resolve there.
class SignalWarningsTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;

    void SetUp() override {
        Sound quiet;
        // One channel of 4800 samples, 0.1 s at the default 48000 Hz. testSignal stays within 2.3
        // times its level, here 0.46, so the sound has room below full scale until a gain is asked
        // for.
        quiet.samples = testSignal(4800, 2, 0.2);
        writeSound(scratch / "quiet.wav", quiet);

        Sound broken = quiet;
        // With one channel, sample 1000 is also frame 1000, and 1000 / 48000 is the 0.021 s that
        // the expected warning gives.
        broken.samples[1000] = std::numeric_limits<float>::quiet_NaN();
        writeSound(scratch / "nan.wav", broken);

        Sound loud;
        loud.samples.assign(4800, 0.9f);
        for (std::size_t i = 0; i < loud.samples.size(); i += 2)
            loud.samples[i] = -0.9f; // a square at Nyquist, which a high shelf lifts above full scale
        writeSound(scratch / "loud.wav", loud);

        // The header declares more sound than the file holds.
        const std::string whole = fileContents(scratch / "quiet.wav");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a test starts the tool on it.
        std::ofstream(scratch / "short.wav", std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
};

// Runs every case without and with --strict. The same warning must appear both times and standard
// output must stay empty; only the exit status differs, 0 or 1.
TEST_F(SignalWarningsTest, EachProblemIsReportedAndFailsTheRunOnlyWhenStrict) {
    // Option and value are separate words because no shell splits them. A lift of 12 dB is a
    // factor of about 4, which takes the 0.9 square to about 3.6.
    const std::vector<std::string> lift{"--band", "5:type=HiShelf,freq=5000,gain=12,bw=1"};
    struct Case {
        std::vector<std::string> arguments;
        std::string warning;
    };
    // The loud input is expected to be reported as clipped at 16 bits, and merely as a peak when
    // --bits is left out. Both texts end at the plus sign, so the exact peak is not pinned. The
    // 19200 bytes of the last case are 4800 samples of 4 bytes each, the full length of quiet.wav.
    const Case cases[] = {
        {{"render", "nan.wav", "out.wav"}, "not finite (NaN or infinite), the first at frame 1000 (0.021 s) in channel 1"},
        {{"render", "loud.wav", "out.wav", "--bits", "16", lift[0], lift[1]}, "samples were clipped at full scale; the peak was +"},
        {{"render", "loud.wav", "out.wav", lift[0], lift[1]}, "the output peaks at +"},
        {{"render", "quiet.wav", "out.wav", "--gain", "20"}, "above full scale"},
        {{"render", "short.wav", "out.wav"}, "input short.wav is truncated: its header declares 19200 bytes"},
    };
    for (const Case &c : cases) {
        for (bool strict : {false, true}) {
            std::vector<std::string> arguments = c.arguments;
            if (strict)
                arguments.push_back("--strict");
            SCOPED_TRACE(c.warning + (strict ? " (strict)" : ""));
            const ToolRun run = runTool(arguments, scratch.path());
            EXPECT_EQ(run.exitCode, strict ? 1 : 0) << run.errors;
            EXPECT_NE(run.errors.find(c.warning), std::string::npos) << run.errors;
            EXPECT_EQ(run.output, "");
        }
    }
    // The count is what the file holds.
    const ToolRun nan = runTool({"render", "nan.wav", "nan-out.wav"}, scratch.path());
    // The expected number is counted from the rendered file, not taken to be one, because a filter
    // with feedback can carry a single NaN into later samples.
    std::size_t nonFinite = 0;
    for (float sample : readSound(scratch / "nan-out.wav").samples)
        nonFinite += std::isfinite(sample) ? 0 : 1;
    // Without this, a render that lost the NaN could go on to be compared with a message about 0
    // samples.
    EXPECT_GT(nonFinite, 0u);
    EXPECT_NE(nan.errors.find("warning: " + std::to_string(nonFinite) + " output samples are not finite"),
              std::string::npos) << nan.errors;

    // And a clean render says nothing of the kind.
    const ToolRun clean = runTool({"render", "quiet.wav", "out.wav", "--bits", "16", "--strict"}, scratch.path());
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.errors.find("warning"), std::string::npos) << clean.errors;
}

// Renders each input twice, once with a value beyond its limit and --clamp, once with the limit
// itself and no --clamp. The note must appear exactly once, and both renders must hold identical
// samples, which shows that the value named in the note is the one used.
TEST_F(SignalWarningsTest, ClampLimitsEachValueOnceAndDesignsWhatItSays) {
    struct Case {
        std::vector<std::string> asked;  // beyond what the module takes
        std::vector<std::string> within; // what --clamp must make of it
        std::string note;
        int sampleRate;
    };
    // The upper frequency limit depends on the sample rate. The last case expects 15200 Hz, which
    // is 0.475 of 32000; the same share of 48000 would be 22800, so there the fixed 20000 Hz
    // applies first. A shelf's width is reported as q even when it was given as bw.
    const Case cases[] = {
        {{"--band", "2:freq=30000"}, {"--band", "2:freq=20000"}, "band 2: frequency 30000 Hz is limited to 20000 Hz", 48000},
        {{"--band", "2:freq=3"}, {"--band", "2:freq=10"}, "frequency 3 Hz is limited to 10 Hz", 48000},
        {{"--band", "3:gain=26"}, {"--band", "3:gain=20"}, "band 3: gain 26 dB is limited to 20 dB", 48000},
        {{"--band", "4:type=LoShelf,bw=40"}, {"--band", "4:type=LoShelf,bw=20"}, "band 4: q 40 is limited to 20", 48000},
        {{"--band", "1:freq=16000"}, {"--band", "1:freq=15200"}, "frequency 16000 Hz is limited to 15200 Hz", 32000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.note);
        Sound input;
        input.sampleRate = c.sampleRate;
        input.samples = testSignal(6000, 5);
        // Rewritten for each case because the sample rate belongs to the file, not to the
        // arguments.
        writeSound(scratch / "in.wav", input);
        std::vector<std::string> asked{"render", "in.wav", "clamped.wav", "--clamp"};
        asked.insert(asked.end(), c.asked.begin(), c.asked.end());
        std::vector<std::string> within{"render", "in.wav", "within.wav"};
        within.insert(within.end(), c.within.begin(), c.within.end());
        const ToolRun clamped = runTool(asked, scratch.path());
        // The output names are reused by the next case, so going on after a failed run could
        // compare a file left from the case before.
        ASSERT_EQ(clamped.exitCode, 0) << clamped.errors;
        EXPECT_EQ(occurrences(clamped.errors, c.note), 1u) << clamped.errors;
        const ToolRun plain = runTool(within, scratch.path());
        ASSERT_EQ(plain.exitCode, 0) << plain.errors;
        // The limit itself must pass unremarked without --clamp. The 32000 Hz case stays silent
        // too, since band 5's default of 15000 Hz is still below 15200.
        EXPECT_EQ(plain.errors.find("limited"), std::string::npos) << plain.errors;
        // Compares lengths and samples exactly, with no tolerance.
        EXPECT_TRUE(readSound(scratch / "clamped.wav").samples == readSound(scratch / "within.wav").samples);
    }
}

// Each limit the documentation names, at its value, just inside and just
// outside, in every unit the width takes; at or inside, --clamp has nothing
// to change and says nothing.
TEST_F(SignalWarningsTest, EveryLimitIsAcceptedAtItsValueAndRefusedJustBeyond) {
    struct Case {
        std::string band;
        bool accepted;
    };
    // Shelves hold q to the same 0.001 to 20 as bw, while an all-pass takes q=1000, so the limit
    // on q depends on the band's type. The 20000 Hz limit applies because quiet.wav is at 48000
    // Hz.
    const Case cases[] = {
        {"2:freq=10", true},     {"2:freq=10.001", true},     {"2:freq=9.999", false},
        {"2:freq=20000", true},  {"2:freq=19999", true},      {"2:freq=20001", false},
        {"2:gain=20", true},     {"2:gain=-20", true},        {"2:gain=20.001", false}, {"2:gain=-20.001", false},
        {"2:bw=0.001", true},    {"2:bw=0.0011", true},       {"2:bw=0.000999", false},
        {"2:bw=20", true},       {"2:bw=19.99", true},        {"2:bw=20.001", false},
        {"2:type=LoShelf,bw=0.001", true}, {"2:type=HiShelf,q=0.001", true}, {"2:type=HiShelf,q=0.000999", false},
        {"2:type=LoShelf,q=20", true},     {"2:type=LoShelf,q=20.001", false},
        {"2:type=Notch,bw=0.001", true},   {"2:type=BandPass1,bw=0.000999", false},
        {"2:type=AllPass,q=1000", true},   {"2:type=Peak,q=0.001", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.band);
        const ToolRun plain = runTool({"render", "quiet.wav", "out.wav", "--band", c.band}, scratch.path());
        EXPECT_EQ(plain.exitCode, c.accepted ? 0 : 1) << plain.errors;
        // A refusal must also point to the option that would get the value through.
        if (!c.accepted)
            EXPECT_NE(plain.errors.find("; pass --clamp to limit it"), std::string::npos) << plain.errors;
        // With --clamp the run succeeds either way; a value outside gives one note, a value at or
        // inside the limit none.
        const ToolRun clamped = runTool({"render", "quiet.wav", "out.wav", "--clamp", "--band", c.band}, scratch.path());
        EXPECT_EQ(clamped.exitCode, 0) << clamped.errors;
        EXPECT_EQ(occurrences(clamped.errors, "is limited to"), c.accepted ? 0u : 1u) << clamped.errors;
    }
}

// An integer format has no NaN or infinity: those samples become 0, are
// counted once, and are not clipping.
TEST_F(SignalWarningsTest, NonFiniteSamplesAreWrittenAsZeroInIntegersAndNeverCountedAsClipped) {
    Sound infinite;
    infinite.samples = testSignal(4800, 2, 0.2);
    infinite.samples[1000] = std::numeric_limits<float>::infinity();
    infinite.samples[1001] = -std::numeric_limits<float>::infinity();
    writeSound(scratch / "inf.wav", infinite);
    // The float render keeps infinities and NaNs, so it serves as the map of which output samples
    // the integer renders must have replaced.
    const ToolRun floats = runTool({"render", "inf.wav", "float.wav"}, scratch.path());
    ASSERT_EQ(floats.exitCode, 0) << floats.errors;
    const std::vector<float> reference = readSound(scratch / "float.wav").samples;
    for (const char *bits : {"16", "24"}) {
        SCOPED_TRACE(bits);
        const ToolRun run = runTool({"render", "inf.wav", "int.wav", "--bits", bits, "--no-dither"}, scratch.path());
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.errors.find("clipped"), std::string::npos) << run.errors;
        // One message covers the whole run, however many samples are affected.
        EXPECT_EQ(occurrences(run.errors, "not finite"), 1u) << run.errors;
        EXPECT_NE(run.errors.find("; written as 0"), std::string::npos) << run.errors;
        const std::vector<int32_t> written = readIntegers(scratch / "int.wav");
        // The loop below indexes both vectors with the same i, so their lengths must agree first.
        ASSERT_EQ(written.size(), reference.size());
        std::size_t nonFinite = 0;
        for (std::size_t i = 0; i < written.size(); ++i)
            if (!std::isfinite(reference[i])) {
                ++nonFinite;
                EXPECT_EQ(written[i], 0) << "sample " << i;
            }
        // Makes sure that the loop had something to check.
        EXPECT_GT(nonFinite, 0u);
    }
}

// A file cut short in any container the tool reads, or a decoder that fails
// part-way: what came before is rendered, and the warning names the frame
// where the sound stopped, which is where the output ends.
TEST_F(SignalWarningsTest, ATruncatedInputInEveryFormatRendersWhatIsThereAndSaysWhereItStopped) {
    const int formats[] = {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
                           SF_FORMAT_AU | SF_FORMAT_FLOAT,   SF_FORMAT_W64 | SF_FORMAT_PCM_16,
                           SF_FORMAT_FLAC | SF_FORMAT_PCM_16, SF_FORMAT_RF64 | SF_FORMAT_PCM_16,
                           SF_FORMAT_CAF | SF_FORMAT_PCM_16};
    for (int format : formats) {
        SCOPED_TRACE(format);
        Sound whole;
        whole.channels = 2;
        whole.format = format;
        // Two interleaved channels of 96000 frames, 2 s at the default rate.
        whole.samples = testSignal(2 * 96000, 12);
        writeSound(scratch / "whole.snd", whole);
        const std::string bytes = fileContents(scratch / "whole.snd");
        // Keeps 60 percent of the bytes. For 16-bit WAV, at 4 bytes a frame, that leaves roughly
        // 57600 of the 96000 frames.
        std::ofstream(scratch / "cut.snd", std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);
        for (bool strict : {false, true}) {
            std::vector<std::string> arguments{"render", "cut.snd", "out.wav"};
            if (strict)
                arguments.push_back("--strict");
            const ToolRun run = runTool(arguments, scratch.path());
            EXPECT_EQ(run.exitCode, strict ? 1 : 0) << run.errors;
            const auto at = run.errors.find("warning: input cut.snd ");
            // Must stop here when nothing is found, since substr would throw on that position.
            ASSERT_NE(at, std::string::npos) << run.errors;
            // Cuts out this one line, so that a frame number elsewhere in the messages cannot
            // satisfy the check below.
            const std::string warning = run.errors.substr(at, run.errors.find('\n', at) - at);
            const int64_t rendered = readSound(scratch / "out.wav").frames();
            EXPECT_GT(rendered, 0);
            EXPECT_LT(rendered, whole.frames());
            EXPECT_NE(warning.find("frame " + std::to_string(rendered)), std::string::npos) << warning;
        }
    }
}

// At 22050 Hz the limit is 0.475 of the rate, 10473.75 Hz, below band 5's default of 15000. No
// --band was given, so the run must succeed without --clamp and only mention the change.
TEST_F(SignalWarningsTest, ADefaultTheUserNeverChoseIsLimitedWithANoteNotRefused) {
    Sound input;
    input.sampleRate = 22050;
    input.samples = testSignal(3000, 6);
    writeSound(scratch / "low.wav", input);
    const ToolRun run = runTool({"render", "low.wav", "out.wav"}, scratch.path());
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find("band 5: the default frequency 15000 Hz is limited to 10473.8 Hz"), std::string::npos)
        << run.errors;
    // The summary shows the value designed, not the one asked for.
    EXPECT_NE(run.errors.find("5 Peak, 10.474 kHz"), std::string::npos) << run.errors;
}

} // namespace
