// Instances created, initialised, run, sent events and destroyed in the
// orders a host may choose. Run under a leak and memory checker, these show
// that no order leaks or touches freed memory; the assertions show that each
// instance still behaves as a fresh one would.
#include "EqualiserPins.h"
#include "HostCall.h"
#include "ModuleInstance.h"
#include "ModuleLibrary.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace orvane::robustness {
namespace {

using conformance::bandCount;
using conformance::bwPin;
using conformance::freqPin;
using conformance::gainPin;
using conformance::inputPin;
using conformance::outputPin;
using conformance::typePin;

constexpr int32_t blockSize = 256;
constexpr float sampleRateHz = 48000.0f;

const host::ModuleLibrary &library() {
    static const host::ModuleLibrary loaded(host::moduleLibraryBesideExecutable());
    return loaded;
}

// Bands set away from their defaults, so that a band left undesigned or with
// stale state shows in the output.
void setControls(host::ModuleInstance &instance) {
    static constexpr int16_t types[bandCount] = {conformance::LoShelf, conformance::Peak, conformance::Notch,
                                                 conformance::HiPass, conformance::HiShelf};
    for (int32_t k = 0; k < bandCount; ++k) {
        instance.fill(freqPin(k), 20.0f + 150.0f * static_cast<float>(k));
        instance.fill(gainPin(k), k % 2 == 0 ? 0.9f : -0.6f);
        instance.fill(bwPin(k), 0.15f);
        instance.setChoice(typePin(k), types[k]);
    }
}

std::unique_ptr<host::ModuleInstance> readyInstance() {
    auto instance = std::make_unique<host::ModuleInstance>(library());
    instance->setSampleRate(sampleRateHz);
    instance->bindPins(blockSize);
    setControls(*instance);
    instance->initialise();
    return instance;
}

std::vector<float> processBlock(host::ModuleInstance &instance, const std::vector<float> &input) {
    std::copy(input.begin(), input.end(), instance.buffer(inputPin));
    instance.process(0, blockSize);
    const float *output = instance.buffer(outputPin);
    return std::vector<float>(output, output + blockSize);
}

HostEvent event(int32_t type, int32_t target, int32_t intValue) {
    HostEvent made{};
    made.eventType = type;
    made.target = target;
    made.intValue = intValue;
    made.param = 7;
    made.shortValue = 0xFFFF;
    return made;
}

// Status events for pins that exist and for pins that do not, and the other
// event types with targets that name nothing.
void sendAssortedEvents(host::ModuleInstance &instance) {
    for (const int32_t pin : {-1, 0, 3, 21, 22, 1000}) {
        instance.sendEvent(event(EVENT_PIN_STATUS, pin, PIN_STATUS_SINGLE_STEP));
        instance.sendEvent(event(EVENT_PIN_STATUS, pin, PIN_STATUS_STREAMING));
    }
    for (const int32_t target : {-1, 0, 1, 0x7FFFFFFF}) {
        instance.sendEvent(event(EVENT_MESSAGE, target, 5));
        instance.sendEvent(event(EVENT_CALL_MEMBER, target, 0));
        instance.sendEvent(event(-3, target, 0));
        instance.sendEvent(event(99, target, 0));
    }
}

TEST(Lifecycle, DestroyBeforeInitialiseFreesTheModule) {
    for (const bool withCallback : {true, false}) {
        host::ModuleInstance::Options options;
        options.withCallback = withCallback;
        host::ModuleInstance instance(library(), options);
        instance.setSampleRate(sampleRateHz);
        instance.describeAllPins();
        EXPECT_EQ(instance.destroy(), 1) << "with callback: " << withCallback;
    }
}

TEST(Lifecycle, ProcessBeforeInitialiseLeavesTheOutputAlone) {
    host::ModuleInstance instance(library());
    instance.bindPins(blockSize);
    instance.fill(inputPin, 0.5f);
    instance.fill(outputPin, 0.25f);
    instance.process(0, blockSize);
    const float *output = instance.buffer(outputPin);
    EXPECT_EQ(std::count(output, output + blockSize, 0.25f), blockSize);
}

TEST(Lifecycle, SecondInitialiseStartsAsAFreshInstance) {
    const std::vector<float> warmUp = conformance::noise(blockSize, 3);
    const std::vector<float> probe = conformance::noise(blockSize, 4);

    auto reused = readyInstance();
    processBlock(*reused, warmUp);
    sendAssortedEvents(*reused);
    reused->initialise();
    const std::vector<float> afterReinitialise = processBlock(*reused, probe);

    auto fresh = readyInstance();
    EXPECT_EQ(afterReinitialise, processBlock(*fresh, probe));
}

TEST(Lifecycle, ManyInstancesRunAlikeWhileOthersAreDestroyed) {
    constexpr int instanceCount = 24;
    constexpr int blocks = 6;
    std::vector<std::unique_ptr<host::ModuleInstance>> instances;
    for (int i = 0; i < instanceCount; ++i) instances.push_back(readyInstance());
    auto reference = readyInstance();

    for (int block = 0; block < blocks; ++block) {
        const std::vector<float> input = conformance::noise(blockSize, 10 + static_cast<uint32_t>(block));
        const std::vector<float> expected = processBlock(*reference, input);
        for (int i = 0; i < instanceCount; ++i) {
            if (instances[i] == nullptr) continue;
            EXPECT_EQ(processBlock(*instances[i], input), expected) << "instance " << i << ", block " << block;
            sendAssortedEvents(*instances[i]);
        }
        // A different instance goes each block, the newest first.
        instances[instanceCount - 1 - block * 3].reset();
    }
}

struct PinCountCase {
    std::optional<int32_t> pinCount; // unset: as many as the module describes
    int expectedTransmits;           // per round of assorted events
};

TEST(Lifecycle, EventsAreHandledOrIgnoredWhateverThePinCount) {
    // Four status events name pins the equaliser has; with pin 0 or pin 21
    // missing the output status is never sent.
    const PinCountCase cases[] = {{std::nullopt, 6}, {0, 0}, {-5, 0}, {2, 0}, {21, 0}, {22, 6}, {64, 6}};
    for (const PinCountCase &c : cases) {
        host::ModuleInstance instance(library());
        instance.pinCount = c.pinCount;
        instance.bindPins(blockSize);
        sendAssortedEvents(instance);
        EXPECT_TRUE(instance.callsWithOpcode(HOST_TRANSMIT_PIN_STATUS).empty()) << "before initialise";

        instance.initialise();
        instance.initialise(); // builds the pins a second time
        instance.clearCalls();
        sendAssortedEvents(instance);
        EXPECT_EQ(static_cast<int>(instance.callsWithOpcode(HOST_TRANSMIT_PIN_STATUS).size()), c.expectedTransmits)
            << "pin count " << c.pinCount.value_or(-1000);
        instance.process(0, blockSize);
    }
}

} // namespace
} // namespace orvane::robustness
