// The plug-in, hosted through lilv in this process, against `orvane render`
// on the same file: the very same bits, whatever blocks the host runs.
#include "AllocationCounter.h"
#include "PluginRendering.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::lv2test {
namespace {

// The name also becomes the test's name suffix, so two cases must still differ once their
// punctuation and spaces have turned into underscores.
struct RenderCase {
    const char *name;
    int sampleRate;
    Settings settings;
};

// The labels must be spelled as the type ports' scale points are, or the lookup in controlValues
// throws. The last number of a band is a slope for LoShelf and HiShelf and a bandwidth for the
// other types, so {"LoShelf", 10, -20, 0.1f} sets slope3 while {"Peak", 20000, -20, 4} sets bw2.
const RenderCase renderCases[] = {
    {"the defaults",
     44100,
     {{"LoShelf", 200, 0, 1}, {"Peak", 500, 0, 1}, {"Peak", 2000, 0, 1}, {"Peak", 5000, 0, 1}, {"HiShelf", 15000, 0, 1}}},
    {"steady peaks",
     44100,
     {{"Peak", 200, 6, 1}, {"Peak", 500, -4, 1}, {"Peak", 2000, 3, 2}, {"Peak", 5000, -6, 1}, {"Peak", 15000, 2, 1}}},
    {"every type at 48 kHz",
     48000,
     {{"LoShelf", 123.5f, -7.25f, 0.75f},
      {"HiPass", 40, 0, 1.5f},
      {"Notch", 3000, 0, 0.25f},
      {"BandPass1", 800, 0, 2},
      {"HiShelf", 9000, 4.5f, 1}}},
    {"the rest of the types at 96 kHz",
     96000,
     {{"LoPass", 18000, 0, 1}, {"BandPass2", 250, 0, 3}, {"AllPass", 1200, 0, 1}, {"Peak", 7000, 9, 0.5f},
      {"Peak", 60, -3, 2}}},
    {"range edges",
     44100,
     {{"Peak", 10, 20, 0.02f}, {"Peak", 20000, -20, 4}, {"LoShelf", 10, -20, 0.1f}, {"HiShelf", 20000, 20, 1},
      {"HiShelf", 1000, 12, 0.1f}}},
};

// Each plan needs at least one size above zero: renderThroughPlugin cycles through the sizes until
// the sound is used up, and a plan of zeros alone would never advance.
const BlockPlan blockPlans[] = {
    {{256}, false, 256},
    {{1}, false, 256},
    // Empty runs among odd sizes, and runs far beyond what was announced and
    // beyond the adaptor's own chunk.
    {{0, 37, 0, 1025, 3, 4103, 64}, false, 64},
    {{113}, true, 256},
};

// GoogleTest finds this by argument-dependent lookup when it reports a parameter; without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const RenderCase &c, std::ostream *out) { *out << c.name; }

class PluginRenderTest : public ::testing::TestWithParam<RenderCase> {};

// The tool renders once per case and each block plan is held against that one result, so the plans
// are also shown to agree with one another.
TEST_P(PluginRenderTest, MatchesTheToolBitForBitForEveryBlockPlan) {
    const RenderCase &c = GetParam();
    ScratchFolder scratch;
    const std::string input = scratch.file("input.wav");
    const Sound sound{c.sampleRate, 1, testSignal(c.sampleRate, 2.5)};
    // The samples go to the tool as a float file, so that both renderings start from the same
    // values, with no conversion to integers in between.
    writeMonoFloatWav(input, sound.sampleRate, sound.samples);
    const std::vector<float> expected = renderThroughTool(scratch, input, c.settings);
    ASSERT_EQ(expected.size(), sound.samples.size());
    // Without this guard, a plug-in that merely copied its input could pass whenever the tool's
    // render equalled the input too.
    ASSERT_NE(firstDifference(expected, sound.samples), -1) << "the settings should change the sound";

    for (const BlockPlan &plan : blockPlans) {
        const std::vector<float> rendered = renderThroughPlugin(sound, c.settings, plan);
        const long at = firstDifference(rendered, expected);
        EXPECT_EQ(at, -1) << "blocks starting " << plan.sizes.front() << (plan.inPlace ? ", in place" : "")
                          << ": first difference at sample " << at;
    }
}

// GoogleTest takes only letters, digits and underscores in the suffix, so "range edges" becomes
// "range_edges".
INSTANTIATE_TEST_SUITE_P(Settings, PluginRenderTest, ::testing::ValuesIn(renderCases),
                         [](const auto &param) {
                             std::string name = param.param.name;
                             // std::isalnum is undefined for negative values, which a plain char
                             // can hold, hence the cast.
                             for (char &ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Sets band 1 alone and passes the whole sound in a single run. The gain of 9 dB matters: at 0 dB
// a peak and a shelf would both be flat, and neighbouring types could not be told apart.
std::vector<float> renderWithFirstType(const Sound &sound, float type) {
    host::HostedLv2Plugin plugin(worldWithBundle(), monoUri, sound.sampleRate, 256);
    plugin.setControl("freq1", 1000.0f);
    plugin.setControl("gain1", 9.0f);
    plugin.setControl("bw1", 1.0f);
    plugin.setControl("type1", type);
    std::vector<float> output(sound.samples.size());
    plugin.connectAudio({sound.samples.data()}, {output.data()});
    plugin.run(static_cast<uint32_t>(sound.samples.size()));
    return output;
}

// Hosts send the enumeration as a float, and not every host keeps to the
// scale points.
TEST(PluginControls, ATypeBetweenOrBeyondTheListTakesTheNearestType) {
    const Sound sound{44100, 1, testSignal(44100, 0.3)};
    // 7.4 and 7.6 straddle a rounding boundary, 10 and 1000 lie above the last type and are held
    // to 9, and -3 is held to 0. NAN has no nearest type and is expected to give the band's
    // default.
    const struct {
        float sent;
        float meant;
    } cases[] = {{7.4f, 7}, {7.6f, 8}, {0.49f, 0}, {10, 9}, {1000, 9}, {-3, 0}, {NAN, 8 /* band 1's LoShelf */}};
    for (const auto &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.sent));
        const std::vector<float> meant = renderWithFirstType(sound, c.meant);
        EXPECT_EQ(firstDifference(renderWithFirstType(sound, c.sent), meant), -1);
        // The neighbour sounds different, so a wrong rounding would show.
        EXPECT_NE(firstDifference(renderWithFirstType(sound, c.meant == 9 ? 8 : c.meant + 1), meant), -1);
    }
}

TEST(PluginRealTime, RunsAllocateNothingEvenWhenEveryControlMoves) {
    const Sound sound{44100, 1, testSignal(44100, 0.5)};
    host::HostedLv2Plugin plugin(worldWithBundle(), monoUri, sound.sampleRate, 512);
    std::vector<float> output(sound.samples.size());
    const uint32_t sizes[] = {0, 1, 512, 5000, 77};
    size_t position = 0;
    AllocationCount during{0, 0};
    // The sizes repeat every five blocks. The first is an empty run, and 5000 goes far beyond the
    // 512 announced.
    for (int block = 0; position < sound.samples.size(); ++block) {
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(sizes[block % 5], sound.samples.size() - position));
        // Glides, type changes and bypass fades on every block.
        plugin.setControl("enabled", static_cast<float>(block % 3 != 0));
        for (int band = 1; band <= 5; ++band) {
            const std::string n = std::to_string(band);
            plugin.setControl("freq" + n, 100.0f * band + 37.0f * block);
            // The gain steps from -6 to 6 dB over 13 blocks. The periods of the switch, gain,
            // slope and type differ (3, 13, 16 and 10 blocks), so their combinations keep
            // changing.
            plugin.setControl("gain" + n, static_cast<float>(block % 13) - 6.0f);
            plugin.setControl("bw" + n, 0.5f + 0.01f * block);
            plugin.setControl("slope" + n, 0.2f + 0.05f * static_cast<float>(block % 16));
            plugin.setControl("type" + n, static_cast<float>((block + band) % 10));
        }
        plugin.connectAudio({sound.samples.data() + position}, {output.data() + position});
        // The counts are taken right around run, because building the port names and connecting
        // the buffers may allocate and must not be charged to the plug-in.
        const AllocationCount before = allocationsSoFar();
        plugin.run(count);
        const AllocationCount made = allocationsSoFar() - before;
        during.allocations += made.allocations;
        during.releases += made.releases;
        position += count;
    }
    // Releases are checked as well as allocations, since freeing memory can stall an audio thread
    // just as allocating can.
    EXPECT_EQ(during.allocations, 0u);
    EXPECT_EQ(during.releases, 0u);
    for (float sample : output) ASSERT_TRUE(std::isfinite(sample));
}

// The output starts at 7, which is neither the input's 0.25 nor silence, so both copying and
// clearing would show.
TEST(PluginRealTime, ARunOfNoSamplesWritesNothing) {
    host::HostedLv2Plugin plugin(worldWithBundle(), monoUri, 44100, 256);
    std::vector<float> input(8, 0.25f), output(8, 7.0f);
    plugin.connectAudio({input.data()}, {output.data()});
    plugin.run(0);
    for (float sample : output) EXPECT_EQ(sample, 7.0f);
}

// A host that deactivates and activates again (a transport reset) must get
// the filter back as new, not ringing with what came before nor gliding from
// the controls it had.
TEST(PluginLifecycle, ActivatingAgainStartsAfresh) {
    const Sound sound{44100, 1, testSignal(44100, 0.2)};
    host::HostedLv2Plugin fresh(worldWithBundle(), monoUri, sound.sampleRate, 256);
    host::HostedLv2Plugin reused(worldWithBundle(), monoUri, sound.sampleRate, 256);
    fresh.setControl("gain1", 12.0f);
    reused.setControl("gain1", -12.0f);

    std::vector<float> expected(sound.samples.size()), output(sound.samples.size());
    std::vector<float> noise(4096);
    // The noise runs through `reused` alone, at -12 dB, and leaves it with filter memory and a
    // gain that `fresh` never had.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = std::sin(0.37f * static_cast<float>(i));
    std::vector<float> discarded(noise.size());
    reused.connectAudio({noise.data()}, {discarded.data()});
    reused.run(static_cast<uint32_t>(noise.size()));
    // Set while inactive: the first run after activation starts there, without a glide.
    reused.setControl("gain1", 12.0f);
    reused.reactivate();

    const auto length = static_cast<uint32_t>(sound.samples.size());
    fresh.connectAudio({sound.samples.data()}, {expected.data()});
    fresh.run(length);
    // Until this call the ports still point at the noise buffers, which hold only 4096 samples, so
    // it has to come before the run.
    reused.connectAudio({sound.samples.data()}, {output.data()});
    reused.run(length);
    EXPECT_EQ(firstDifference(output, expected), -1);
}

} // namespace
} // namespace orvane::lv2test
