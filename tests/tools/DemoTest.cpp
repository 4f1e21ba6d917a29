// The demo as a new user runs it: one command, four files, their paths printed.
#include "ResponseTable.h"
#include "ScratchDirectory.h"
#include "SoundFiles.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

using namespace orvane::tooltest;

namespace {

// Root mean square, summed in double to keep precision over many samples: {0.5, -0.5} gives
// sqrt(0.5 / 2) = 0.5. An empty vector gives 0/0, a NaN, which fails the > checks below.
double rms(const std::vector<float> &samples) {
    double sum = 0.0;
    for (float sample : samples)
        sum += static_cast<double>(sample) * sample;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(DemoTest, WritesThePhraseItsRenderAndThePresetsResponse) {
    ScratchDirectory scratch;
    const ToolRun run = runTool({"demo", "--output-dir", "demo"}, scratch.path());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    for (const char *name : {"demo-input.wav", "demo-output.wav", "demo-response.png", "demo-response.csv"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "demo" / name));
        EXPECT_NE(run.output.find(std::string("demo/") + name), std::string::npos) << run.output;
    }

    const Sound input = readSound(scratch / "demo" / "demo-input.wav");
    const Sound output = readSound(scratch / "demo" / "demo-output.wav");
    EXPECT_EQ(input.sampleRate, 48000);
    EXPECT_EQ(input.channels, 2);
    // At least three seconds at the 48000 Hz checked above.
    EXPECT_GE(input.frames(), 3 * 48000);
    EXPECT_EQ(output.sampleRate, 48000);
    EXPECT_EQ(output.channels, 2);
    EXPECT_EQ(output.frames(), input.frames());
    for (int channel = 0; channel < 2; ++channel) {
        // Checked per channel, so one silent channel cannot hide behind the other.
        EXPECT_GT(rms(input.channel(channel)), 0.01);
        EXPECT_GT(rms(output.channel(channel)), 0.01);
    }
    EXPECT_NE(input.samples, output.samples);

    // The plotted preset does something, or the plot would show nothing.
    const std::vector<ResponseRow> rows = readResponseTable(scratch / "demo" / "demo-response.csv");
    // The largest distance from 0 dB in either direction, so a cut counts like a boost. With no
    // rows it stays 0 and the check below fails.
    double widest = 0.0;
    for (const ResponseRow &row : rows)
        widest = std::max(widest, std::fabs(row.overallDb));
    EXPECT_GT(widest, 1.0);
}

// Two runs into separate directories must agree, which rules out anything random or time dependent
// in the phrase or the render.
TEST(DemoTest, IsTheSameOnEveryRun) {
    ScratchDirectory scratch;
    ASSERT_EQ(runTool({"demo", "-o", "first"}, scratch.path()).exitCode, 0);
    ASSERT_EQ(runTool({"demo", "-o", "second"}, scratch.path()).exitCode, 0);
    for (const char *name : {"demo-input.wav", "demo-output.wav"}) {
        SCOPED_TRACE(name);
        // Samples, not bytes: the header carries the time of writing.
        const std::vector<float> first = readSound(scratch / "first" / name).samples;
        // Two empty reads would compare equal, so an empty first one has to fail on its own.
        EXPECT_FALSE(first.empty());
        EXPECT_TRUE(first == readSound(scratch / "second" / name).samples);
    }
    std::ifstream first(scratch / "first" / "demo-response.csv"), second(scratch / "second" / "demo-response.csv");
    const std::string a((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    const std::string b((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
    // Compared as one bool, so a difference does not print both tables in full.
    EXPECT_TRUE(a == b);
}

} // namespace
