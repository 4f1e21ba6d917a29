#include "EmbeddedEqualiser.h"

#include "PluginPorts.h"

#include "exports.h"
#include "host_callback.h"
#include "host_event.h"
#include "pin_descriptor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace orvane::lv2 {

namespace {

// The module asks its host for the pin count while it initialises, and for
// the sample clock and status delivery when the input's status is announced;
// its pins all name variables, so it never asks for a buffer.
intptr_t ORVANE_CDECL answerModule(ModuleRecord *, int32_t opcode, int32_t, int32_t, void *, float) {
    return opcode == HOST_GET_PIN_COUNT ? host::equaliserPinCount : 0;
}

intptr_t dispatch(ModuleRecord *record, int32_t opcode, int32_t index = 0, int32_t value = 0,
                  void *pointer = nullptr, float floatValue = 0.0f) {
    return record->dispatchEntry(record, opcode, index, value, pointer, floatValue);
}

// What travels on a control stream, exactly as `orvane render` computes it:
// the module multiplies it by ten again.
float controlSample(float designValue) { return static_cast<float>(static_cast<double>(designValue) / 10.0); }

// The type ports are floats; the module's Type pins take a 16-bit choice.
// Values between the list's numbers go to the nearest, values beyond it to
// the nearer end, as the module limits its other controls; NaN is no choice
// at all, so it keeps the default.
int16_t choiceValue(float type) {
    if (std::isnan(type)) return host::Peak;
    const float limited = std::min(std::max(type, static_cast<float>(host::LoPass)), static_cast<float>(host::HiShelf));
    return static_cast<int16_t>(std::lround(limited));
}

// A band's streams in pin order.
constexpr float BandControls::*streamControls[] = {&BandControls::frequencyHz, &BandControls::gainDb,
                                                   &BandControls::bandwidthOctaves};

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

EmbeddedEqualiser *EmbeddedEqualiser::create(double sampleRate) noexcept {
    EmbeddedEqualiser *equaliser = new (std::nothrow) EmbeddedEqualiser;
    if (equaliser == nullptr) return nullptr;
    equaliser->record = makeModule(0, 1, &answerModule, 0);
    if (equaliser->record == nullptr || !equaliser->bindPins()) {
        delete equaliser;
        return nullptr;
    }
    equaliser->idleEntry = equaliser->record->processEntry;
    dispatch(equaliser->record, MODULE_SET_SAMPLE_RATE, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(equaliser->record, MODULE_SET_BLOCK_SIZE, 0, chunkSamples);
    equaliser->initialise();
    if (!equaliser->filtering) {
        delete equaliser;
        return nullptr;
    }
    // The module picks its kernel for this processor at its first process
    // call, once per process, behind a guard that may lock: an empty call
    // here keeps that off the audio thread.
    equaliser->record->processEntry(equaliser->record->moduleObject, 0, 0);
    return equaliser;
}

EmbeddedEqualiser::~EmbeddedEqualiser() {
    if (record != nullptr) dispatch(record, MODULE_DESTROY);
}

// Takes each pin's variable from the module's own descriptors and gives the
// controls the module's default texts until the host sets them.
bool EmbeddedEqualiser::bindPins() noexcept {
    for (int32_t pin = 0; pin < host::equaliserPinCount; ++pin) {
        PinDescriptor descriptor{};
        if (dispatch(record, MODULE_DESCRIBE_PIN, pin, 0, &descriptor) == 0 || descriptor.variable == nullptr)
            return false;
        const PortRole role = portRole(pin);
        const bool isType = role == PortRole::type;
        if (descriptor.dataKind != (isType ? PIN_KIND_CHOICE : PIN_KIND_STREAM)) return false;
        const float defaultValue =
            descriptor.defaultText != nullptr ? std::strtof(descriptor.defaultText, nullptr) : 0.0f;
        const int32_t band = portBand(pin);
        switch (role) {
        case PortRole::audioInput: inputVariable = static_cast<float **>(descriptor.variable); break;
        case PortRole::audioOutput: outputVariable = static_cast<float **>(descriptor.variable); break;
        case PortRole::type:
            typeVariables[band] = static_cast<int16_t *>(descriptor.variable);
            controls[band].type = defaultValue;
            *typeVariables[band] = choiceValue(defaultValue);
            break;
        case PortRole::frequency:
        case PortRole::gain:
        case PortRole::bandwidth: {
            const int32_t stream = pin - host::frequencyPin(band); // frequency, gain, bandwidth
            *static_cast<float **>(descriptor.variable) = streams[band][stream];
            controls[band].*streamControls[stream] = defaultValue;
            fillStream(band, stream);
            break;
        }
        }
    }
    return true;
}

void EmbeddedEqualiser::initialise() noexcept {
    dispatch(record, MODULE_INITIALISE);
    // Without its bands the module keeps its idle process function.
    filtering = record->processEntry != idleEntry;
    if (!filtering) return;
    HostEvent streaming{};
    streaming.eventType = EVENT_PIN_STATUS;
    streaming.intValue = PIN_STATUS_STREAMING;
    streaming.target = host::inputPin;
    record->eventEntry(record->moduleObject, &streaming);
}

void EmbeddedEqualiser::restart() noexcept { initialise(); }

void EmbeddedEqualiser::fillStream(int32_t band, int32_t stream) noexcept {
    std::fill_n(streams[band][stream], chunkSamples, controlSample(controls[band].*streamControls[stream]));
}

void EmbeddedEqualiser::setBand(int32_t band, const BandControls &wanted) noexcept {
    BandControls &current = controls[band];
    for (int32_t stream = 0; stream < streamsPerBand; ++stream) {
        const float value = wanted.*streamControls[stream];
        if (sameBits(value, current.*streamControls[stream])) continue;
        current.*streamControls[stream] = value;
        fillStream(band, stream);
    }
    current.type = wanted.type;
    *typeVariables[band] = choiceValue(wanted.type);
}

void EmbeddedEqualiser::process(const float *input, float *output, uint32_t count) noexcept {
    if (!filtering) {
        std::fill_n(output, count, 0.0f);
        return;
    }
    for (uint32_t done = 0; done < count;) {
        const uint32_t chunk = std::min<uint32_t>(count - done, chunkSamples);
        // What a host does before each block: the buffers' addresses into the
        // members the pins' descriptors named.
        *inputVariable = const_cast<float *>(input + done);
        *outputVariable = output + done;
        record->processEntry(record->moduleObject, 0, static_cast<int32_t>(chunk));
        done += chunk;
    }
}

} // namespace orvane::lv2
