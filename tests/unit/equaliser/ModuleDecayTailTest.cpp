// After a burst of sound, silence must not drive the band histories or the
// output into subnormal numbers, which are slow on the host's processor: the
// tail is filtered until the bands come to rest, and from then on skipped.
#include "EqualiserRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

using Setting = std::array<BandSetting, bandCount>;

struct TailCase {
    const char *label;
    Setting bands;
};

const TailCase tailCases[] = {
    {"flat defaults",
     {{{Peak, 200.0f, 0.0f, 3.0f},
       {Peak, 500.0f, 0.0f, 3.0f},
       {Peak, 2000.0f, 0.0f, 3.0f},
       {Peak, 5000.0f, 0.0f, 3.0f},
       {Peak, 15000.0f, 0.0f, 3.0f}}}},
    {"boosts and cuts",
     {{{LoShelf, 100.0f, 12.0f, 0.707f},
       {Peak, 1000.0f, -12.0f, 1.0f},
       {Peak, 3000.0f, 20.0f, 0.1f},
       {HiShelf, 10000.0f, -6.0f, 1.0f},
       {Notch, 60.0f, 0.0f, 0.3f}}}},
    {"pass and stop",
     {{{HiPass, 30.0f, 0.0f, 1.9f},
       {LoPass, 18000.0f, 0.0f, 1.9f},
       {BandPass2, 1000.0f, 0.0f, 0.5f},
       {AllPass, 300.0f, 0.0f, 1.0f},
       {BandPass1, 5000.0f, 0.0f, 0.01f}}}},
    // The first bands fall silent long before the last one stops ringing.
    {"fast bands ahead of a slow resonance",
     {{{LoPass, 18000.0f, 0.0f, 1.9f},
       {HiShelf, 12000.0f, -6.0f, 1.0f},
       {Peak, 8000.0f, 6.0f, 2.0f},
       {AllPass, 10000.0f, 0.0f, 1.0f},
       {BandPass1, 1000.0f, 0.0f, 0.005f}}}},
    // A common bass lift, which an offset against subnormals once held above silence for good.
    {"low shelf lift",
     {{{LoShelf, 80.0f, 6.0f, 1.0f},
       {Peak, 500.0f, 0.0f, 3.0f},
       {Peak, 2000.0f, 0.0f, 3.0f},
       {Peak, 5000.0f, 0.0f, 3.0f},
       {Peak, 15000.0f, 0.0f, 3.0f}}}},
    // Every type low, boosted hard and narrow: tails of several seconds.
    {"low loud and narrow",
     {{{Peak, 30.0f, 12.0f, 0.05f},
       {LoShelf, 20.0f, 20.0f, 0.5f},
       {HiShelf, 40.0f, -20.0f, 0.5f},
       {BandPass1, 30.0f, 0.0f, 0.05f},
       {LoPass, 20.0f, 0.0f, 0.05f}}}},
    {"low and narrow other types",
     {{{HiPass, 20.0f, 0.0f, 0.05f},
       {BandPass2, 30.0f, 0.0f, 0.05f},
       {Notch, 25.0f, 0.0f, 0.05f},
       {AllPass, 20.0f, 0.0f, 0.05f},
       {Peak, 40.0f, -12.0f, 0.05f}}}},
};

bool subnormal(double value) { return std::fpclassify(value) == FP_SUBNORMAL; }
bool subnormal(float value) { return std::fpclassify(value) == FP_SUBNORMAL; }

void setUp(EqualiserRig &rig, const Setting &bands) {
    rig.module.initialise();
    rig.bindBuffers();
    for (int k = 0; k < bandCount; ++k) rig.setBand(k, bands[k]);
}

void playNoise(EqualiserRig &rig, int blocks) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    for (int b = 0; b < blocks; ++b) {
        for (float &x : rig.input) x = noise(random);
        rig.run();
    }
}

class DecayTail : public ::testing::TestWithParam<TailCase> {};

bool atExactRest(const EqualiserRig &rig) {
    for (int k = 0; k < bandCount; ++k) {
        const BandFilter &band = rig.module.band(k);
        for (double value : {band.x1, band.x2, band.y1, band.y2})
            if (value != 0.0) return false;
    }
    return true;
}

// Two minutes at 44.1 kHz, more than the slowest case needs to come to rest.
constexpr int silentBlocks = 120 * 44100 / EqualiserRig::blockSize;

TEST_P(DecayTail, SilenceAfterABurstNeverLeavesSubnormalValuesAndComesToRest) {
    EqualiserRig rig;
    setUp(rig, GetParam().bands);
    playNoise(rig, 4410 / EqualiserRig::blockSize);

    std::fill(rig.input.begin(), rig.input.end(), 0.0f);
    int subnormalHistories = 0;
    int subnormalOutputs = 0;
    int blocksToRest = -1;
    for (int b = 0; b < silentBlocks && blocksToRest < 0; ++b) {
        rig.run();
        for (int k = 0; k < bandCount; ++k) {
            const BandFilter &band = rig.module.band(k);
            for (double value : {band.x1, band.x2, band.y1, band.y2}) subnormalHistories += subnormal(value);
        }
        for (float y : rig.output) subnormalOutputs += subnormal(y);
        if (atExactRest(rig)) blocksToRest = b;
    }
    EXPECT_EQ(subnormalHistories, 0);
    EXPECT_EQ(subnormalOutputs, 0);
    ASSERT_GE(blocksToRest, 0) << "the tail never came to rest";

    // At rest, silence is skipped: no poll counts it and the zeros go straight out.
    const int32_t pollCounterAtRest = rig.module.samplesSincePoll();
    rig.run();
    EXPECT_EQ(rig.module.samplesSincePoll(), pollCounterAtRest);
    EXPECT_TRUE(atExactRest(rig));
    for (float y : rig.output) EXPECT_EQ(y, 0.0f);
}

std::string caseName(const ::testing::TestParamInfo<TailCase> &info) {
    std::string name = info.param.label;
    for (char &c : name)
        if (c == ' ') c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Settings, DecayTail, ::testing::ValuesIn(tailCases), caseName);

bool sameBits(const BandFilter &x, const BandFilter &y) {
    const double xs[] = {x.b0, x.b1, x.b2, x.a1, x.a2, x.x1, x.x2, x.y1, x.y2};
    const double ys[] = {y.b0, y.b1, y.b2, y.a1, y.a2, y.x1, y.x2, y.y1, y.y2};
    return std::memcmp(xs, ys, sizeof xs) == 0 && x.currentType == y.currentType &&
           x.cachedFrequency == y.cachedFrequency && x.cachedBandwidth == y.cachedBandwidth &&
           x.cachedGain == y.cachedGain;
}

TEST_P(DecayTail, SilenceAtRestLeavesTheModuleExactlyAsItWasWhateverTheOutputBufferHeld) {
    EqualiserRig rig;
    setUp(rig, GetParam().bands);
    playNoise(rig, 3);
    std::fill(rig.input.begin(), rig.input.end(), 0.0f);
    for (int b = 0; b < silentBlocks && !atExactRest(rig); ++b) rig.run();
    ASSERT_TRUE(atExactRest(rig));
    const std::array<BandFilter, bandCount> bandsBefore = {rig.module.band(0), rig.module.band(1),
                                                           rig.module.band(2), rig.module.band(3),
                                                           rig.module.band(4)};
    const int32_t pollCounterBefore = rig.module.samplesSincePoll();

    for (int i = 0; i < EqualiserRig::blockSize; ++i) {
        rig.input[i] = i % 3 == 0 ? -0.0f : 0.0f;
        rig.output[i] = i % 5 == 0 ? 0.5f : std::nanf(""); // a host's stale or unwritten slots
    }
    // Controls that would redesign every band if a poll happened.
    for (int k = 0; k < bandCount; ++k) rig.setControls(k, {Peak, 4321.0f, -7.0f, 0.4f}, 0, EqualiserRig::blockSize);
    rig.run();

    for (int k = 0; k < bandCount; ++k) EXPECT_TRUE(sameBits(rig.module.band(k), bandsBefore[k])) << "band " << k + 1;
    EXPECT_EQ(rig.module.samplesSincePoll(), pollCounterBefore);
    for (int i = 0; i < EqualiserRig::blockSize; ++i) {
        EXPECT_EQ(rig.output[i], 0.0f) << i;
        EXPECT_EQ(std::signbit(rig.output[i]), std::signbit(rig.input[i])) << i;
    }
}

} // namespace
