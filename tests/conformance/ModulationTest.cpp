// Controls that race: fast leaps, audio-rate LFOs, and huge input. Whatever
// they do, the output stays finite and within the bound the bands' designs
// set, and once they stop the settled filter is heard again within 50 ms; a
// filter whose controls hold still or move slowly is never touched, however
// narrow and however long it rings.
#include "EqualiserRig.h"
#include "ModulatedRun.h"
#include "SampleMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace orvane::conformance;

namespace {

constexpr int32_t blockSize = modulatedBlockSize;
constexpr int32_t pollInterval = 32;
constexpr int32_t recoverySamples = 64;
constexpr double largestFloat = 3.4028234663852886e38; // a finite sample is at most this
constexpr double settledMargin = 4.0; // 12 dB over what the settled filter makes of the input

const BandControls flat = {Peak, 100.0f, 0.0f, 0.1f};

// Against the previous library each of these went non-finite, and stayed far
// louder than the settled filter for seconds.
const ModulatedCase settlingCases[] = {
    {"two narrow peaks leaping 10 Hz / 20 kHz, then at 200 Hz", 48000.0f, {Peak, 20.0f, 2.0f, 0.0001f}, 2,
     leaps(1.0f, 2000.0f), 0.1},
    {"a narrow peak under a 200 Hz LFO over 200-5000 Hz", 48000.0f, {Peak, 100.0f, 2.0f, 0.0001f}, 1,
     lfo(20.0f, 500.0f, 200.0, 48000.0f), 0.5},
    {"five narrow low-passes leaping at random, 8 kHz", 8000.0f, {LoPass, 30.0f, 0.0f, 0.0001f}, 5,
     randomLeaps(1.0f, 2000.0f, 1), 0.5},
    {"five steep high shelves leaping at random", 48000.0f, {HiShelf, 300.0f, 2.0f, 2.0f}, 5,
     randomLeaps(1.0f, 2000.0f, 5), 0.3},
    {"five wide low shelves leaping at random", 48000.0f, {LoShelf, 30.0f, -2.0f, 0.3f}, 5,
     randomLeaps(1.0f, 2000.0f, 6), 0.3},
    {"five 0.1-octave peaks leaping 100 / 5000 Hz", 48000.0f, {Peak, 100.0f, 2.0f, 0.01f}, 5, leaps(10.0f, 500.0f),
     2.0},
    {"three narrow peaks under a 1 kHz LFO over 10 Hz-20 kHz", 44100.0f, {Peak, 44.0f, 2.0f, 0.0001f}, 3,
     lfo(1.0f, 2000.0f, 1000.0, 44100.0f), 0.3},
    {"five narrow band-passes leaping at random, 192 kHz", 192000.0f, {BandPass1, 100.0f, 0.0f, 0.0001f}, 5,
     randomLeaps(1.0f, 2000.0f, 2), 0.3},
    {"five narrow all-passes leaping at random", 44100.0f, {AllPass, 100.0f, 0.0f, 0.0001f}, 5,
     randomLeaps(1.0f, 2000.0f, 3), 0.3},
    {"five narrow notches leaping at random", 44100.0f, {Notch, 100.0f, 0.0f, 0.0001f}, 5,
     randomLeaps(1.0f, 2000.0f, 4), 0.3},
};

// From the grid of racing controls (tests/robustness/ModulationGrid.cpp), each
// held at 200 Hz after 0.3 s: finite throughout, but against the bound alone
// what the leaps left stayed under each band's limit, which holds what any
// input could make of a fixed design, and rang on at up to 14 times the
// loudness limit, a narrow band for seconds. The rule for bands that leapt
// holds them.
const ModulatedCase leapingCases[] = {
    {"five 0.1-octave all-passes leaping at random, 8 kHz", 8000.0f, {AllPass, 20.0f, 0.0f, 0.01f}, 5,
     randomLeaps(1.0f, 2000.0f, 7), 0.3},
    {"five 0.001-octave notches under a 1 kHz LFO", 48000.0f, {Notch, 20.0f, 0.0f, 0.0001f}, 5,
     lfo(1.0f, 2000.0f, 1000.0, 48000.0f), 0.3},
    {"one 0.001-octave notch under a 1 kHz LFO", 48000.0f, {Notch, 20.0f, 0.0f, 0.0001f}, 1,
     lfo(1.0f, 2000.0f, 1000.0, 48000.0f), 0.3},
    {"five 0.001-octave notches leaping at random, 192 kHz", 192000.0f, {Notch, 20.0f, 0.0f, 0.0001f}, 5,
     randomLeaps(1.0f, 2000.0f, 7), 0.3},
    {"five 0.01-octave notches leaping 10 Hz / 20 kHz, 192 kHz", 192000.0f, {Notch, 20.0f, 0.0f, 0.001f}, 5,
     leaps(1.0f, 2000.0f), 0.3},
    {"three 0.001-octave cuts leaping at random, 8 kHz", 8000.0f, {Peak, 20.0f, -2.0f, 0.0001f}, 3,
     randomLeaps(1.0f, 2000.0f, 7), 0.3},
    {"three 0.1-octave boosts leaping at random, 8 kHz", 8000.0f, {Peak, 20.0f, 2.0f, 0.01f}, 3,
     randomLeaps(1.0f, 2000.0f, 7), 0.3},
    {"five 0.1-octave band-passes leaping at random", 48000.0f, {BandPass2, 20.0f, 0.0f, 0.01f}, 5,
     randomLeaps(1.0f, 2000.0f, 7), 0.3},
};

// Every case of both tables, each of which fails against a library before its rule.
template <class Check> void forEveryCase(Check check) {
    for (const ModulatedCase &c : settlingCases) check(c);
    for (const ModulatedCase &c : leapingCases) check(c);
}

TEST(Modulation, RacingControlsLeaveEverySampleFinite) {
    forEveryCase([](const ModulatedCase &c) {
        SCOPED_TRACE(c.name);
        // Long enough for what the racing left to ring up, where nothing bounds it.
        const auto length = static_cast<int32_t>((c.seconds + 2.0) * c.sampleRate);
        const Measured m = runModulated(c, musicLike(length, c.sampleRate, 0.5f));
        EXPECT_EQ(firstBeyond(m.output, 0, length, largestFloat), -1);
    });
}

TEST(Modulation, TheSettledFilterIsHeardWithin50msOfTheLastChange) {
    forEveryCase([](const ModulatedCase &c) {
        SCOPED_TRACE(c.name);
        const auto length = static_cast<int32_t>((c.seconds + 1.0) * c.sampleRate);
        const Measured m = runModulated(c, musicLike(length, c.sampleRate, 0.5f));
        const double settledLimit = settledMargin * m.settledGain * m.inputPeak;
        const int32_t settledFrom = m.lastChange + static_cast<int32_t>(0.05 * c.sampleRate);
        EXPECT_EQ(firstBeyond(m.output, settledFrom, length, settledLimit), -1)
            << "no louder than " << settledLimit;
    });
}

// Huge finite input rings bands up within the float range; once the input is
// back to normal the output is finite again within two polls.
TEST(Modulation, OutputIsFiniteAgainWithinTwoPollsOfHugeInput) {
    const struct {
        const char *name;
        float value;
        int32_t run;
    } hugeInputs[] = {
        {"one sample of 1e38", 1e38f, 1},
        {"the largest float", 3.4028235e38f, 1},
        {"a DC step of 1e27 for 0.2 s", 1e27f, 9600},
    };
    const BandControls narrow[] = {{Peak, 20.0f, 2.0f, 0.01f},       {LoPass, 20.0f, 0.0f, 0.001f},
                                   {LoPass, 2.0f, 0.0f, 0.01f},      {BandPass1, 20.0f, 0.0f, 0.001f},
                                   {HiShelf, 20.0f, 2.0f, 2.0f}};
    constexpr int32_t length = 240000, hugeAt = 4000;
    for (const BandControls &band : narrow) {
        for (const auto &huge : hugeInputs) {
            SCOPED_TRACE(testing::Message() << "type " << band.type << ", " << huge.name);
            EqualiserRig rig(length, 48000.0f);
            for (int32_t k = 0; k < bandCount; ++k) rig.setBand(k, band);
            std::vector<float> input = musicLike(length, 48000.0f, 0.5f);
            for (int32_t i = hugeAt; i < hugeAt + huge.run; ++i) input[static_cast<size_t>(i)] = huge.value;
            rig.setInput(input);
            rig.instance.initialise();
            for (int32_t start = 0; start < length; start += blockSize)
                rig.instance.process(start, std::min(blockSize, length - start));
            const std::vector<float> output = rig.outputCopy();
            EXPECT_EQ(firstBeyond(output, hugeAt + huge.run + recoverySamples, length, largestFloat), -1);
        }
    }
}

// Against the reference cascade, which knows no bound: a filter left alone,
// or moved slowly, is never cut, however narrow its ring-down.
TEST(Modulation, FixedAndSlowControlsAreNeverCut) {
    constexpr float sampleRate = 48000.0f;
    constexpr int32_t length = 96000, burst = 4800;
    std::vector<float> input = musicLike(length, sampleRate, 0.5f);
    std::fill(input.begin() + burst, input.end(), 1e-9f); // a ring-down into near silence, never skipped
    for (int16_t type = LoPass; type <= HiShelf; ++type) {
        for (const float frequency : {2.0f, 100.0f, 1900.0f}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << 10.0f * frequency << " Hz");
            // All five bands alike and at the narrowest, +20 dB: the longest and
            // loudest ring-down any setting makes.
            const BandControls narrow = {type, frequency, 2.0f, 0.0001f};
            EqualiserControls controls;
            controls.fill(narrow);
            EqualiserRig rig(length, sampleRate);
            rig.setBands(controls);
            rig.setInput(input);
            rig.instance.initialise();
            for (int32_t start = 0; start < length; start += blockSize)
                rig.instance.process(start, std::min(blockSize, length - start));
            const std::vector<float> expected = referenceOutput(controls, sampleRate, input);
            double loudest = 0.0;
            for (float s : expected) loudest = std::max(loudest, std::fabs(double(s)));
            EXPECT_TRUE(samplesMatch(rig.output(), expected, 0, length, 1e-4 * loudest));
        }
    }
    // A narrow peak gliding an octave a second, redesigned at every poll.
    const BandControls glide = {Peak, 100.0f, 2.0f, 0.0001f};
    EqualiserRig rig(length, sampleRate);
    for (int32_t k = 0; k < bandCount; ++k) rig.setBand(k, k < 2 ? glide : flat);
    for (int32_t i = 0; i < length; ++i)
        for (int32_t k = 0; k < 2; ++k)
            rig.instance.buffer(freqPin(k))[i] = glide.frequency * std::exp2(float(i) / sampleRate);
    const std::vector<float> gliding = musicLike(length, sampleRate, 0.5f);
    rig.setInput(gliding);
    rig.instance.initialise();
    rig.instance.process(0, length); // one call: the polls read the controls at multiples of 32
    ReferenceCascade reference;
    std::vector<float> expected(length);
    for (int32_t i = 0; i < length; ++i) {
        if (i % pollInterval == 0) {
            EqualiserControls at;
            for (int32_t k = 0; k < bandCount; ++k) at[k] = k < 2 ? glide : flat;
            at[0].frequency = at[1].frequency = rig.instance.buffer(freqPin(0))[i];
            reference.design(at, radiansPerHertzAt(sampleRate));
        }
        expected[static_cast<size_t>(i)] = reference.process(gliding[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(samplesMatch(rig.output(), expected, 0, length, 1e-3));
}

} // namespace
