// What each design puts into the bound on its band's history: its largest
// gain over frequency, found without a search, and the margin, which a band
// whose controls hold still must never reach however it is driven.
#include "BandBound.h"
#include "BandFilter.h"
#include "SectionResponse.h"
#include "SectionStep.h"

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
        const double h = stepSection(band, x);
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

namespace {

struct Redesign {
    const char *name;
    Design from;
    Design to;
    int32_t leapPolls; // judged as one that leapt after the redesign; 0: no leap
};

// The polls that span a quarter turn at the new frequency, and the one after.
int32_t quarterTurnPolls(float frequency, float sampleRate) {
    return 2 + static_cast<int32_t>(sampleRate / (4.0 * frequency * pollInterval));
}

} // namespace

// A band is judged as one that leapt only after its poles moved far, not
// after a glide, a new type or its first design, which start from what it rang.
TEST(BandBound, OnlyALeapJudgesABandAsOneThatLeapt) {
    const float glideStep = std::exp2(32.0f / 48000.0f); // an octave a second, per poll
    const Redesign redesigns[] = {
        {"0.001-octave peak, 10 Hz to 20 kHz", {Peak, 10.0f, 0.001f, 20.0f, 48000.0f},
         {Peak, 20000.0f, 0.001f, 20.0f, 48000.0f}, quarterTurnPolls(20000.0f, 48000.0f)},
        {"0.001-octave notch, 20 kHz to 200 Hz at 192 kHz", {Notch, 20000.0f, 0.001f, 0.0f, 192000.0f},
         {Notch, 200.0f, 0.001f, 0.0f, 192000.0f}, quarterTurnPolls(200.0f, 192000.0f)},
        {"0.1-octave all-pass, 2 kHz to 200 Hz at 8 kHz", {AllPass, 2000.0f, 0.1f, 0.0f, 8000.0f},
         {AllPass, 200.0f, 0.1f, 0.0f, 8000.0f}, quarterTurnPolls(200.0f, 8000.0f)},
        {"0.1-octave all-pass, 200 Hz to 2 kHz at 8 kHz, where it settles within a poll",
         {AllPass, 200.0f, 0.1f, 0.0f, 8000.0f}, {AllPass, 2000.0f, 0.1f, 0.0f, 8000.0f}, 0},
        {"0.1-octave all-pass, 200 Hz to 250 Hz at 8 kHz: a step, not a leap", {AllPass, 200.0f, 0.1f, 0.0f, 8000.0f},
         {AllPass, 250.0f, 0.1f, 0.0f, 8000.0f}, 0},
        {"0.001-octave peak gliding at 4 kHz", {Peak, 4000.0f, 0.001f, 20.0f, 48000.0f},
         {Peak, 4000.0f * glideStep, 0.001f, 20.0f, 48000.0f}, 0},
        {"0.001-octave all-pass gliding at 10 kHz", {AllPass, 10000.0f, 0.001f, 0.0f, 48000.0f},
         {AllPass, 10000.0f * glideStep, 0.001f, 0.0f, 48000.0f}, 0},
        {"3-octave peak, 200 Hz to 400 Hz", {Peak, 200.0f, 3.0f, 20.0f, 48000.0f},
         {Peak, 400.0f, 3.0f, 20.0f, 48000.0f}, 0},
        {"a new type, 10 Hz to 20 kHz", {Peak, 10.0f, 0.001f, 20.0f, 48000.0f},
         {Notch, 20000.0f, 0.001f, 0.0f, 48000.0f}, 0},
    };
    for (const Redesign &r : redesigns) {
        SCOPED_TRACE(r.name);
        BandFilter band;
        band.design(r.from.type, r.from.frequency, r.from.bandwidth, r.from.gain, 2.0 * pi / r.from.sampleRate);
        EXPECT_FALSE(band.judgedAsLeapt()); // its first design
        band.design(r.to.type, r.to.frequency, r.to.bandwidth, r.to.gain, 2.0 * pi / r.to.sampleRate);
        int32_t judged = 0;
        while (band.judgedAsLeapt()) ++judged;
        EXPECT_EQ(judged, r.leapPolls);
    }
}

// What a band that leapt may hold: leapMargin times what its design makes of
// its input, counted no higher than what the band before makes of its own.
TEST(BandBound, ABandThatLeaptIsHeldToItsSteadyOutput) {
    BandFilter band;
    band.design(Peak, 1000.0f, 0.01f, 20.0f, 2.0 * pi / 48000.0f);
    const double gain = band.bound.largestGain; // 10, +20 dB
    const bandBound::Ceilings from = {bandBound::floatRange, 0.2};
    const bandBound::Judgement steady = bandBound::judge(band.bound, 0.5, 0.0, from, bandBound::floatRange, false);
    const bandBound::Judgement leapt = bandBound::judge(band.bound, 0.5, 0.0, from, bandBound::floatRange, true);
    EXPECT_DOUBLE_EQ(steady.limit, bandBound::margin * gain * 0.5);
    EXPECT_DOUBLE_EQ(leapt.limit, bandBound::leapMargin * gain * 0.2);
    EXPECT_DOUBLE_EQ(leapt.steadyCeiling, gain * 0.2);
    // The rest of the judgement is the same either way.
    EXPECT_EQ(leapt.heldPeak, steady.heldPeak);
    EXPECT_EQ(leapt.inputCeiling, steady.inputCeiling);
}
