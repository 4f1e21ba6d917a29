// Instances share nothing that changes a result: each designs at the rate it
// read at its own initialise, whatever its neighbours read, and in whatever
// order they are initialised and run.
#include "EqualiserRig.h"
#include "SampleMatch.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace orvane::conformance;

namespace {

constexpr int32_t blockSize = 100;
constexpr int32_t blocks = 12;
constexpr int32_t length = blockSize * blocks;

// Every band low enough for 8 kHz, so each rate designs the same section
// types, and moving (its frequency ramps over the run).
EqualiserControls controlsFor(int32_t instance) {
    return {{{LoPass, 300.0f + 17.0f * instance, 0.0f, 0.2f},
             {Peak, 40.0f, 0.6f, 0.1f},
             {HiShelf, 150.0f, -0.3f, 0.1f},
             {BandPass2, 60.0f, 0.0f, 0.3f},
             {LoShelf, 10.0f, 0.4f, 0.1f}}};
}

std::unique_ptr<EqualiserRig> rigAt(float rate, int32_t instance) {
    auto rig = std::make_unique<EqualiserRig>(length, rate);
    rig->setBands(controlsFor(instance));
    for (int32_t i = 0; i < length; ++i) rig->instance.buffer(freqPin(0))[i] = 300.0f + 0.1f * i; // a ramp
    rig->setInput(noise(length, static_cast<uint32_t>(instance + 1)));
    return rig;
}

// The instance on its own: the output every interleaving must equal.
std::vector<float> alone(float rate, int32_t instance) {
    auto rig = rigAt(rate, instance);
    rig->instance.initialise();
    for (int32_t b = 0; b < blocks; ++b) rig->instance.process(b * blockSize, blockSize);
    return rig->outputCopy();
}

} // namespace

TEST(Instances, EachDesignsAtItsOwnRateWhateverTheOrder) {
    const struct {
        const char *name;
        std::vector<float> rates;
        std::vector<int32_t> initialiseOrder; // indices into rates
        bool reinitialiseBetweenBlocks;       // a neighbour re-initialises while the others run
    } cases[] = {
        {"two rates, initialised in order", {44100.0f, 22050.0f}, {0, 1}, false},
        {"two rates, initialised the other way", {44100.0f, 22050.0f}, {1, 0}, false},
        {"an oversampled sub-patch beside its host", {48000.0f, 192000.0f, 96000.0f}, {2, 0, 1}, false},
        {"several rates, re-initialised between blocks", {8000.0f, 192000.0f, 44100.0f, 96000.0f, 11025.0f},
         {4, 1, 3, 0, 2}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<EqualiserRig>> rigs;
        for (size_t k = 0; k < c.rates.size(); ++k) rigs.push_back(rigAt(c.rates[k], static_cast<int32_t>(k)));
        for (int32_t k : c.initialiseOrder) rigs[static_cast<size_t>(k)]->instance.initialise();
        // A bystander at yet another rate, re-initialised at alternating rates between the blocks.
        EqualiserRig bystander(length, 16000.0f);
        for (int32_t b = 0; b < blocks; ++b) {
            for (auto &rig : rigs) rig->instance.process(b * blockSize, blockSize);
            if (c.reinitialiseBetweenBlocks) {
                bystander.instance.setSampleRate(b % 2 ? 8000.0f : 192000.0f);
                bystander.instance.initialise();
                bystander.instance.process(0, blockSize);
            }
        }
        for (size_t k = 0; k < rigs.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "instance at " << c.rates[k] << " Hz");
            EXPECT_TRUE(samplesIdentical(rigs[k]->output(), alone(c.rates[k], static_cast<int32_t>(k)), 0, length));
        }
    }
}

// The design itself follows the instance's rate: a 10 kHz low-pass on a
// 192 kHz instance, initialised before another at 8 kHz, filters as the
// reference does at 192 kHz.
TEST(Instances, ALowPassOnAFastInstanceKeepsItsCornerBesideASlowOne) {
    constexpr int32_t toneLength = 4096;
    const EqualiserControls controls = {{{LoPass, 1000.0f, 0.0f, 0.2f},
                                         {Peak, 100.0f, 0.0f, 0.1f},
                                         {Peak, 100.0f, 0.0f, 0.1f},
                                         {Peak, 100.0f, 0.0f, 0.1f},
                                         {Peak, 100.0f, 0.0f, 0.1f}}};
    std::vector<float> tone(toneLength);
    for (int32_t i = 0; i < toneLength; ++i)
        tone[static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * 10000.0 * i / 192000.0));
    EqualiserRig fast(toneLength, 192000.0f);
    fast.setBands(controls);
    fast.setInput(tone);
    fast.instance.initialise();
    EqualiserRig slow(toneLength, 8000.0f);
    slow.setBands(controls);
    slow.instance.initialise();
    fast.instance.process(0, toneLength);

    const std::vector<float> atOwnRate = referenceOutput(controls, 192000.0f, tone);
    ASSERT_FALSE(samplesMatch(referenceOutput(controls, 8000.0f, tone).data(), atOwnRate, 0, toneLength))
        << "the two rates must be told apart";
    EXPECT_TRUE(samplesMatch(fast.output(), atOwnRate, 0, toneLength));
}
