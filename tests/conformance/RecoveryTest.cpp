// After input no filter can take, or a band rung up past the float range by
// automation, the output is finite again within two polls, on its own.
#include "EqualiserRig.h"
#include "SampleMatch.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace orvane::conformance;

namespace {

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr int32_t blockSize = 100;
// A poll comes within 32 processed samples of any sample, and clears what the
// bad sample left; the promise leaves room for a second.
constexpr int32_t recoverySamples = 64;

// The index of the first non-finite sample in [from, to), or -1.
int32_t firstNonFinite(const float *samples, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i)
        if (!std::isfinite(samples[i])) return i;
    return -1;
}

void runInBlocks(EqualiserRig &rig, int32_t length) {
    for (int32_t start = 0; start < length; start += blockSize)
        rig.instance.process(start, std::min(blockSize, length - start));
}

} // namespace

TEST(Recovery, OutputIsFiniteAgainWithinTwoPollsOfTheLastBadInputSample) {
    const struct {
        const char *name;
        float value;
        int32_t run;
    } badInputs[] = {
        {"one NaN", notANumber, 1},
        {"one +inf", infinity, 1},
        {"one -inf", -infinity, 1},
        {"a run of NaNs", notANumber, 300},
        {"the largest float, then +inf", infinity, 2},
    };
    constexpr int32_t length = 6000, badAt = 1234;
    for (int16_t type = LoPass; type <= HiShelf; ++type) {
        for (const auto &bad : badInputs) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << bad.name);
            EqualiserRig rig(length);
            for (int32_t band = 0; band < bandCount; ++band)
                rig.setBand(band, {type, 50.0f + 300.0f * band, 0.9f, 0.1f});
            std::vector<float> input = noise(length);
            for (int32_t i = badAt; i < badAt + bad.run; ++i) input[i] = bad.value;
            if (bad.run == 2) input[badAt] = std::numeric_limits<float>::max();
            rig.setInput(input);
            rig.instance.initialise();
            runInBlocks(rig, length);

            const int32_t lastBad = badAt + bad.run - 1;
            EXPECT_NE(firstNonFinite(rig.output(), badAt, lastBad + 1), -1) << "the bad input must reach the output";
            EXPECT_EQ(firstNonFinite(rig.output(), lastBad + recoverySamples, length), -1);
            EXPECT_EQ(firstNonFinite(rig.output(), 0, badAt), -1);
        }
    }
}

// Each design is stable, but a redesign keeps the history, and narrow peaks
// whose frequencies leap every poll would ring up without bound: the polls
// hold every band within its bound, so the output never leaves the float range.
TEST(Recovery, BandsRungUpByFrequencyLeapsComeBackOnTheirOwn) {
    constexpr int32_t length = 96000, leapsEnd = 48000;
    EqualiserRig rig(length, 48000.0f);
    for (int32_t band = 0; band < bandCount; ++band) rig.setBand(band, {Peak, 100.0f, 2.0f, 0.003f});
    std::mt19937 random(5);
    std::uniform_real_distribution<float> octaves(0.0f, 10.0f);
    for (int32_t at = 0; at < leapsEnd; at += 32)
        for (int32_t band = 0; band < bandCount; ++band)
            rig.setControlFrom(freqPin(band), at, 2.0f * std::exp2(octaves(random))); // 20 Hz to 20 kHz
    rig.setInput(noise(length));
    rig.instance.initialise();
    runInBlocks(rig, length);

    EXPECT_EQ(firstNonFinite(rig.output(), 0, length), -1);
    // Not merely finite: the steady bands filter the noise again.
    double largest = 0.0;
    for (int32_t i = length - 4800; i < length; ++i) largest = std::max(largest, std::fabs(double(rig.output()[i])));
    EXPECT_LT(largest, 100.0);
    EXPECT_GT(largest, 0.01);
}
