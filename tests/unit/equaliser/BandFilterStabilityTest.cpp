// Every type designs a finite, stable section over the whole control range,
// including sample rates at which 20 kHz lies at or beyond Nyquist.
//
// Very wide bands close to Nyquist (8 octaves and more at about 0.9 of it) make
// alpha so large, above 1e16, that a2 = (1 - alpha) / (1 + alpha) rounds to -1
// exactly: the exact poles sit within 1/alpha of the unit circle, closer than
// a double can tell apart. Those designs are kept as the formulas give them and
// are held only to poles no further out than rounding puts them; every other
// design must be strictly stable.
#include "SectionResponse.h"

#include <gtest/gtest.h>

namespace {

constexpr float frequenciesHz[] = {10.0f, 22.0f, 50.0f, 120.0f, 300.0f, 1000.0f, 2500.0f,
                                   6000.0f, 10000.0f, 14000.0f, 16000.0f, 18000.0f, 20000.0f};
constexpr float bandwidthsOctaves[] = {0.001f, 0.01f, 0.1f, 0.5f, 1.0f, 3.0f, 8.0f, 14.0f, 20.0f};
constexpr float gainsDb[] = {-20.0f, -12.0f, -3.0f, 0.0f, 3.0f, 12.0f, 20.0f};
constexpr BandType types[] = {LoPass, HiPass, BandPass1, BandPass2, Notch, AllPass, Peak, LoShelf, HiShelf};

class DesignGrid : public ::testing::TestWithParam<double> {};

TEST_P(DesignGrid, EveryDesignIsFiniteAndStable) {
    useSampleRate(GetParam());
    int failures = 0;
    ::testing::Message firstFailures;
    for (BandType type : types) {
        for (float frequency : frequenciesHz) {
            for (float bandwidth : bandwidthsOctaves) {
                for (float gain : gainsDb) {
                    const BandFilter band = designed(type, frequency, bandwidth, gain);
                    const bool poleRadiusRepresentable = band.alpha < 1e15;
                    const bool stable =
                        poleRadiusRepresentable ? polesInsideUnitCircle(band) : largestPoleRadius(band) <= 1.0 + 1e-12;
                    if (coefficientsFinite(band) && stable) continue;
                    if (++failures <= 12) {
                        firstFailures << "\n  type " << type << ", " << frequency << " Hz, " << bandwidth << " octaves, "
                                      << gain << " dB: b0 " << band.b0 << " b1 " << band.b1 << " b2 " << band.b2
                                      << " a1 " << band.a1 << " a2 " << band.a2;
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0) << "designs not finite or not strictly stable, the first of them:" << firstFailures;
}

INSTANTIATE_TEST_SUITE_P(SampleRates, DesignGrid, ::testing::Values(44100.0, 48000.0, 96000.0, 32000.0, 22050.0));

// Where 20 kHz is at or past Nyquist, a design there must still filter: not
// collapse to a pass-through, and stay below Nyquist.
class NearNyquist : public ::testing::TestWithParam<double> {};

TEST_P(NearNyquist, TopFrequencyDesignsARealSectionBelowNyquist) {
    useSampleRate(GetParam());
    for (BandType type : types) {
        const BandFilter band = designed(type, 20000.0f, 1.0f, 12.0f);
        SCOPED_TRACE(::testing::Message() << "type " << type);
        EXPECT_FALSE(isPassThrough(band));
        EXPECT_GT(band.sinOmega, 0.0);
        EXPECT_LT(band.omega, pi);
    }
}

INSTANTIATE_TEST_SUITE_P(LowRates, NearNyquist, ::testing::Values(32000.0, 22050.0, 40000.0));

} // namespace
