// When the sample loop reads the controls: every 32 processed samples counted
// across calls, at read positions that move on with polls and silent skips.
#include "EqualiserRig.h"
#include "SampleMatch.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace orvane::conformance;

namespace {

// Two calls: [0, 100) and [100, 250).
constexpr int32_t firstCall = 100;
constexpr int32_t length = 250;
constexpr int32_t notSeen = -1;

struct Silence {
    int32_t from = 0;
    int32_t to = 0;
    bool contains(int32_t i) const { return i >= from && i < to; }
};

// Noise, with ±0.0 alternating over the silence. Before the silence the noise
// is far below the rest bound, so the bands are at rest when it begins and its
// samples are skipped.
std::vector<float> inputWith(const Silence &silence) {
    std::vector<float> input = noise(length);
    for (int32_t i = 0; i < silence.from; ++i) input[i] *= 1e-15f;
    for (int32_t i = silence.from; i < silence.to; ++i) input[i] = i % 2 == 0 ? 0.0f : -0.0f;
    return input;
}

// The reference designs `before` at the first processed sample and `after` at `seenAt`.
std::vector<float> expectedOutput(const std::vector<float> &input, const Silence &silence,
                                  const EqualiserControls &before, const EqualiserControls &after, int32_t seenAt) {
    const double radiansPerHertz = radiansPerHertzAt(44100.0f);
    ReferenceCascade reference;
    bool designed = false;
    std::vector<float> output(input.size());
    for (int32_t i = 0; i < length; ++i) {
        if (silence.contains(i)) {
            reference.clearHistories(); // what comes to rest restarts from exact zeros
            output[i] = input[i];
            continue;
        }
        if (!designed) reference.design(before, radiansPerHertz);
        designed = true;
        if (i == seenAt) reference.design(after, radiansPerHertz);
        output[i] = reference.process(input[i]);
    }
    return output;
}

EqualiserControls withBandOneGain(float gain) {
    EqualiserControls controls = typicalControls();
    controls[0].gain = gain;
    return controls;
}

} // namespace

TEST(PollSchedule, AControlChangeIsSeenByTheFirstPollWhoseReadPositionReachesIt) {
    const struct {
        const char *name;
        Silence silence;
        int32_t changeAt;
        int32_t seenAt;
    } cases[] = {
        // First call polls at 0, 32, 64, 96, each reading its own sample; the
        // second polls at 128, 160, 192, 224, reading 100, 132, 164, 196.
        {"after the first poll", {}, 1, 32},
        {"at the second poll", {}, 32, 32},
        {"just after the second poll", {}, 33, 64},
        {"at the last poll of the first call", {}, 96, 96},
        {"after the last poll of the first call", {}, 97, 128},
        {"at the start of the second call", {}, 100, 128},
        {"just after the second call's first read", {}, 101, 160},
        {"at the second call's second read", {}, 132, 160},
        {"just after it", {}, 133, 192},
        {"at the last read", {}, 196, 224},
        {"after the last read", {}, 197, notSeen},
        // Skipped samples start the first call: the first poll comes at the
        // first processed sample and reads it.
        {"inside a leading silence", {0, 10}, 5, 10},
        {"after a leading silence", {0, 10}, 11, 42},
        {"at the poll after a leading silence", {0, 10}, 42, 42},
        {"just after it", {0, 10}, 43, 74},
        // Skips in mid-call move the read positions along with the samples.
        {"within a silence in the first call", {40, 50}, 45, 74},
        {"at the poll after that silence", {40, 50}, 74, 74},
        {"past it: the second call polls at 106, reading 100", {40, 50}, 75, 106},
        {"at that read", {40, 50}, 100, 106},
        {"just after that read", {40, 50}, 101, 138},
        // Skips at the start of the second call: it polls at 138 reading 110.
        {"within a silence opening the second call", {100, 110}, 105, 138},
        {"at its end", {100, 110}, 110, 138},
        {"just after it", {100, 110}, 111, 170},
        {"at the next read", {100, 110}, 142, 170},
        {"just after the next read", {100, 110}, 143, 202},
    };
    const EqualiserControls before = withBandOneGain(0.6f);
    const EqualiserControls after = withBandOneGain(1.5f);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ": change at " << c.changeAt << ", silence [" << c.silence.from
                                        << ", " << c.silence.to << ")");
        EqualiserRig rig(length);
        rig.setBands(before);
        rig.setControlFrom(gainPin(0), c.changeAt, after[0].gain);
        const std::vector<float> input = inputWith(c.silence);
        rig.setInput(input);
        rig.instance.initialise();
        rig.instance.process(0, firstCall);
        rig.instance.process(firstCall, length - firstCall);

        const std::vector<float> expected = expectedOutput(input, c.silence, before, after, c.seenAt);
        EXPECT_TRUE(samplesMatch(rig.output(), expected, 0, c.silence.from, 1e-15)); // relative: tiny noise
        EXPECT_TRUE(samplesMatch(rig.output(), expected, c.silence.from, length));
        EXPECT_TRUE(samplesIdentical(rig.output(), expected, c.silence.from, c.silence.to)) << "silence passed through";
    }
}

TEST(PollSchedule, ATypeChosenBetweenCallsIsSeenAtTheNextPollAndRestartsTheBand) {
    const EqualiserControls before = typicalControls();
    EqualiserControls after = before;
    after[3].type = HiPass;
    EqualiserRig rig(length);
    rig.setBands(before);
    const std::vector<float> input = noise(length);
    rig.setInput(input);
    rig.instance.initialise();
    rig.instance.process(0, firstCall);
    rig.instance.setChoice(typePin(3), HiPass);
    rig.instance.process(firstCall, length - firstCall);
    EXPECT_TRUE(samplesMatch(rig.output(), expectedOutput(input, {}, before, after, 128), 0, length));
}

TEST(PollSchedule, EmptyAndNegativeCallsReadAndWriteNothingAndKeepTheCount) {
    const struct {
        int32_t startOffset;
        int32_t sampleCount;
    } calls[] = {{100, 0}, {100, -1}, {100, -150}, {-1000, 0}, {0x7fff0000, -5}, {100, INT_MIN}};
    const EqualiserControls before = withBandOneGain(0.6f);
    const EqualiserControls after = withBandOneGain(1.5f);
    for (const auto &call : calls) {
        SCOPED_TRACE(testing::Message() << "process(" << call.startOffset << ", " << call.sampleCount << ")");
        EqualiserRig rig(length);
        rig.setBands(before);
        rig.setControlFrom(gainPin(0), firstCall, after[0].gain);
        const std::vector<float> input = noise(length);
        rig.setInput(input);
        rig.instance.initialise();
        rig.instance.process(0, firstCall);

        std::fill(rig.output() + firstCall, rig.output() + length, 7.0f);
        const std::vector<float> untouched = rig.outputCopy();
        rig.instance.process(call.startOffset, call.sampleCount);
        EXPECT_TRUE(samplesIdentical(rig.output(), untouched, 0, length));

        // Had the call counted anything, the poll would not come at 128 reading 100.
        rig.instance.process(firstCall, length - firstCall);
        EXPECT_TRUE(samplesMatch(rig.output(), expectedOutput(input, {}, before, after, 128), 0, length));
    }
}
