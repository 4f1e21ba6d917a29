// Pipes, batches and leftovers, as a shell user meets them: "-" for standard
// input and output through real pipes, several inputs into --output-dir, the
// response table on standard output, and nothing left behind by kill -9.
#include "ScratchDirectory.h"
#include "SoundFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace orvane::tooltest;

namespace {

const std::string bands = "--band 1:type=HiPass,freq=60 --band 3:gain=5,q=1.4 --band 5:type=HiShelf,freq=6000,gain=-3,bw=1";

class PipeAndBatchTest : public ::testing::Test {
protected:
    ScratchDirectory scratch;

    void SetUp() override {
        for (const auto &[name, format] : {std::pair<std::string, int>{"in.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                                           {"in.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
                                           {"in.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT}}) {
            Sound sound;
            sound.sampleRate = 44100;
            sound.channels = 2;
            sound.format = format;
            sound.samples = interleave({testSignal(30000, 1, 0.3), testSignal(30000, 2, 0.3)});
            writeSound(scratch / name, sound);
        }
    }

    ToolRun shell(const std::string &line) { return runShell(line, scratch.path()); }
};

TEST_F(PipeAndBatchTest, PipedRendersEqualRendersOfFiles) {
    struct Case {
        std::string input, format, extension;
    };
    const Case cases[] = {{"in.flac", "wav", ".wav"}, {"in.wav", "flac", ".flac"}, {"in.aiff", "aiff", ".aiff"},
                          {"in.wav", "au", ".au"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input + " to " + c.format);
        const ToolRun file = shell("orvane render " + c.input + " file" + c.extension + " " + bands);
        ASSERT_EQ(file.exitCode, 0) << file.errors;
        const ToolRun piped = shell("cat " + c.input + " | orvane render - - --format " + c.format + " " + bands +
                                    " | cat > piped" + c.extension);
        ASSERT_EQ(piped.exitCode, 0) << piped.errors;
        EXPECT_NE(piped.errors.find("rendered standard input -> standard output"), std::string::npos) << piped.errors;
        const Sound a = readSound(scratch / ("file" + c.extension));
        const Sound b = readSound(scratch / ("piped" + c.extension));
        EXPECT_EQ(a.format, b.format);
        EXPECT_EQ(a.frames(), 30000);
        EXPECT_TRUE(a.samples == b.samples);
    }
    // Raw samples stream as they are.
    ASSERT_EQ(shell("orvane render in.wav - --format raw --bits 16 " + bands + " < in.wav > a.raw").exitCode, 0);
    ASSERT_EQ(shell("orvane render in.wav b.raw " + bands + " --bits 16").exitCode, 0);
    EXPECT_EQ(fileContents(scratch / "a.raw").size(), 30000u * 2 * 2);
    EXPECT_TRUE(fileContents(scratch / "a.raw") == fileContents(scratch / "b.raw"));
}

TEST_F(PipeAndBatchTest, ABatchRendersEachInputUnderItsOwnName) {
    std::filesystem::create_directory(scratch / "out");
    const ToolRun batch = shell("orvane render in.wav in.flac in.aiff --output-dir out --bits 24 " + bands);
    ASSERT_EQ(batch.exitCode, 0) << batch.errors;
    EXPECT_EQ(batch.output, "");
    for (const char *name : {"in.wav", "in.flac", "in.aiff"}) {
        SCOPED_TRACE(name);
        const std::string alone = std::string("alone-") + name;
        ASSERT_EQ(shell(std::string("orvane render ") + name + " " + alone + " --bits 24 " + bands).exitCode, 0);
        EXPECT_TRUE(readIntegers(scratch / "out" / name) == readIntegers(scratch / alone));
        EXPECT_NE(batch.errors.find(std::string("out/") + name), std::string::npos);
    }
    // With --format the names take its extension, so two inputs may collide.
    const ToolRun collision = shell("orvane render in.wav in.aiff --output-dir out --format flac");
    EXPECT_EQ(collision.exitCode, 1);
    EXPECT_NE(collision.errors.find("two inputs would both be written to out/in.flac"), std::string::npos);
    const ToolRun converted = shell("orvane render in.wav --output-dir out --format flac --bits 16");
    ASSERT_EQ(converted.exitCode, 0) << converted.errors;
    EXPECT_EQ(readSound(scratch / "out" / "in.flac").format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
}

// Output must begin before input ends: the writer holds back the second half
// of its input until the first output has arrived, which deadlocks (and the
// guard's timeout ends it) unless the render streams. Where the format goes
// back to fill in lengths, the output is spooled and appears only at the end.
// A float WAV's PEAK chunk carries the second it was written at: two renders
// of the same sound that straddle a second differ there alone.
std::string withoutPeakTime(std::string wav) {
    const size_t peak = wav.find("PEAK");
    constexpr size_t timeAt = 12, timeSize = 4; // after the chunk's id, size and version
    if (peak != std::string::npos && peak + timeAt + timeSize <= wav.size()) wav.replace(peak + timeAt, timeSize, timeSize, '\0');
    return wav;
}

TEST_F(PipeAndBatchTest, APipeStreamsInBothDirections) {
    const std::string whole = fileContents(scratch / "in.wav");
    std::ofstream(scratch / "first.part", std::ios::binary) << whole.substr(0, whole.size() / 2);
    std::ofstream(scratch / "second.part", std::ios::binary) << whole.substr(whole.size() / 2);
    for (const char *format : {"au", "flac", "raw"}) {
        SCOPED_TRACE(format);
        std::filesystem::remove(scratch / "held");
        const ToolRun run = shell(std::string("mkfifo held && timeout 20 sh -c '") +
                                  "(cat first.part; read go < held; cat second.part) | " +
                                  toolPath().string() + " render - - --format " + format + " --bits 16 " + bands +
                                  // dd reads no further than it writes, unlike head
                                  " | (dd bs=1 count=2000 status=none > streamed.out; echo go > held; cat >> streamed.out)'");
        ASSERT_EQ(run.exitCode, 0) << "no output before the input ended: " << run.errors;
        ASSERT_EQ(shell(std::string("orvane render in.wav whole.out --format ") + format + " --bits 16 " + bands)
                      .exitCode,
                  0);
        if (std::string(format) == "raw") {
            EXPECT_TRUE(fileContents(scratch / "streamed.out") == fileContents(scratch / "whole.out"));
        } else {
            // A stream's header says its length is unknown; the sound is the same.
            const Sound streamed = readSound(scratch / "streamed.out");
            EXPECT_EQ(streamed.frames(), 30000);
            EXPECT_TRUE(streamed.samples == readSound(scratch / "whole.out").samples);
        }
    }
    const ToolRun spooled = shell("cat in.wav | orvane render - - --format wav " + bands + " | cat > spooled.wav");
    ASSERT_EQ(spooled.exitCode, 0) << spooled.errors;
    ASSERT_EQ(shell("orvane render in.wav file.wav " + bands).exitCode, 0);
    EXPECT_TRUE(withoutPeakTime(fileContents(scratch / "spooled.wav")) ==
                withoutPeakTime(fileContents(scratch / "file.wav")));
}

// Every input is checked before the first render; a bad one is reported and
// the others still render, and the end says how many failed. Parallel jobs
// write the same bytes as one at a time.
TEST_F(PipeAndBatchTest, ABatchChecksEveryInputFirstRendersTheRestAndCountsFailures) {
    std::ofstream(scratch / "text.wav") << "not audio";
    Sound low;
    low.sampleRate = 8000;
    low.samples = testSignal(4000, 5);
    writeSound(scratch / "low.wav", low); // band 2 at 5 kHz lies above its Nyquist frequency
    for (const char *jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const std::string out = std::string("out") + jobs;
        std::filesystem::create_directory(scratch / out);
        const ToolRun run = shell("orvane render in.wav text.wav in.flac low.wav in.aiff --output-dir " + out +
                                  " --jobs " + jobs + " --bits 24 --band 2:freq=5000");
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        const auto firstRendered = run.errors.find("orvane: rendered");
        EXPECT_LT(run.errors.find("cannot read input text.wav"), firstRendered) << run.errors;
        EXPECT_LT(run.errors.find("band 2: frequency 5000 Hz is outside"), firstRendered) << run.errors;
        EXPECT_NE(run.errors.find("orvane: error: 2 of 5 inputs failed"), std::string::npos) << run.errors;
        for (const char *name : {"in.wav", "in.flac", "in.aiff"})
            EXPECT_TRUE(std::filesystem::exists(scratch / out / name)) << name;
        for (const char *name : {"text.wav", "low.wav"})
            EXPECT_FALSE(std::filesystem::exists(scratch / out / name)) << name;
    }
    for (const char *name : {"in.wav", "in.flac", "in.aiff"})
        EXPECT_TRUE(fileContents(scratch / "out1" / name) == fileContents(scratch / "out3" / name)) << name;
    const ToolRun clean = shell("orvane render in.wav in.flac --output-dir out1 -q");
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.errors, "");
}

TEST_F(PipeAndBatchTest, TheResponseTableAndJsonGoToStandardOutput) {
    ASSERT_EQ(shell("orvane response --csv r.csv " + bands).exitCode, 0);
    const ToolRun csv = shell("orvane response --csv - " + bands);
    ASSERT_EQ(csv.exitCode, 0) << csv.errors;
    EXPECT_TRUE(csv.output == fileContents(scratch / "r.csv"));
    EXPECT_EQ(csv.errors.find("warning"), std::string::npos);
}

TEST_F(PipeAndBatchTest, KillingARenderLeavesNothingBesideTheTarget) {
    Sound longSound;
    longSound.samples = testSignal(48000 * 40, 3);
    writeSound(scratch / "long.wav", longSound);
    std::ofstream(scratch / "kept.wav") << "what was there before";
    const auto before = scratch.entries();
    // Block size 1 keeps the render busy long enough to be killed midway.
    const ToolRun run = shell("orvane render long.wav kept.wav --block-size 1 & pid=$!; sleep 0.5; "
                              "kill -9 $pid; wait $pid; echo $?");
    EXPECT_EQ(run.output, "137\n") << "the render should still have been running";
    EXPECT_EQ(scratch.entries(), before);
    EXPECT_EQ(fileContents(scratch / "kept.wav"), "what was there before");
}

} // namespace
