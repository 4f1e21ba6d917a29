// Each band type checked by what it must do to a signal, measured from the
// designed coefficients at 44.1 kHz and 48 kHz.
#include "SectionResponse.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Both rates run through every suite here, so the designs are checked against two different
// Nyquist frequencies.
constexpr double rates[] = {44100.0, 48000.0};
constexpr double exactDb = 1e-6;  // dB; the shapes below are exact in theory
// Absolute tolerance on the magnitude, used where the response may be zero and a decibel value
// would run to minus infinity.
constexpr double exactLinear = 1e-9;

// Converts to radians per sample, the unit the response helpers take: 12000 Hz at 48000 Hz gives
// pi / 2, and Nyquist gives pi.
double omegaOf(double frequencyHz, double rate) { return 2.0 * pi * frequencyHz / rate; }

// Frequencies in Hz at which whole-band relations are checked.
constexpr double probeHz[] = {20.0, 80.0, 300.0, 700.0, 1500.0, 4000.0, 9000.0, 16000.0, 21000.0};

struct PeakCase {
    float frequencyHz;
    float bandwidthOctaves;
    float gainDb;
    double widthTolerance; // octaves; the digital band narrows towards Nyquist
};

// The rate is a parameter, so there is no SetUp; each test body must call useSampleRate before its
// first design.
class PeakResponse : public ::testing::TestWithParam<std::tuple<PeakCase, double>> {};

// A peak has three exact points: full gain at the centre and 0 dB at both DC and Nyquist. Its
// width is only approximate after the mapping to digital frequencies, so each case brings its own
// tolerance for that check.
TEST_P(PeakResponse, ReachesItsGainAtTheCentreAndHalfOfItBandwidthOctavesApart) {
    const auto [c, rate] = GetParam();
    useSampleRate(rate);
    const BandFilter band = designed(Peak, c.frequencyHz, c.bandwidthOctaves, c.gainDb);
    const double centre = omegaOf(c.frequencyHz, rate);

    EXPECT_NEAR(gainDbAt(band, centre), c.gainDb, exactDb);
    EXPECT_NEAR(gainDbAt(band, 0.0), 0.0, exactDb);
    EXPECT_NEAR(gainDbAt(band, pi), 0.0, exactDb);
    // The width is taken between the points at half the gain in decibels: a 12 dB boost must be 1
    // octave wide at its 6 dB points, to within 0.002 octaves.
    EXPECT_NEAR(widthOctavesAt(band, c.gainDb / 2.0, centre), c.bandwidthOctaves, c.widthTolerance);
}

INSTANTIATE_TEST_SUITE_P(Boosts, PeakResponse,
                         ::testing::Combine(::testing::Values(PeakCase{1000.0f, 1.0f, 12.0f, 0.002},
                                                              PeakCase{100.0f, 0.3f, 20.0f, 0.001},
                                                              PeakCase{3000.0f, 2.0f, 3.0f, 0.03},
                                                              PeakCase{5000.0f, 1.0f, 6.0f, 0.02},
                                                              PeakCase{12000.0f, 0.5f, 9.0f, 0.01}),
                                            ::testing::ValuesIn(rates)));
// For cuts the half-gain level is negative as well, so -6 dB is measured at -3 dB, on either side
// of a dip instead of a peak.
INSTANTIATE_TEST_SUITE_P(Cuts, PeakResponse,
                         ::testing::Combine(::testing::Values(PeakCase{1000.0f, 1.0f, -6.0f, 0.002},
                                                              PeakCase{250.0f, 0.5f, -20.0f, 0.001},
                                                              PeakCase{8000.0f, 1.5f, -12.0f, 0.06}),
                                            ::testing::ValuesIn(rates)));

// Needs no tolerance field, unlike the peak cases, because the shelf is compared with a model that
// should match it exactly at every frequency.
struct ShelfCase {
    BandType type;
    float frequencyHz;
    float bandwidthOctaves; // acts as the quality of the shelf's corner
    float gainDb;
};

// The analog shelf through the bilinear transform prewarped at the corner:
// an independent route to the response the digital section must have.
std::complex<double> analogShelf(const ShelfCase &c, double omega, double rate) {
    // The square root of the linear gain, hence 40 and not 20: 12 dB gives about 1.995, and the
    // plateau reaches its square, about 3.98.
    const double A = std::pow(10.0, c.gainDb / 40.0);
    const double q = c.bandwidthOctaves;
    // Dividing by the tangent at the corner puts the corner at s = i whatever the rate. There the
    // numerator and denominator below have equal magnitude, leaving a gain of A, which is half the
    // decibels.
    const std::complex<double> s(0.0, std::tan(omega / 2.0) / std::tan(omegaOf(c.frequencyHz, rate) / 2.0));
    const std::complex<double> middle = std::sqrt(A) / q * s;
    // At s = 0 this is A * A / 1, the full gain, and for large s it tends to A / A = 1. The high
    // shelf on the next line swaps the two ends.
    if (c.type == LoShelf) return A * (s * s + middle + A) / (A * s * s + middle + 1.0);
    return A * (A * s * s + middle + 1.0) / (s * s + middle + A);
}

class ShelfResponse : public ::testing::TestWithParam<std::tuple<ShelfCase, double>> {};

// Checks the three levels that define a shelf first, then the whole curve against analogShelf, so
// a wrong slope between correct end points also fails.
TEST_P(ShelfResponse, ReachesItsGainOnThePlateauHalfAtTheCornerAndNoneOnTheOtherSide) {
    const auto [c, rate] = GetParam();
    useSampleRate(rate);
    const BandFilter band = designed(c.type, c.frequencyHz, c.bandwidthOctaves, c.gainDb);
    // The low shelf applies its gain at DC and the high shelf at Nyquist; the opposite end must
    // stay at 0 dB.
    const double plateau = c.type == LoShelf ? 0.0 : pi;
    const double otherSide = c.type == LoShelf ? pi : 0.0;

    EXPECT_NEAR(gainDbAt(band, plateau), c.gainDb, exactDb);
    EXPECT_NEAR(gainDbAt(band, otherSide), 0.0, exactDb);
    EXPECT_NEAR(gainDbAt(band, omegaOf(c.frequencyHz, rate)), c.gainDb / 2.0, exactDb);
    for (double hz : probeHz) {
        const double omega = omegaOf(hz, rate);
        // The complex difference is compared, so the phase has to agree as well as the magnitude.
        // The highest probe, 21000 Hz, stays below Nyquist at both rates, where the tangent in the
        // model is still finite.
        EXPECT_NEAR(std::abs(responseAt(band, omega) - analogShelf(c, omega, rate)), 0.0, 1e-9) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Shelves, ShelfResponse,
                         ::testing::Combine(::testing::Values(ShelfCase{LoShelf, 200.0f, 0.707f, 12.0f},
                                                              ShelfCase{LoShelf, 1000.0f, 2.0f, -6.0f},
                                                              ShelfCase{LoShelf, 80.0f, 0.5f, 20.0f},
                                                              ShelfCase{HiShelf, 5000.0f, 0.707f, 6.0f},
                                                              ShelfCase{HiShelf, 10000.0f, 1.0f, -12.0f},
                                                              ShelfCase{HiShelf, 2000.0f, 3.0f, -20.0f}),
                                            ::testing::ValuesIn(rates)));

class FlatAtZeroGain : public ::testing::TestWithParam<std::tuple<BandType, double>> {};

// A gained type at 0 dB must cancel to a flat response whatever its frequency and bandwidth, so
// the coefficients themselves are compared, not the response at sample points.
TEST_P(FlatAtZeroGain, GainedTypesAtZeroDecibelsAreFlat) {
    const auto [type, rate] = GetParam();
    useSampleRate(rate);
    for (float frequency : {30.0f, 1000.0f, 15000.0f}) {
        for (float bandwidth : {0.1f, 1.0f, 8.0f}) {
            const BandFilter band = designed(type, frequency, bandwidth, 0.0f);
            SCOPED_TRACE(::testing::Message() << frequency << " Hz, " << bandwidth << " octaves");
            EXPECT_EQ(band.amplitude, 1.0);
            // Numerator and denominator are the same polynomial; b0 is (1 + x) times
            // the reciprocal of (1 + x), which may round one step below 1.
            EXPECT_DOUBLE_EQ(band.b0, 1.0);
            // Exact equality is intended: at an amplitude of 1 both sides must come out as the
            // same double, or the zeros would no longer sit on the poles.
            EXPECT_EQ(band.b1, band.a1);
            EXPECT_EQ(band.b2, band.a2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GainedTypes, FlatAtZeroGain,
                         ::testing::Combine(::testing::Values(Peak, LoShelf, HiShelf), ::testing::ValuesIn(rates)));

struct BandCase {
    float frequencyHz;
    float bandwidthOctaves;
    // Used only by the band-pass and notch width checks; the pass filters and the all-pass have no
    // width to measure here.
    double widthTolerance; // octaves
};

constexpr BandCase bandCases[] = {
    {100.0f, 0.3f, 0.001}, {1000.0f, 1.0f, 0.002}, {1000.0f, 2.0f, 0.004}, {5000.0f, 1.0f, 0.02}, {12000.0f, 0.5f, 0.01},
};

class PassAndStop : public ::testing::TestWithParam<std::tuple<BandCase, double>> {};

TEST_P(PassAndStop, LowPassPassesDcAndStopsNyquistHighPassTheReverse) {
    const auto [c, rate] = GetParam();
    useSampleRate(rate);
    const double centre = omegaOf(c.frequencyHz, rate);
    // Derived from the bandwidth at this digital centre, so the expected resonance changes with
    // the sample rate as well as with the bandwidth.
    const double quality = qualityForBandwidth(c.bandwidthOctaves, centre);
    const BandFilter low = designed(LoPass, c.frequencyHz, c.bandwidthOctaves, 0.0f);
    const BandFilter high = designed(HiPass, c.frequencyHz, c.bandwidthOctaves, 0.0f);

    EXPECT_NEAR(gainDbAt(low, 0.0), 0.0, exactDb);
    EXPECT_NEAR(std::abs(responseAt(low, pi)), 0.0, exactLinear);
    EXPECT_NEAR(std::abs(responseAt(high, 0.0)), 0.0, exactLinear);
    EXPECT_NEAR(gainDbAt(high, pi), 0.0, exactDb);
    // Both resonate to the section's quality at their frequency.
    EXPECT_NEAR(std::abs(responseAt(low, centre)), quality, 1e-9 * quality);
    EXPECT_NEAR(std::abs(responseAt(high, centre)), quality, 1e-9 * quality);
}

TEST_P(PassAndStop, ConstantPeakBandPassHasUnitGainAtTheCentreAndHalfPowerBandwidthOctavesApart) {
    const auto [c, rate] = GetParam();
    useSampleRate(rate);
    const double centre = omegaOf(c.frequencyHz, rate);
    const BandFilter band = designed(BandPass2, c.frequencyHz, c.bandwidthOctaves, 0.0f);

    EXPECT_NEAR(gainDbAt(band, centre), 0.0, exactDb);
    EXPECT_NEAR(std::abs(responseAt(band, 0.0)), 0.0, exactLinear);
    EXPECT_NEAR(std::abs(responseAt(band, pi)), 0.0, exactLinear);
    // The level is -10 * log10(2), about -3.01 dB, where the squared magnitude is one half.
    EXPECT_NEAR(widthOctavesAt(band, -10.0 * std::log10(2.0), centre), c.bandwidthOctaves, c.widthTolerance);
}

// The two band-passes may differ only by a constant factor. The centre fixes that factor, and the
// probes show that it holds, phase included, across the band.
TEST_P(PassAndStop, BandwidthDependentBandPassIsTheConstantPeakOneScaledByTheQuality) {
    const auto [c, rate] = GetParam();
    useSampleRate(rate);
    const double centre = omegaOf(c.frequencyHz, rate);
    const double quality = qualityForBandwidth(c.bandwidthOctaves, centre);
    const BandFilter scaled = designed(BandPass1, c.frequencyHz, c.bandwidthOctaves, 0.0f);
    const BandFilter unit = designed(BandPass2, c.frequencyHz, c.bandwidthOctaves, 0.0f);

    EXPECT_NEAR(std::abs(responseAt(scaled, centre)), quality, 1e-9 * quality);
    for (double hz : probeHz) {
        const double omega = omegaOf(hz, rate);
        EXPECT_NEAR(std::abs(responseAt(scaled, omega) - quality * responseAt(unit, omega)), 0.0, 1e-9 * quality)
            << hz << " Hz";
    }
}

TEST_P(PassAndStop, NotchHasAZeroAtItsFrequencyAndHalfPowerBandwidthOctavesApart) {
    const auto [c, rate] = GetParam();
    useSampleRate(rate);
    const double centre = omegaOf(c.frequencyHz, rate);
    const BandFilter notch = designed(Notch, c.frequencyHz, c.bandwidthOctaves, 0.0f);
    const BandFilter bandPass = designed(BandPass2, c.frequencyHz, c.bandwidthOctaves, 0.0f);

    // Checked as a linear magnitude, since the logarithm of a zero has no finite value to compare.
    EXPECT_LT(std::abs(responseAt(notch, centre)), 1e-9);
    EXPECT_NEAR(std::abs(responseAt(notch, 0.0)), 1.0, exactLinear);
    EXPECT_NEAR(std::abs(responseAt(notch, pi)), 1.0, exactLinear);
    // The notch reaches half power at the same two edges as the band-pass, so the same case
    // tolerance serves both.
    EXPECT_NEAR(widthOctavesAt(notch, -10.0 * std::log10(2.0), centre), c.bandwidthOctaves, c.widthTolerance);
    // What the notch takes out is exactly what the band-pass keeps.
    for (double hz : probeHz) {
        const double omega = omegaOf(hz, rate);
        // The sum is taken on complex values: magnitudes alone would not add up to 1 away from the
        // centre, where the two outputs differ in phase.
        EXPECT_NEAR(std::abs(responseAt(notch, omega) + responseAt(bandPass, omega) - 1.0), 0.0, exactLinear)
            << hz << " Hz";
    }
}

TEST_P(PassAndStop, AllPassKeepsUnitMagnitudeAndTurnsHalfACycleAtItsFrequency) {
    const auto [c, rate] = GetParam();
    useSampleRate(rate);
    const double centre = omegaOf(c.frequencyHz, rate);
    const BandFilter allPass = designed(AllPass, c.frequencyHz, c.bandwidthOctaves, 0.0f);
    const BandFilter bandPass = designed(BandPass2, c.frequencyHz, c.bandwidthOctaves, 0.0f);

    // Sixty-five evenly spaced points, with DC and Nyquist both included.
    for (int i = 0; i <= 64; ++i) {
        const double omega = pi * i / 64.0;
        EXPECT_NEAR(std::abs(responseAt(allPass, omega)), 1.0, exactLinear) << omega;
    }
    EXPECT_NEAR(std::arg(responseAt(allPass, 0.0)), 0.0, exactLinear);
    // At a response of -1, rounding in the imaginary part decides whether the angle comes out as
    // pi or -pi, so its sign is dropped.
    EXPECT_NEAR(std::fabs(std::arg(responseAt(allPass, centre))), pi, 1e-7);
    // The phase turns over the band the band-pass selects: H = 1 - 2 * band-pass.
    for (double hz : probeHz) {
        const double omega = omegaOf(hz, rate);
        // At the centre the band-pass is 1 and this gives -1, the half turn; at DC it is 0 and
        // this gives 1.
        EXPECT_NEAR(std::abs(responseAt(allPass, omega) - (1.0 - 2.0 * responseAt(bandPass, omega))), 0.0, exactLinear)
            << hz << " Hz";
    }
}

// Five bands at two rates make ten runs of each PassAndStop test.
INSTANTIATE_TEST_SUITE_P(Bands, PassAndStop, ::testing::Combine(::testing::ValuesIn(bandCases), ::testing::ValuesIn(rates)));

} // namespace
