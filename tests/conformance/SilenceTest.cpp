// Zero input samples: passed straight through over near-silence already in
// the output slot, otherwise filtered with the band histories nudged.
#include "EqualiserRig.h"
#include "SampleMatch.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane::conformance;

namespace {

constexpr int32_t silentLength = 64;
constexpr int32_t length = 128;
// What every history value of every band grows by per silent, unskipped sample.
constexpr double nudge = 2e-21;

} // namespace

TEST(Silence, AZeroInputIsSkippedExactlyWhenTheOutputSlotHoldsNearSilence) {
    const float justBelowBound = std::nextafter(1e-18f, 0.0f);
    const struct {
        const char *name;
        float slot;
        bool skipped;
    } cases[] = {
        {"+0.0", 0.0f, true},
        {"-0.0", -0.0f, true},
        {"1e-19", 1e-19f, true},
        {"-1e-19", -1e-19f, true},
        {"just below 1e-18", justBelowBound, true},
        {"just above -1e-18", -justBelowBound, true},
        {"1e-18: the bounds are strict", 1e-18f, false},
        {"-1e-18", -1e-18f, false},
        {"0.5", 0.5f, false},
        {"-0.5", -0.5f, false},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), false},
        {"infinity", std::numeric_limits<float>::infinity(), false},
    };
    const EqualiserControls controls = typicalControls();
    const double radiansPerHertz = radiansPerHertzAt(44100.0f);
    std::vector<float> input = noise(length);
    for (int32_t i = 0; i < silentLength; ++i) input[i] = i % 2 == 0 ? 0.0f : -0.0f;

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EqualiserRig rig(length);
        rig.setBands(controls);
        rig.setInput(input);
        std::fill(rig.output(), rig.output() + silentLength, c.slot);
        rig.instance.initialise();
        rig.instance.process(0, length);

        ReferenceCascade reference;
        std::vector<float> expected(length);
        for (int32_t i = 0; i < length; ++i) {
            const bool silent = i < silentLength;
            if (silent && c.skipped) {
                expected[i] = input[i];
                continue;
            }
            if (silent) reference.nudge(nudge); // before the poll, so the first design wipes it
            if (i == 0 || (c.skipped && i == silentLength)) reference.design(controls, radiansPerHertz);
            expected[i] = reference.process(input[i]);
        }

        if (c.skipped) {
            EXPECT_TRUE(samplesIdentical(rig.output(), expected, 0, silentLength)) << "the input's zero, sign and all";
        } else {
            ASSERT_NE(expected[silentLength - 1], 0.0f) << "the nudges must reach the output";
            // Relative: the nudged output lies near 1e-20.
            EXPECT_TRUE(samplesMatch(rig.output(), expected, 0, silentLength, 0.0));
        }
        // Skipped samples leave the bands and the poll count alone: the first
        // processed sample designs, exactly as right after initialise.
        EXPECT_TRUE(samplesMatch(rig.output(), expected, silentLength, length));
    }
}
