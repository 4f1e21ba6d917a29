// Fuzzes the module through its exported C ABI as a host would: any sequence
// of dispatcher calls with any arguments, sample rates, block sizes and pin
// counts of any value, events of every type naming any pin, blocks at any
// offset inside the host's buffers, streams holding any float, types of any
// 16-bit value, several instances at once, destroyed at any point.
//
// Every action goes to two hosts that are alike in everything but what a
// separate output block holds before a process call, one after the other.
// Besides the checks each host makes (EmulatedHost, and the finite output
// condition in FiniteOutputCondition), both must see the same answers, the
// same calls and the same samples: nothing of one instance may leak into
// another but the values all instances share by design, and those are written
// alike by the twin actions; and nothing of what the output buffer held may
// reach the output. AddressSanitizer, UndefinedBehaviorSanitizer and
// LeakSanitizer watch the whole run.
//
// This is built once against each cascade arithmetic the module carries (see
// SeparateArithmetic.cpp and FusedArithmetic.cpp).
//
// Pin counts are fed from -4 to 64: the module builds one pin object per host
// pin, so a count in the millions is merely a large allocation.
#include "EmulatedHost.h"
#include "FuzzCheck.h"
#include "InterestingValues.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvane::fuzz {
namespace {

constexpr int maxActions = 256;
constexpr int32_t minPinCount = -4;
constexpr int32_t maxPinCount = 64;
constexpr int32_t capacity = EmulatedHost::bufferCapacity;
constexpr int32_t automationStep = 32;

enum class Kind : uint8_t {
    Create,
    Destroy,
    SetSampleRate,
    Initialise,
    Dispatch,
    BindStream,
    BindLayout,
    SetType,
    SetPinCount,
    Fill,
    Process,
    Event,
    Properties,
    Count
};

struct Action {
    Kind kind = Kind::Properties;
    int slot = 0;
    int32_t a = 0, b = 0, c = 0, d = 0;
    float real = 0.0f;
    uint8_t byte = 0;
    HostEvent event{};
    std::vector<float> samples;
};

int32_t streamPin(FuzzedDataProvider &input) {
    // Every pin but the five Type pins.
    constexpr int32_t controlsPerBand = 3;
    const int32_t pick = input.ConsumeIntegralInRange<int32_t>(0, controlsPerBand * host::equaliserBandCount + 1);
    if (pick == 0) return host::inputPin;
    if (pick > controlsPerBand * host::equaliserBandCount) return host::outputPin;
    const int32_t band = (pick - 1) / controlsPerBand;
    const int32_t controls[controlsPerBand] = {host::frequencyPin(band), host::gainPin(band), host::bandwidthPin(band)};
    return controls[(pick - 1) % controlsPerBand];
}

std::vector<float> samplePattern(FuzzedDataProvider &input, int32_t length) {
    std::vector<float> samples(static_cast<size_t>(length));
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: { // one value throughout
        const float value = interestingSample(input);
        for (float &sample : samples) sample = value;
        break;
    }
    case 1: // a new value every 32 samples, as automation
        for (size_t i = 0; i < samples.size(); ++i) {
            if (i % automationStep == 0) samples[i] = interestingSample(input);
            else samples[i] = samples[i - 1];
        }
        break;
    case 2: { // noise of some level
        const float level = interestingSample(input);
        uint32_t state = input.ConsumeIntegral<uint32_t>();
        for (float &sample : samples) {
            state = state * 1664525u + 1013904223u;
            sample = level * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
        }
        break;
    }
    default: { // raw bit patterns
        const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(samples.size() * sizeof(float));
        if (!bytes.empty()) std::memcpy(samples.data(), bytes.data(), bytes.size());
        break;
    }
    }
    return samples;
}

Action readAction(FuzzedDataProvider &input) {
    Action action;
    action.kind = static_cast<Kind>(input.ConsumeIntegralInRange<int>(0, static_cast<int>(Kind::Count) - 1));
    action.slot = input.ConsumeIntegralInRange<int>(0, EmulatedHost::slotCount - 1);
    switch (action.kind) {
    case Kind::Create:
        action.a = input.ConsumeIntegralInRange<int>(0, 7) == 0 ? interestingInt(input, -1, 2) : 0; // module index
        action.b = input.ConsumeIntegralInRange<int>(0, 7) == 0 ? interestingInt(input, -1, 2) : 1; // kind
        action.c = input.ConsumeIntegralInRange<int>(0, 7) != 0;                                   // with callback
        break;
    case Kind::SetSampleRate: action.real = interestingSampleRate(input); break;
    case Kind::Dispatch:
        action.a = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(0, 15) : interestingInt(input, 0, 15);
        action.b = interestingInt(input, -3, host::equaliserPinCount + 2);
        action.c = interestingInt(input, -4, 8192);
        action.real = input.ConsumeBool() ? interestingSampleRate(input) : interestingSample(input);
        action.byte = input.ConsumeIntegral<uint8_t>();
        break;
    case Kind::BindStream:
        action.a = streamPin(input);
        action.b = input.ConsumeIntegralInRange<int32_t>(EmulatedHost::noBuffer, EmulatedHost::bufferCount - 1);
        break;
    case Kind::BindLayout:
        action.a = input.ConsumeIntegralInRange<int32_t>(0, EmulatedHost::layoutCount - 1);
        break;
    case Kind::SetType:
        action.a = input.ConsumeIntegralInRange<int32_t>(0, host::equaliserBandCount - 1);
        action.b = interestingType(input);
        break;
    case Kind::SetPinCount: action.a = input.ConsumeIntegralInRange<int32_t>(minPinCount, maxPinCount); break;
    case Kind::Fill: {
        action.a = input.ConsumeIntegralInRange<int32_t>(0, EmulatedHost::bufferCount - 1);
        action.b = input.ConsumeIntegralInRange<int32_t>(0, capacity - 1);
        action.samples = samplePattern(input, input.ConsumeIntegralInRange<int32_t>(1, capacity - action.b));
        break;
    }
    case Kind::Process:
        if (input.ConsumeIntegralInRange<int>(0, 7) != 0) {
            action.a = input.ConsumeIntegralInRange<int32_t>(0, capacity - 1);
            action.b = input.ConsumeIntegralInRange<int32_t>(1, capacity - action.a);
        } else { // nothing to do, wherever it starts
            action.a = interestingInt(input, -capacity, 2 * capacity);
            action.b = input.PickValueInArray({0, -1, INT32_MIN, input.ConsumeIntegralInRange<int32_t>(INT32_MIN, 0)});
        }
        break;
    case Kind::Event:
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: action.event.eventType = EVENT_MESSAGE; break;
        case 1: action.event.eventType = EVENT_CALL_MEMBER; break;
        case 2: action.event.eventType = interestingInt(input, -2, 30); break;
        default: action.event.eventType = EVENT_PIN_STATUS; break;
        }
        action.event.target = interestingInt(input, -2, maxPinCount + 2);
        action.event.intValue = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(0, 2)
                                                    : interestingInt(input, -2, 4);
        action.event.param = input.ConsumeIntegral<int32_t>();
        action.event.shortValue = input.ConsumeIntegral<uint16_t>();
        action.c = interestingInt(input, 0, 1 << 20);                        // sample clock
        action.d = input.ConsumeIntegralInRange<int32_t>(0, capacity - 1); // where it stands in the input
        break;
    case Kind::Properties: action.a = interestingInt(input, -1, 1); break;
    case Kind::Destroy:
    case Kind::Initialise:
    case Kind::Count: break;
    }
    return action;
}

void apply(EmulatedHost &host, const Action &action) {
    switch (action.kind) {
    case Kind::Create: host.create(action.slot, action.a, action.b, action.c != 0); break;
    case Kind::Destroy: host.dispatch(action.slot, MODULE_DESTROY, 0, 0, 0.0f, 0); break;
    case Kind::SetSampleRate: host.dispatch(action.slot, MODULE_SET_SAMPLE_RATE, 0, 0, action.real, 0); break;
    case Kind::Initialise: host.dispatch(action.slot, MODULE_INITIALISE, 0, 0, 0.0f, 0); break;
    case Kind::Dispatch: host.dispatch(action.slot, action.a, action.b, action.c, action.real, action.byte); break;
    case Kind::BindStream: host.bindStream(action.slot, action.a, action.b); break;
    case Kind::BindLayout: host.bindLayout(action.slot, action.a); break;
    case Kind::SetType: host.setType(action.slot, action.a, static_cast<int16_t>(action.b)); break;
    case Kind::SetPinCount: host.setPinCount(action.slot, action.a); break;
    case Kind::Fill: host.fill(action.a, action.b, action.samples); break;
    case Kind::Process: host.process(action.slot, action.a, action.b); break;
    case Kind::Event: host.sendEvent(action.slot, action.event, action.c, action.d); break;
    case Kind::Properties: host.getProperties(action.a); break;
    case Kind::Count: break;
    }
}

void requireTwinsAlike(EmulatedHost &first, EmulatedHost &second) {
    require(first.transcript() == second.transcript(), "twin instances answer and call alike");
    for (int32_t b = 0; b < EmulatedHost::bufferCount; ++b) {
        const std::vector<float> &one = first.buffer(b);
        const std::vector<float> &other = second.buffer(b);
        require(std::memcmp(one.data(), other.data(), one.size() * sizeof(float)) == 0,
                "twin instances write the same samples");
    }
    first.clearTranscript();
    second.clearTranscript();
}

} // namespace
} // namespace orvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace orvane::fuzz;
    FuzzedDataProvider input(data, size);
    EmulatedHost first(0);
    EmulatedHost second(1);
    for (int step = 0; step < maxActions && input.remaining_bytes() > 0; ++step) {
        const Action action = readAction(input);
        apply(first, action);
        apply(second, action);
        requireTwinsAlike(first, second);
    }
    // A host destroys what it made; anything left now is a leak.
    first.destroyAll();
    second.destroyAll();
    requireTwinsAlike(first, second);
    return 0;
}
