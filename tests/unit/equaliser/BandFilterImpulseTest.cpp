// The filter that stepSection() runs is the section the coefficients describe:
// the transform of its impulse response matches the analytic response.
#include "SectionResponse.h"
#include "SectionStep.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ImpulseCase {
    BandType type;
    float frequencyHz;
    float bandwidthOctaves;
    float gainDb;
};

constexpr ImpulseCase impulseCases[] = {
    {LoPass, 800.0f, 1.0f, 0.0f},   {HiPass, 3000.0f, 2.0f, 0.0f},  {BandPass1, 1500.0f, 0.5f, 0.0f},
    {BandPass2, 6000.0f, 1.0f, 0.0f}, {Notch, 2000.0f, 1.0f, 0.0f}, {AllPass, 500.0f, 2.0f, 0.0f},
    {Peak, 1000.0f, 1.0f, 12.0f},   {LoShelf, 300.0f, 0.707f, -9.0f}, {HiShelf, 7000.0f, 1.0f, 6.0f},
};

class ImpulseResponse : public ::testing::TestWithParam<ImpulseCase> {};

TEST_P(ImpulseResponse, TransformedMatchesTheAnalyticResponse) {
    const ImpulseCase c = GetParam();
    useSampleRate(48000.0);
    BandFilter band = designed(c.type, c.frequencyHz, c.bandwidthOctaves, c.gainDb);
    // Long enough for every case's poles to have decayed below rounding.
    constexpr int length = 16384;
    std::vector<double> impulse(length);
    for (int n = 0; n < length; ++n) impulse[n] = stepSection(band, n == 0 ? 1.0 : 0.0);

    for (double hz : {0.0, 100.0, 950.0, 1000.0, 2000.0, 5000.0, 12000.0, 23000.0}) {
        const double omega = 2.0 * pi * hz / 48000.0;
        std::complex<double> transform = 0.0;
        for (int n = 0; n < length; ++n) transform += impulse[n] * std::polar(1.0, -omega * n);
        EXPECT_NEAR(std::abs(transform - responseAt(band, omega)), 0.0, 1e-9) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Types, ImpulseResponse, ::testing::ValuesIn(impulseCases));

} // namespace
