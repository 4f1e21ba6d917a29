// The lanes' filter of a piece of silence against the scalar cascade, from
// tails near the rest bound, where some samples of a band are within it and
// some beyond: the same bits, and never a piece passed as one without rest in
// it where every band has a sample within the bound. Runs where the
// processor has AVX2 and FMA, and again under qemu -cpu max.
#include "BandFilter.h"
#include "BandHistories.h"
#include "BandType.h"
#include "CascadeKernel.h"
#include "CascadeLanes.h"
#include "CascadeLoop.h"
#include "FusedRounding.h"
#include "FusedTarget.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#if ORVANE_HAS_FUSED_CASCADE

namespace {

constexpr double radiansPerHertz = 2.0 * 3.14159265358979323846 / 48000.0;

using Bands = std::array<BandFilter, bandCount>;
// Each band's output of each sample of a piece.
using Outputs = std::array<std::array<double, pollInterval>, bandCount>;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Pointers {
    explicit Pointers(Bands &bands) {
        for (int32_t k = 0; k < bandCount; ++k) of[k] = &bands[k];
    }
    BandFilter *of[bandCount];
};

// The scalar cascade a sample at a time, compiled as the kernels compile it.
ORVANE_BEGIN_FUSED_CODE
void filterScalar(Bands &bands, const float *input, float *output, std::ptrdiff_t count, Outputs &outputs) {
    Pointers filters(bands);
    for (std::ptrdiff_t s = 0; s < count; ++s) {
        output[s] = static_cast<float>(cascade::stepBands<FusedRounding>(filters.of, input[s]));
        for (int32_t k = 0; k < bandCount; ++k) outputs[k][s] = bands[k].y1;
    }
}
ORVANE_END_FUSED_CODE

// Five designs, each band's history drawn at its own scale around the rest
// bound, band k's input history being band k-1's output history.
Bands drawBands(std::mt19937 &random, const std::array<double, bandCount> &scale) {
    static const int16_t types[] = {Peak, LoShelf, HiShelf, Peak, Peak};
    std::uniform_real_distribution<float> octave(0.0f, 10.0f), gain(-20.0f, 20.0f), width(0.01f, 3.0f);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    Bands bands;
    for (int32_t k = 0; k < bandCount; ++k) {
        bands[k].design(types[k], 20.0f * std::exp2(octave(random)), width(random), gain(random), radiansPerHertz);
        bands[k].y1 = scale[k] * unit(random);
        bands[k].y2 = scale[k] * unit(random);
        bands[k].inputPeak = std::abs(unit(random)) * 1e-9;
    }
    bands[0].x1 = scale[0] * unit(random);
    bands[0].x2 = scale[0] * unit(random);
    for (int32_t k = 1; k < bandCount; ++k) {
        bands[k].x1 = bands[k - 1].y1;
        bands[k].x2 = bands[k - 1].y2;
    }
    return bands;
}

bool someBandNeverWithin(const Outputs &outputs, std::ptrdiff_t count) {
    for (int32_t k = 0; k < bandCount; ++k) {
        bool within = false;
        for (std::ptrdiff_t s = 0; s < count; ++s) within |= ::within(outputs[k][s], restBound);
        if (!within) return true;
    }
    return false;
}

::testing::AssertionResult sameState(const Bands &lanes, const Bands &scalar) {
    for (int32_t k = 0; k < bandCount; ++k) {
        const double got[] = {lanes[k].x1, lanes[k].x2, lanes[k].y1, lanes[k].y2, lanes[k].inputPeak};
        const double expected[] = {scalar[k].x1, scalar[k].x2, scalar[k].y1, scalar[k].y2, scalar[k].inputPeak};
        static const char *const names[] = {"x1", "x2", "y1", "y2", "inputPeak"};
        for (int j = 0; j < 5; ++j) {
            if (sameBits(got[j], expected[j])) continue;
            return ::testing::AssertionFailure()
                   << "band " << k << " " << names[j] << " " << got[j] << ", scalar " << expected[j];
        }
    }
    return ::testing::AssertionSuccess();
}

class SilenceLanes : public ::testing::Test {
protected:
    void SetUp() override {
        if (!processorRunsFusedCascade())
            GTEST_SKIP() << "this processor lacks AVX2 or FMA; its emulated run (qemu -cpu max) tests the lanes";
    }

    // Runs one piece both ways; answers the lanes' verdict.
    bool runPiece(const Bands &start, std::ptrdiff_t count, const float *input, Outputs &outputs) {
        Bands lanes = start, scalar = start;
        float laneOutput[pollInterval], scalarOutput[pollInterval];
        Pointers filters(lanes);
        const bool ruledOut = filterSilenceLanes(filters.of, input, laneOutput, count);
        filterScalar(scalar, input, scalarOutput, count, outputs);
        for (std::ptrdiff_t s = 0; s < count; ++s) {
            EXPECT_TRUE(sameBits(laneOutput[s], scalarOutput[s]))
                << "sample " << s << " of " << count << ": " << laneOutput[s] << ", scalar " << scalarOutput[s];
        }
        EXPECT_TRUE(sameState(lanes, scalar)) << "after " << count << " samples";
        return ruledOut;
    }

    std::mt19937 random{20261225u};
};

TEST_F(SilenceLanes, FilterAsTheScalarCascadeAndRuleOutRestOnlyWhereABandIsNeverWithinTheBound) {
    std::uniform_real_distribution<double> exponent(-13.5, -10.5);
    std::uniform_int_distribution<int> length(cascade::stretchMinimum, pollInterval);
    float input[pollInterval];
    int ruledOut = 0, notRuledOut = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        std::array<double, bandCount> scale;
        for (double &s : scale) s = std::pow(10.0, exponent(random));
        const Bands start = drawBands(random, scale);
        const std::ptrdiff_t count = length(random);
        for (std::ptrdiff_t s = 0; s < count; ++s) input[s] = (random() & 1) ? 0.0f : -0.0f;
        Outputs outputs;
        const bool verdict = runPiece(start, count, input, outputs);
        if (verdict) {
            ASSERT_TRUE(someBandNeverWithin(outputs, count))
                << "trial " << trial << ": rest ruled out over " << count
                << " samples, but every band has one within the bound";
        }
        (verdict ? ruledOut : notRuledOut) += 1;
        if (::testing::Test::HasFailure()) FAIL() << "trial " << trial;
    }
    // The draws must reach both verdicts for the test to say anything.
    EXPECT_GT(ruledOut, 200);
    EXPECT_GT(notRuledOut, 200);
}

// Band 4's outputs within the bound say nothing on their own: a band before
// it ringing far above the bound rules rest out, whichever lane it is in.
TEST_F(SilenceLanes, RuleOutRestWhereABandBeforeTheLastRingsThoughTheLastIsSilent) {
    float input[pollInterval] = {};
    for (int32_t ringing = 0; ringing < bandCount - 1; ++ringing) {
        std::array<double, bandCount> scale;
        scale.fill(1e-20);
        scale[ringing] = 1e-3;
        Bands start = drawBands(random, scale);
        BandFilter &last = start[bandCount - 1];
        last.b0 = last.b1 = last.b2 = last.a1 = last.a2 = 0.0; // silent whatever it is fed
        Outputs outputs;
        EXPECT_TRUE(runPiece(start, pollInterval, input, outputs)) << "band " << ringing << " ringing";
    }
}

} // namespace

#endif
