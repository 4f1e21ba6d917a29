// Where no section is defined, a band passes its input through unchanged
// rather than going silent or unstable, and recovers with the next sane design.
#include "SectionResponse.h"
#include "SectionStep.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr BandType types[] = {LoPass, HiPass, BandPass1, BandPass2, Notch, AllPass, Peak, LoShelf, HiShelf};

TEST(NewBand, PassesItsInputThroughBeforeItsFirstDesign) {
    BandFilter band;
    EXPECT_TRUE(isPassThrough(band));
    // Compared exactly, because a pass-through must return each sample unchanged and not merely
    // close to it. The inputs differ from one another, so any leak from the history would show.
    for (double x : {0.5, -0.25, 1e-3, 0.0, 3.0}) EXPECT_EQ(stepSection(band, x), x);
}

class UndefinedType : public ::testing::TestWithParam<int16_t> {};

TEST_P(UndefinedType, PassesThroughOnANewBandAndAfterADefinedDesign) {
    useSampleRate(44100.0);
    const int16_t type = GetParam();
    BandFilter fresh;
    fresh.design(type, 1000.0f, 1.0f, 6.0f, testRadiansPerHertz);
    EXPECT_TRUE(isPassThrough(fresh));
    // The undefined number itself is stored as the current type.
    EXPECT_EQ(fresh.currentType, type);

    BandFilter used = designed(Peak, 1000.0f, 1.0f, 6.0f);
    stepSection(used, 0.75);
    used.design(type, 1000.0f, 1.0f, 6.0f, testRadiansPerHertz);
    EXPECT_TRUE(isPassThrough(used));
    EXPECT_EQ(used.y1, 0.0); // still a type change: the history restarts
    // The type now equals the stored one, so this takes the same-type path, with controls beyond
    // their limits, and must not start designing a section.
    used.design(type, 2000.0f, 30.0f, -30.0f, testRadiansPerHertz);
    EXPECT_TRUE(isPassThrough(used));
}

// 9 lies directly above HiShelf, and the last value and 32767 are the ends of the int16_t range.
INSTANTIATE_TEST_SUITE_P(Types, UndefinedType, ::testing::Values(9, 10, 32767, -1, -6, -32768));

// How each non-finite control designs: as a pass-through, or, where the
// input is limited, as its bound.
struct NonFiniteCase {
    const char *label;
    float frequencyHz;
    float bandwidthOctaves;
    float gainDb;
    // Cached types are Peak, LoShelf and HiShelf. When a flag is true its group never reads the
    // bounds, which is why rows with both flags true hold zeros there.
    bool cachedTypesPassThrough;   // otherwise design as `bound`
    bool uncachedTypesPassThrough; // otherwise design as `bound`
    float boundFrequencyHz;
    float boundBandwidthOctaves;
};

// NaN has no nearest bound, so it passes through unless the type ignores that input, as the
// uncached types do with gain. Infinite bandwidth splits the groups: the cached types stop at 20
// octaves, while the others have no upper limit.
const NonFiniteCase nonFiniteCases[] = {
    {"NaN frequency", nan, 1.0f, 6.0f, true, true, 0.0f, 0.0f},
    {"NaN bandwidth", 1000.0f, nan, 6.0f, true, true, 0.0f, 0.0f},
    {"NaN gain", 1000.0f, 1.0f, nan, true, false, 1000.0f, 1.0f},
    {"infinite frequency", inf, 1.0f, 6.0f, false, false, 20000.0f, 1.0f},
    {"negative infinite frequency", -inf, 1.0f, 6.0f, false, false, 10.0f, 1.0f},
    {"infinite bandwidth", 1000.0f, inf, 6.0f, false, true, 1000.0f, 20.0f},
    {"negative infinite bandwidth", 1000.0f, -inf, 6.0f, false, false, 1000.0f, 0.001f},
    {"infinite gain", 1000.0f, 1.0f, inf, false, false, 1000.0f, 1.0f},
};

class NonFiniteControl : public ::testing::TestWithParam<std::tuple<NonFiniteCase, BandType>> {
protected:
    void SetUp() override { useSampleRate(44100.0); }
};

TEST_P(NonFiniteControl, DesignsFiniteCoefficientsAndLeavesNoDeadBand) {
    const auto [c, type] = GetParam();
    SCOPED_TRACE(c.label);
    // Relies on the three cached types having the highest numbers in BandType.
    const bool cached = type >= Peak;
    // Infinite gain becomes 20 dB with its sign kept. A NaN gain stays NaN, which matters only for
    // the types that ignore gain.
    const float boundGain = std::isinf(c.gainDb) ? std::copysign(20.0f, c.gainDb) : c.gainDb;

    // Starts from controls unlike those of the cases, so coefficients left over from this design
    // would not match the expected ones.
    BandFilter band = designed(type, 800.0f, 2.0f, -4.0f);
    band.design(type, c.frequencyHz, c.bandwidthOctaves, c.gainDb, testRadiansPerHertz);
    EXPECT_TRUE(coefficientsFinite(band));
    if (cached ? c.cachedTypesPassThrough : c.uncachedTypesPassThrough) {
        EXPECT_TRUE(isPassThrough(band));
    } else {
        EXPECT_TRUE(sameCoefficients(band, designed(type, c.boundFrequencyHz, c.boundBandwidthOctaves, boundGain)));
    }

    // A sane design afterwards, whichever inputs it shares with the last one.
    for (const auto &[frequency, bandwidth, gain] :
         {std::tuple{1000.0f, 1.0f, 6.0f}, std::tuple{800.0f, 2.0f, -4.0f}, std::tuple{1000.0f, 2.0f, 6.0f}}) {
        // Each recovery works on a copy, so it starts from the state the non-finite call left and
        // not from an earlier recovery.
        BandFilter recovering = band;
        // The second set repeats the values used before the non-finite call: a cache that still
        // claimed them would skip work and keep the wrong coefficients.
        recovering.design(type, frequency, bandwidth, gain, testRadiansPerHertz);
        EXPECT_TRUE(sameCoefficients(recovering, designed(type, frequency, bandwidth, gain)))
            << frequency << " Hz, " << bandwidth << " octaves, " << gain << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, NonFiniteControl,
                         ::testing::Combine(::testing::ValuesIn(nonFiniteCases), ::testing::ValuesIn(types)));

class UnusableSampleRate : public ::testing::TestWithParam<double> {};

TEST_P(UnusableSampleRate, EveryTypePassesThrough) {
    // Set directly, as these values do not come from a usable rate. It stays set after the test,
    // so other tests that design must set their own rate first.
    testRadiansPerHertz = GetParam();
    for (BandType type : types) {
        for (float frequency : {10.0f, 1000.0f, 20000.0f}) {
            const BandFilter band = designed(type, frequency, 1.0f, 6.0f);
            EXPECT_TRUE(isPassThrough(band)) << "type " << type << ", " << frequency << " Hz";
        }
    }
}

// The negative value has an ordinary size, so checking for finite and non-zero is not enough to
// reject it.
INSTANTIATE_TEST_SUITE_P(RadiansPerHertz, UnusableSampleRate,
                         ::testing::Values(0.0, -2.0 * pi / 44100.0, std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(),
                                           -std::numeric_limits<double>::infinity()));

} // namespace
