// The four history values: cleared by a type switch, carried over by a
// redesign of the same type, moved by step.
#include "SectionResponse.h"
#include "SectionStep.h"

#include <gtest/gtest.h>

namespace {

// The order matters to the type-switch test, which reaches the next type by adding one to the
// current one.
constexpr BandType types[] = {LoPass, HiPass, BandPass1, BandPass2, Notch, AllPass, Peak, LoShelf, HiShelf};

struct History {
    double x1, x2, y1, y2;
};

History historyOf(const BandFilter &band) { return {band.x1, band.x2, band.y1, band.y2}; }

// Leaves every history value a chance to differ from zero: the last two inputs give x1 = 0.7 and
// x2 = 0.25.
void feed(BandFilter &band) {
    for (double x : {0.9, -0.4, 0.25, 0.7}) stepSection(band, x);
}

class BandHistory : public ::testing::TestWithParam<BandType> {
protected:
    void SetUp() override { useSampleRate(44100.0); }
};

TEST_P(BandHistory, ATypeSwitchClearsItAndARedesignOfTheSameTypeKeepsIt) {
    const BandType type = GetParam();
    BandFilter band = designed(type, 700.0f, 1.0f, 6.0f);
    feed(band);
    const History fed = historyOf(band);
    // With a silent history, kept and cleared values would look the same.
    ASSERT_NE(fed.y1, 0.0);

    band.design(type, 1400.0f, 2.0f, -3.0f, testRadiansPerHertz);
    const History kept = historyOf(band);
    EXPECT_EQ(kept.x1, fed.x1);
    EXPECT_EQ(kept.x2, fed.x2);
    EXPECT_EQ(kept.y1, fed.y1);
    EXPECT_EQ(kept.y2, fed.y2);

    // HiShelf has no successor, so it wraps to LoPass. The controls repeat the previous call,
    // leaving the type as the only change that can clear the history.
    band.design(type == HiShelf ? LoPass : static_cast<BandType>(type + 1), 1400.0f, 2.0f, -3.0f, testRadiansPerHertz);
    EXPECT_EQ(band.x1, 0.0);
    EXPECT_EQ(band.x2, 0.0);
    EXPECT_EQ(band.y1, 0.0);
    EXPECT_EQ(band.y2, 0.0);
}

TEST_P(BandHistory, ImpulseFromRestGivesTheFirstTwoTermsOfTheResponse) {
    BandFilter band = designed(GetParam(), 700.0f, 1.0f, 6.0f);
    EXPECT_DOUBLE_EQ(stepSection(band, 1.0), band.b0);
    // From rest, the second output is b1 * 1 from the stored input minus a1 * b0 from the stored
    // output.
    EXPECT_DOUBLE_EQ(stepSection(band, 0.0), band.b1 - band.a1 * band.b0);
    EXPECT_EQ(band.x1, 0.0);
    EXPECT_EQ(band.x2, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Types, BandHistory, ::testing::ValuesIn(types));

} // namespace
