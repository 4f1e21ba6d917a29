// The peaking and shelf types repeat only the work whose input changed; a
// redesign must still land exactly where a fresh design from the same values
// lands, and the limits must hold whichever input changed.
#include "SectionResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace {

struct Controls {
    float frequencyHz;
    float bandwidthOctaves;
    float gainDb;
};

constexpr Controls before{1000.0f, 1.0f, 6.0f};

// Which of the three inputs move from `before` in the redesign.
enum Change { Frequency = 1, Bandwidth = 2, Gain = 4 };

Controls changed(int mask) {
    return {mask & Frequency ? 3150.0f : before.frequencyHz, mask & Bandwidth ? 2.5f : before.bandwidthOctaves,
            mask & Gain ? -9.0f : before.gainDb};
}

class Redesign : public ::testing::TestWithParam<std::tuple<BandType, int>> {
protected:
    void SetUp() override { useSampleRate(48000.0); }
};

TEST_P(Redesign, EqualsAFreshDesignFromTheNewValues) {
    const auto [type, mask] = GetParam();
    const Controls now = changed(mask);
    BandFilter band = designed(type, before.frequencyHz, before.bandwidthOctaves, before.gainDb);
    band.design(type, now.frequencyHz, now.bandwidthOctaves, now.gainDb, testRadiansPerHertz);
    const BandFilter fresh = designed(type, now.frequencyHz, now.bandwidthOctaves, now.gainDb);

    EXPECT_TRUE(sameCoefficients(band, fresh));
    EXPECT_EQ(band.cachedFrequency, now.frequencyHz);
    EXPECT_EQ(band.cachedBandwidth, now.bandwidthOctaves);
    EXPECT_EQ(band.cachedGain, now.gainDb);
}

// Mask 0 is a redesign with all three inputs equal to the cached ones.
INSTANTIATE_TEST_SUITE_P(CachedTypes, Redesign,
                         ::testing::Combine(::testing::Values(Peak, LoShelf, HiShelf), ::testing::Range(0, 8)));

// An input beyond its limit designs exactly as its bound, whichever of the
// three inputs changed in the same call.
struct LimitCase {
    const char *label;
    Controls passed;
    Controls bound;
};

const LimitCase limitCases[] = {
    {"wide bandwidth, frequency moves", {2000.0f, 30.0f, 6.0f}, {2000.0f, 20.0f, 6.0f}},
    {"wide bandwidth, gain moves", {1000.0f, 30.0f, -3.0f}, {1000.0f, 20.0f, -3.0f}},
    {"wide bandwidth alone", {1000.0f, 30.0f, 6.0f}, {1000.0f, 20.0f, 6.0f}},
    {"narrow bandwidth, frequency moves", {2000.0f, 0.0001f, 6.0f}, {2000.0f, 0.001f, 6.0f}},
    {"narrow bandwidth, gain moves", {1000.0f, 0.0f, -3.0f}, {1000.0f, 0.001f, -3.0f}},
    {"negative bandwidth alone", {1000.0f, -2.0f, 6.0f}, {1000.0f, 0.001f, 6.0f}},
    {"high gain, frequency moves", {2000.0f, 1.0f, 30.0f}, {2000.0f, 1.0f, 20.0f}},
    {"low gain alone", {1000.0f, 1.0f, -30.0f}, {1000.0f, 1.0f, -20.0f}},
    {"high gain, bandwidth moves", {1000.0f, 2.0f, 30.0f}, {1000.0f, 2.0f, 20.0f}},
    {"low frequency", {5.0f, 1.0f, 6.0f}, {10.0f, 1.0f, 6.0f}},
    {"negative frequency", {-400.0f, 1.0f, 6.0f}, {10.0f, 1.0f, 6.0f}},
    {"high frequency", {30000.0f, 1.0f, 6.0f}, {20000.0f, 1.0f, 6.0f}},
    {"everything beyond", {1e9f, 1e9f, 1e9f}, {20000.0f, 20.0f, 20.0f}},
};

class LimitedInput : public ::testing::TestWithParam<std::tuple<LimitCase, BandType>> {
protected:
    void SetUp() override { useSampleRate(44100.0); }
};

TEST_P(LimitedInput, DesignsAsItsBoundAndCachesTheBound) {
    const auto [c, type] = GetParam();
    SCOPED_TRACE(c.label);
    BandFilter band = designed(type, before.frequencyHz, before.bandwidthOctaves, before.gainDb);
    band.design(type, c.passed.frequencyHz, c.passed.bandwidthOctaves, c.passed.gainDb, testRadiansPerHertz);
    const BandFilter fresh = designed(type, c.bound.frequencyHz, c.bound.bandwidthOctaves, c.bound.gainDb);

    EXPECT_TRUE(sameCoefficients(band, fresh));
    EXPECT_EQ(band.cachedFrequency, c.bound.frequencyHz);
    EXPECT_EQ(band.cachedBandwidth, c.bound.bandwidthOctaves);
    EXPECT_EQ(band.cachedGain, c.bound.gainDb);

    // The same out-of-range call again recomputes, with the same result.
    band.design(type, c.passed.frequencyHz, c.passed.bandwidthOctaves, c.passed.gainDb, testRadiansPerHertz);
    EXPECT_TRUE(sameCoefficients(band, fresh));
}

INSTANTIATE_TEST_SUITE_P(CachedTypes, LimitedInput,
                         ::testing::Combine(::testing::ValuesIn(limitCases), ::testing::Values(Peak, LoShelf, HiShelf)));

TEST(LimitedGain, ThirtyDecibelsDesignsAsTheSquareRootOfTenAmplitude) {
    useSampleRate(44100.0);
    EXPECT_DOUBLE_EQ(designed(Peak, 1000.0f, 1.0f, 30.0f).amplitude, std::sqrt(10.0));
    EXPECT_DOUBLE_EQ(designed(LoShelf, 1000.0f, 1.0f, -30.0f).amplitude, 1.0 / std::sqrt(10.0));
}

class UncachedTypes : public ::testing::TestWithParam<BandType> {
protected:
    void SetUp() override { useSampleRate(48000.0); }
};

TEST_P(UncachedTypes, IgnoreTheGainAndLeaveTheCacheAtItsResetValues) {
    const BandType type = GetParam();
    const BandFilter reference = designed(type, 1200.0f, 1.5f, 0.0f);
    for (float gain : {-30.0f, -6.0f, 17.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
        BandFilter band = designed(type, 1200.0f, 1.5f, gain);
        EXPECT_TRUE(sameCoefficients(band, reference)) << gain << " dB";
        band.design(type, 1200.0f, 1.5f, -gain, testRadiansPerHertz); // a redesign on the same band does not touch the cache either
        EXPECT_EQ(band.cachedFrequency, -50.0f);
        EXPECT_EQ(band.cachedBandwidth, -5.0f);
        EXPECT_EQ(band.cachedGain, -100.0f);
    }
}

// Their bandwidth has a lower limit, as a zero or negative one would leave the
// section undamped or unstable, but no upper one.
TEST_P(UncachedTypes, LimitTheFrequencyAndTheBandwidthFromBelowOnly) {
    const BandType type = GetParam();
    EXPECT_TRUE(sameCoefficients(designed(type, 3.0f, 1.0f, 0.0f), designed(type, 10.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(sameCoefficients(designed(type, 25000.0f, 1.0f, 0.0f), designed(type, 20000.0f, 1.0f, 0.0f)));

    const BandFilter narrowest = designed(type, 1000.0f, 0.001f, 0.0f);
    EXPECT_GT(narrowest.alpha, 0.0);
    for (float below : {0.0009f, 0.0f, -0.0f, -0.5f, -1e30f, -std::numeric_limits<float>::infinity()}) {
        EXPECT_TRUE(sameCoefficients(designed(type, 1000.0f, below, 0.0f), narrowest)) << below << " octaves";
    }
    EXPECT_LT(narrowest.alpha, designed(type, 1000.0f, 0.0011f, 0.0f).alpha);
    EXPECT_GT(designed(type, 1000.0f, 30.0f, 0.0f).alpha, designed(type, 1000.0f, 20.0f, 0.0f).alpha);
}

INSTANTIATE_TEST_SUITE_P(Types, UncachedTypes, ::testing::Values(LoPass, HiPass, BandPass1, BandPass2, Notch, AllPass));

// Out-of-range frequencies leave their bound in the cache.
TEST(CachedFrequency, HoldsTheBoundAfterAnOutOfRangeFrequency) {
    useSampleRate(44100.0);
    for (BandType type : {Peak, LoShelf, HiShelf}) {
        EXPECT_EQ(designed(type, 1.0f, 1.0f, 3.0f).cachedFrequency, 10.0f) << type;
        EXPECT_EQ(designed(type, 96000.0f, 1.0f, 3.0f).cachedFrequency, 20000.0f) << type;
    }
}

} // namespace

namespace {

// Bands designed together, as a poll designs the bands that moved, must land
// exactly where each band designed alone lands: after a new type, with only
// one input moved, with none, with inputs beyond their limits or not numbers.
TEST(DesignedTogether, LandsWhereEachDesignAloneLands) {
    useSampleRate(48000.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const DesignRequest polls[][5] = {
        {{Peak, 1000.0f, 1.0f, 6.0f}, {LoShelf, 200.0f, 0.7f, -6.0f}, {HiShelf, 8000.0f, 2.0f, 12.0f},
         {Notch, 3000.0f, 0.1f, 0.0f}, {LoPass, 15000.0f, 3.0f, 0.0f}},
        {{Peak, 1200.0f, 1.0f, 6.0f}, {LoShelf, 200.0f, 0.7f, 3.0f}, {HiShelf, 8000.0f, 0.5f, 12.0f},
         {Notch, 3000.0f, 0.1f, 0.0f}, {AllPass, 15000.0f, 3.0f, 0.0f}},
        {{Peak, 1200.0f, 1.0f, 40.0f}, {HiShelf, 5.0f, 30.0f, 3.0f}, {HiShelf, nan, 0.5f, 12.0f},
         {BandPass1, 3000.0f, -1.0f, 0.0f}, {AllPass, 40.0f, 0.001f, 0.0f}},
        {{Peak, 20.0f, 0.001f, -20.0f}, {HiShelf, 5.0f, 30.0f, 3.0f}, {HiShelf, 9000.0f, 0.5f, 12.0f},
         {9, 3000.0f, 1.0f, 0.0f}, {AllPass, 19000.0f, 0.001f, 0.0f}},
    };
    BandFilter together[5], alone[5];
    BandFilter *const bands[] = {&together[0], &together[1], &together[2], &together[3], &together[4]};
    for (const auto &poll : polls) {
        BandFilter::designTogether(bands, poll, 5, testRadiansPerHertz);
        for (int k = 0; k < 5; ++k) {
            const DesignRequest &r = poll[k];
            alone[k].design(r.type, r.frequency, r.bandwidth, r.gain, testRadiansPerHertz);
            SCOPED_TRACE(testing::Message() << "band " << k << ", type " << r.type << ", " << r.frequency << " Hz");
            EXPECT_TRUE(sameCoefficients(together[k], alone[k]));
            EXPECT_EQ(together[k].bound.largestGain, alone[k].bound.largestGain);
            EXPECT_EQ(together[k].bound.peakDecay, alone[k].bound.peakDecay);
            EXPECT_EQ(together[k].leapAge, alone[k].leapAge);
            EXPECT_EQ(together[k].currentType, alone[k].currentType);
            EXPECT_EQ(std::memcmp(&together[k].cachedFrequency, &alone[k].cachedFrequency, sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&together[k].cachedGain, &alone[k].cachedGain, sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&together[k].shelfBeta, &alone[k].shelfBeta, sizeof(double)), 0);
        }
    }
}

} // namespace
