// The module allocates only in initialise: never while processing, designing
// or handling events, and a second initialise releases what the first made.
#include "AllocationCounter.h"
#include "EqualiserRig.h"
#include "MinimalHost.h"
#include "SectionStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr BandSetting settings[] = {
    {Peak, 1000.0f, 6.0f, 1.0f},     {LoShelf, 120.0f, -4.0f, 0.7f}, {HiShelf, 9000.0f, 3.0f, 1.2f},
    {LoPass, 15000.0f, 0.0f, 1.9f},  {HiPass, 40.0f, 0.0f, 1.9f},    {Notch, 3000.0f, 0.0f, 0.5f},
    {BandPass1, 700.0f, 0.0f, 2.0f}, {AllPass, 2500.0f, 0.0f, 1.0f}, {BandPass2, 400.0f, 0.0f, 1.5f},
};
constexpr int settingCount = sizeof settings / sizeof settings[0];

HostEvent statusEvent(int32_t pin, int32_t status) { return {0, EVENT_PIN_STATUS, status, 0, 0, pin}; }

TEST(ModuleAllocation, ProcessingDesignsAndEventsAllocateNothing) {
    MinimalHost::statusesSent = 0;
    EqualiserRig rig(&MinimalHost::callback);
    rig.module.initialise();
    rig.bindBuffers();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);

    constexpr int blocks = 400;
    const AllocationCount start = allocationsSoFar();
    for (int block = 0; block < blocks; ++block) {
        // New control values in every 32-sample stretch, so every poll redesigns.
        for (int k = 0; k < bandCount; ++k) {
            for (int from = 0; from < EqualiserRig::blockSize; from += 32) {
                BandSetting moved = settings[(block + k) % settingCount];
                moved.frequencyHz *= 1.0f + 0.01f * static_cast<float>(from + block % 7);
                moved.gainDb += 0.5f * static_cast<float>(block % 5);
                rig.setControls(k, moved, from, from + 32);
            }
            // Every type, and now and then one outside the list.
            rig.module.bandPins[k].type = static_cast<int16_t>(block % 11 == 10 ? 9 : (block + 2 * k) % settingCount);
        }
        // Noise, silence over a silent slot, and silence over a loud one.
        for (int i = 0; i < EqualiserRig::blockSize; ++i) {
            rig.input[i] = block % 3 == 0 ? 0.0f : noise(random);
            if (block % 6 == 0) rig.output[i] = 0.0f;
        }
        rig.run();

        MinimalHost::sampleClock = MinimalHost::blockStartClock = block * EqualiserRig::blockSize;
        const HostEvent events[] = {statusEvent(0, block % 3), statusEvent(7, PIN_STATUS_SINGLE_STEP),
                                    {1, EVENT_MESSAGE, 2, 3, 0, 0}, {0, EVENT_CALL_MEMBER, 0, 0, 0, 0},
                                    {0, 99, 0, 0, 0, 0}};
        for (const HostEvent &event : events) rig.module.handleEvent(&event);
    }
    const AllocationCount made = allocationsSoFar() - start;

    EXPECT_EQ(made.allocations, 0u);
    EXPECT_EQ(made.releases, 0u);
    EXPECT_EQ(MinimalHost::statusesSent, 2 * blocks); // both status events of every block reached the module
    for (float y : rig.output) EXPECT_TRUE(std::isfinite(y));
}

TEST(ModuleAllocation, SecondInitialiseReleasesWhatTheFirstMadeAndLeavesAWorkingModule) {
    EqualiserRig rig(&MinimalHost::callback);
    rig.module.initialise();
    rig.bindBuffers();
    for (int k = 0; k < bandCount; ++k) rig.setBand(k, settings[k]);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (float &x : rig.input) x = noise(random);
    rig.run(); // leaves state that the second initialise must clear

    const AllocationCount start = allocationsSoFar();
    rig.module.initialise();
    const AllocationCount made = allocationsSoFar() - start;
    EXPECT_GT(made.allocations, 0u);
    EXPECT_EQ(made.releases, made.allocations);

    ASSERT_NE(rig.module.pinAt(21), nullptr); // every pin built, and no more
    ASSERT_EQ(rig.module.pinAt(22), nullptr);
    for (int32_t pin = 0; pin < 22; ++pin) ASSERT_NE(rig.module.pinAt(pin), nullptr) << pin;
    EXPECT_EQ(rig.module.pinAt(0)->valueAddress, &rig.module.inputBuffer);
    EXPECT_EQ(rig.module.pinAt(21)->valueAddress, &rig.module.outputBuffer);

    // Working: the same as five fresh bands in series, designed at the first sample.
    BandFilter reference[bandCount];
    for (int k = 0; k < bandCount; ++k) {
        const BandSetting &s = settings[k];
        reference[k].design(s.type, static_cast<float>(10.0 * static_cast<double>(s.frequencyHz / 10.0f)),
                            static_cast<float>(10.0 * static_cast<double>(s.bandwidthOctaves / 10.0f)),
                            static_cast<float>(10.0 * static_cast<double>(s.gainDb / 10.0f)),
                            rig.module.radiansPerHertz);
    }
    rig.run();
    for (int i = 0; i < EqualiserRig::blockSize; ++i) {
        double sample = rig.input[i];
        for (BandFilter &band : reference) sample = stepSection(band, sample);
        EXPECT_FLOAT_EQ(rig.output[i], static_cast<float>(sample)) << i;
    }
}

} // namespace
