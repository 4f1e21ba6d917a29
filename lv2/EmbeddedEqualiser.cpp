#include "EmbeddedEqualiser.h"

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

} // namespace

EmbeddedEqualiser *EmbeddedEqualiser::create(double sampleRate, ControlStreams &streams) noexcept {
    EmbeddedEqualiser *equaliser = new (std::nothrow) EmbeddedEqualiser(streams);
    if (equaliser == nullptr) return nullptr;
    equaliser->record = makeModule(0, 1, &answerModule, 0);
    if (equaliser->record == nullptr || !equaliser->bindPins()) {
        delete equaliser;
        return nullptr;
    }
    equaliser->idleEntry = equaliser->record->processEntry;
    dispatch(equaliser->record, MODULE_SET_SAMPLE_RATE, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(equaliser->record, MODULE_SET_BLOCK_SIZE, 0, ControlStreams::chunkSamples);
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

// Takes each pin's variable from the module's own descriptors: the audio
// pins' for the buffers of each call, the control pins' to read the streams.
bool EmbeddedEqualiser::bindPins() noexcept {
    for (int32_t pin = 0; pin < host::equaliserPinCount; ++pin) {
        PinDescriptor descriptor{};
        if (dispatch(record, MODULE_DESCRIBE_PIN, pin, 0, &descriptor) == 0 || descriptor.variable == nullptr)
            return false;
        const bool audio = pin == host::inputPin || pin == host::outputPin;
        const int32_t band = audio ? 0 : host::pinBand(pin);
        const bool isType = !audio && pin == host::typePin(band);
        if (descriptor.dataKind != (isType ? PIN_KIND_CHOICE : PIN_KIND_STREAM)) return false;
        if (pin == host::inputPin) inputVariable = static_cast<float **>(descriptor.variable);
        else if (pin == host::outputPin) outputVariable = static_cast<float **>(descriptor.variable);
        else if (isType) typeVariables[band] = static_cast<int16_t *>(descriptor.variable);
        else *static_cast<float **>(descriptor.variable) = streams.stream(band, pin - host::frequencyPin(band));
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

void EmbeddedEqualiser::process(const float *input, float *output, int32_t count) noexcept {
    if (!filtering) {
        std::fill_n(output, count, 0.0f);
        return;
    }
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) *typeVariables[band] = streams.moduleType(band);
    // What a host does before each block: the buffers' addresses into the
    // members the pins' descriptors named.
    *inputVariable = const_cast<float *>(input);
    *outputVariable = output;
    record->processEntry(record->moduleObject, 0, count);
}

} // namespace orvane::lv2
