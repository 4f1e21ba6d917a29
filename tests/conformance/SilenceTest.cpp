// Zero input samples: passed straight through only while the filter is at
// rest, filtered like any sample otherwise. What the host's output buffer held
// before a call, and how the host cuts the stream into blocks, never matter.
#include "EqualiserRig.h"
#include "SampleMatch.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace orvane::conformance;

namespace {

constexpr int32_t length = 16384;
constexpr float sampleRate = 44100.0f;
constexpr double pi = 3.14159265358979323846;

float sine(int32_t i, double hertz, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2.0 * pi * hertz * i / sampleRate));
}

// A chord, never exactly zero but where the test puts a zero.
float chord(int32_t i) {
    const float x = sine(i, 220.0, 0.3) + sine(i, 277.2, 0.2) + sine(i, 329.6, 0.2) + 0.01f;
    return x == 0.0f ? 0.001f : x;
}

std::vector<float> musicWithIsolatedZeros() {
    std::vector<float> x(length);
    for (int32_t i = 0; i < length; ++i) x[i] = i % 487 == 100 ? (i % 2 ? -0.0f : 0.0f) : chord(i);
    return x;
}

std::vector<float> burstThenSilence() {
    std::vector<float> x = noise(length);
    std::fill(x.begin() + 1000, x.end(), 0.0f);
    return x;
}

std::vector<float> silenceThenMusic() {
    std::vector<float> x(length);
    for (int32_t i = 0; i < length; ++i) x[i] = i < 3000 ? (i % 3 ? 0.0f : -0.0f) : chord(i);
    return x;
}

// A quiet sine as a 16-bit file carries it: mostly a few steps of 1/32768,
// with runs of exact zeros around every crossing.
std::vector<float> quietSixteenBit() {
    std::vector<float> x(length);
    for (int32_t i = 0; i < length; ++i) x[i] = std::nearbyint(sine(i, 100.0, 3.4)) / 32768.0f;
    return x;
}

// The rules, one sample at a time, for constant controls: the bands are
// designed at the first processed sample, and a zero input while the cascade
// is at rest goes straight out and restarts it from exact zeros.
std::vector<float> expectedOutput(const std::vector<float> &input, const EqualiserControls &controls,
                                  std::vector<bool> &skipped) {
    ReferenceCascade reference;
    bool designed = false;
    std::vector<float> output(input.size());
    skipped.assign(input.size(), false);
    for (size_t i = 0; i < input.size(); ++i) {
        if (input[i] == 0.0f && reference.atRest()) {
            reference.clearHistories();
            output[i] = input[i];
            skipped[i] = true;
            continue;
        }
        if (!designed) reference.design(controls, radiansPerHertzAt(sampleRate));
        designed = true;
        output[i] = reference.process(input[i]);
    }
    return output;
}

enum class Slots { zeros, garbage, previousBlock };

// Runs the input in blocks of `blockSize`, the output slots of each block
// filled first as `slots` says.
std::vector<float> render(const std::vector<float> &input, const EqualiserControls &controls, int32_t blockSize,
                          Slots slots) {
    EqualiserRig rig(length, sampleRate);
    rig.setBands(controls);
    rig.setInput(input);
    rig.instance.initialise();
    std::mt19937 random(11);
    const float garbage[] = {0.5f, -1e-19f, 1e-30f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(), 0.0f, -3.0f};
    float *output = rig.output();
    for (int32_t start = 0; start < length; start += blockSize) {
        const int32_t count = std::min(blockSize, length - start);
        for (int32_t i = start; i < start + count; ++i) {
            switch (slots) {
            case Slots::zeros: output[i] = 0.0f; break;
            case Slots::garbage: output[i] = garbage[random() % std::size(garbage)]; break;
            case Slots::previousBlock: output[i] = start >= blockSize ? output[i - blockSize] : 0.0f; break;
            }
        }
        rig.instance.process(start, count);
    }
    return rig.outputCopy();
}

} // namespace

TEST(Silence, TheOutputDependsNeitherOnTheBlockSizeNorOnWhatTheOutputBufferHeld) {
    const struct {
        const char *name;
        std::vector<float> input;
        bool someSkipped; // some zeros meet the filter at rest
    } cases[] = {
        {"music with isolated zeros", musicWithIsolatedZeros(), false},
        {"a burst, then silence", burstThenSilence(), true},
        {"silence, then music", silenceThenMusic(), true},
        {"quiet 16-bit material", quietSixteenBit(), true}, // it starts on a zero
    };
    const EqualiserControls controls = typicalControls();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> skipped;
        const std::vector<float> expected = expectedOutput(c.input, controls, skipped);
        const std::vector<float> first = render(c.input, controls, 4096, Slots::zeros);
        EXPECT_TRUE(samplesMatch(first.data(), expected, 0, length, 1e-3));
        size_t skips = 0;
        for (size_t i = 0; i < skipped.size(); ++i) {
            if (!skipped[i]) continue;
            ++skips;
            EXPECT_EQ(std::memcmp(&first[i], &c.input[i], sizeof(float)), 0) << "skipped sample " << i;
        }
        EXPECT_EQ(skips > 0, c.someSkipped) << skips << " samples skipped";

        for (int32_t blockSize : {1, 7, 64, 256, 4096}) {
            for (Slots slots : {Slots::zeros, Slots::garbage, Slots::previousBlock}) {
                SCOPED_TRACE(testing::Message() << "blocks of " << blockSize << ", output slots "
                                                << static_cast<int>(slots));
                EXPECT_TRUE(samplesIdentical(render(c.input, controls, blockSize, slots).data(), first, 0, length));
            }
        }
    }
}

// Only a filter at rest passes a zero through; inside music a zero is a sample
// like any other, and the filter's answer to it is not zero.
TEST(Silence, AnIsolatedZeroInsideASineIsFiltered) {
    EqualiserControls controls = typicalControls();
    for (int32_t band = 0; band < 4; ++band) controls[band] = {Peak, 100.0f, 0.0f, 0.1f}; // flat
    controls[4] = {LoPass, 50.0f, 0.0f, 0.1f};                                          // 500 Hz
    std::vector<float> input(2048);
    for (int32_t i = 0; i < 2048; ++i) input[i] = sine(i, 440.0, 0.5);
    const int32_t zeroAt = 1500;
    input[zeroAt] = 0.0f;
    std::vector<bool> skipped;
    const std::vector<float> expected = expectedOutput(input, controls, skipped);
    ASSERT_FALSE(skipped[zeroAt]);
    ASSERT_GT(std::fabs(expected[zeroAt]), 0.1f);

    for (int32_t blockSize : {1, 256}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << blockSize);
        EqualiserRig rig(2048, sampleRate);
        rig.setBands(controls);
        rig.setInput(input);
        rig.instance.initialise();
        for (int32_t start = 0; start < 2048; start += blockSize) rig.instance.process(start, blockSize);
        EXPECT_TRUE(samplesMatch(rig.output(), expected, 0, 2048));
    }
}
