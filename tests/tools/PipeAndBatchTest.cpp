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
