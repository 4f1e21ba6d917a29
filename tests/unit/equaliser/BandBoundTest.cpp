// What each design puts into the bound on its band's history: its largest
// gain over frequency, found without a search, and the margin, which a band
// whose controls hold still must never reach however it is driven.
#include "BandBound.h"
#include "BandFilter.h"
#include "SectionResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double pollInterval = 32.0;

// The largest |H| by search: a fine logarithmic grid, then golden-section
// steps around the best point of it.
double searchedLargestGain(const BandFilter &band, double radiansPerHertz) {
    const double lowest = 1.0 * radiansPerHertz, highest = pi;
    constexpr int points = 20000;
    double bestOmega = 0.0, best = std::abs(responseAt(band, 0.0));
    for (int i = 0; i <= points; ++i) {
        const double omega = lowest * std::pow(highest / lowest, double(i) / points);
        const double gain = std::abs(responseAt(band, omega));
        if (gain > best) {
            best = gain;
            bestOmega = omega;
        }
    }
    best = std::max(best, std::abs(responseAt(band, pi)));
    double a = bestOmega / std::pow(highest / lowest, 1.0 / points), b = bestOmega * std::pow(highest / lowest, 1.0 / points);
    for (int step = 0; step < 200 && bestOmega > 0.0; ++step) {
        const double c = b - (b - a) * 0.618033988749895, d = a + (b - a) * 0.618033988749895;
        if (std::abs(responseAt(band, c)) > std::abs(responseAt(band, d))) b = d; else a = c;
    }
    if (bestOmega > 0.0) best = std::max(best, std::abs(responseAt(band, 0.5 * (a + b))));
    return best;
}

// The sum the margin must exceed, for a fixed design: each impulse-response
// term weighted by the decay the held input peak has been through since,
// as the poll that judges y1 (lag 0) or y2 (lag 1) sees it.
double weightedResponseSum(BandFilter band, int lag) {
    band.clearHistory();
    const double decay = band.bound.peakDecay;
    double sum = 0.0;
    for (int64_t m = 0; m < 20000000; ++m) {
        const double x = m == 0 ? 1.0 : 0.0;
        const double h = BandFilter::directFormOutput(band.b0, band.b1, band.b2, band.a1, band.a2, x, band.x1, band.x2,
                                                      band.y1, band.y2);
        band.x2 = band.x1;
        band.x1 = x;
        band.y2 = band.y1;
        band.y1 = h;
        const double weight = std::pow(decay, -std::floor((double(m) + lag) / pollInterval));
        sum += std::fabs(h) * weight;
        const double tail = std::max(std::fabs(band.y1), std::fabs(band.y2)) * weight / decay;
        if (m > 64 && tail < 1e-13 * sum) break;
    }
    return sum;
}

struct Design {
    int16_t type;
    float frequency, bandwidth, gain, sampleRate;
};

std::vector<Design> designGrid(std::initializer_list<float> frequencies, std::initializer_list<float> bandwidths,
                               std::initializer_list<float> rates) {
    std::vector<Design> grid;
    for (int16_t type = LoPass; type <= HiShelf; ++type)
        for (float rate : rates)
            for (float frequency : frequencies)
                for (float bandwidth : bandwidths)
                    for (float gain : {-20.0f, -6.0f, 6.0f, 20.0f}) {
                        if (type < Peak && gain != 20.0f) continue; // types 0-5 ignore the gain
                        grid.push_back({type, frequency, bandwidth, gain, rate});
                    }
    return grid;
}

TEST(BandBound, TheLargestGainIsTheResponsesMaximum) {
    int unstable = 0;
    for (const Design &d : designGrid({10.0f, 100.0f, 1000.0f, 10000.0f, 20000.0f}, {0.001f, 0.01f, 0.1f, 1.0f, 3.0f},
                                      {8000.0f, 48000.0f, 192000.0f})) {
        SCOPED_TRACE(testing::Message() << "type " << d.type << ", " << d.frequency << " Hz, " << d.bandwidth
                                        << " octaves, " << d.gain << " dB at " << d.sampleRate);
        const double radiansPerHertz = 2.0 * pi / d.sampleRate;
        BandFilter band;
        band.design(d.type, d.frequency, d.bandwidth, d.gain, radiansPerHertz);
        if (!polesInsideUnitCircle(band)) {
            // A shelf far narrower than an octave can be: its gain says
            // nothing of what it rings up to, and its limit is its input's.
            EXPECT_EQ(band.bound.largestGain, 1.0);
            EXPECT_EQ(band.bound.peakDecay, 1.0);
            ++unstable;
            continue;
        }
        const double searched = searchedLargestGain(band, radiansPerHertz);
        // To about a millionth, which is what evaluating a narrow section's
        // response near its resonance holds either way; the margin needs far less.
        EXPECT_NEAR(band.bound.largestGain / searched, 1.0, 1e-6);
    }
    std::printf("%d designs of the grid are unstable\n", unstable);
}

TEST(BandBound, NoFixedDesignReachesTheMargin) {
    double largestRatio = 0.0;
    // Down to the narrowest bandwidth, where the ratio is at its largest and
    // no longer grows; the lowest frequencies at it ring too long to sum here
    // and have the same ratio.
    for (const Design &d : designGrid({30.0f, 1000.0f, 15000.0f}, {0.001f, 0.03f, 1.0f, 3.0f}, {48000.0f})) {
        if (d.frequency < 100.0f && d.bandwidth < 0.03f) continue;
        SCOPED_TRACE(testing::Message() << "type " << d.type << ", " << d.frequency << " Hz, " << d.bandwidth
                                        << " octaves, " << d.gain << " dB");
        BandFilter band;
        band.design(d.type, d.frequency, d.bandwidth, d.gain, 2.0 * pi / d.sampleRate);
        const double ratio = std::max(weightedResponseSum(band, 0), weightedResponseSum(band, 1)) /
                             std::max(band.bound.largestGain, 1.0);
        EXPECT_LT(ratio, bandBound::margin);
        largestRatio = std::max(largestRatio, ratio);
    }
    // The README states the largest ratio; a change of the decay or of the
    // designs that moves it should move the statement too.
    EXPECT_GT(largestRatio, 6.5);
    EXPECT_LT(largestRatio, 7.5);
    std::printf("largest weighted response sum over max(gain, 1): %.3f (margin %.1f)\n", largestRatio,
                bandBound::margin);
}

} // namespace
