/*
 * Plays the host's side of the module ABI: it creates a module record, sends it opcodes, points
 * the module's pin variables at sample buffers and answers the calls the module makes back.
 * Requests go out through dispatch or straight through the record's process and event entries.
 * Calls come in at the static hostCallback, which finds the instance in a registry keyed by
 * record, logs the call and lets answer reply from the instance's fields. Destroying the module
 * clears the record pointer, after which dispatch, process, sendEvent and bindPins do nothing.
 */
#include "ModuleInstance.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <atomic>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace orvane::host {

namespace {

// The host callback carries no user data, so the emulator finds the instance
// from the record the module passes. A spin lock, because MinGW's default
// thread model has no std::mutex; it is held only for a map access.
std::atomic_flag registryBusy = ATOMIC_FLAG_INIT;
std::unordered_map<const ModuleRecord *, ModuleInstance *> registry;

// Releases the lock on every way out of a scope, including the early return in instanceOf and an
// exception from a map insertion. It is not recursive: taking it twice on one thread would spin
// forever.
class RegistryLock {
public:
    RegistryLock() noexcept {
        // Acquire here pairs with release in the destructor, so the next holder sees the map as
        // the last one left it.
        while (registryBusy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~RegistryLock() { registryBusy.clear(std::memory_order_release); }
    RegistryLock(const RegistryLock &) = delete;
    RegistryLock &operator=(const RegistryLock &) = delete;
};

// Set while makeModule runs, so that a call made from inside it (before the
// record is known) still reaches the instance being built.
thread_local ModuleInstance *instanceUnderConstruction = nullptr;

// Guards against a module that never refuses a descriptor index.
constexpr int32_t maxDescriptors = 4096;

// Assignment rather than insertion, because the constructor registers a record that instanceOf may
// already have entered while makeModule ran.
void registerRecord(const ModuleRecord *record, ModuleInstance *instance) {
    const RegistryLock lock;
    registry[record] = instance;
}

void unregisterRecord(const ModuleRecord *record) {
    const RegistryLock lock;
    registry.erase(record);
}

ModuleInstance *instanceOf(const ModuleRecord *record) {
    {
        // The inner block ends the lock before registerRecord below takes it again.
        const RegistryLock lock;
        const auto found = registry.find(record);
        if (found != registry.end()) return found->second;
    }
    // A record met for the first time during makeModule is adopted by the instance this thread is
    // building, so later calls find it in the map. A null record is never adopted.
    if (instanceUnderConstruction != nullptr && record != nullptr) {
        registerRecord(record, instanceUnderConstruction);
        return instanceUnderConstruction;
    }
    return nullptr;
}

// A describe-only descriptor takes up no pin number unless the force flag is set as well.
bool takesPin(const PinDescriptor &descriptor) {
    return (descriptor.flags & PIN_FLAG_DESCRIBE_ONLY) == 0 || (descriptor.flags & PIN_FLAG_FORCE_PIN) != 0;
}

// The bytes a host writes into a module member; memcpy because the member's
// type is only known from the descriptor.
template <class T> void writeVariable(void *variable, T value) { std::memcpy(variable, &value, sizeof value); }

// strtol stops at the first character that is not part of a number, so "6" gives 6 and text
// without a leading number gives 0.
long defaultInteger(const PinDescriptor &descriptor) {
    return descriptor.defaultText != nullptr ? std::strtol(descriptor.defaultText, nullptr, 10) : 0;
}

} // namespace

ModuleInstance::ModuleInstance(const ModuleLibrary &moduleLibrary) : ModuleInstance(moduleLibrary, Options{}) {}

// The library is kept by reference and must outlive the instance, since the record's code lives in
// it.
ModuleInstance::ModuleInstance(const ModuleLibrary &moduleLibrary, const Options &options) : library(moduleLibrary) {
    instanceUnderConstruction = this;
    ModuleRecord *made = library.makeModule()(options.moduleIndex, options.kind,
                                              options.withCallback ? &ModuleInstance::hostCallback : nullptr,
                                              options.hostValue);
    // Cleared at once, so that a later call with an unknown record is not credited to this
    // instance.
    instanceUnderConstruction = nullptr;
    if (made == nullptr) {
        throw LoadError(library.path() + ": makeModule(" + std::to_string(options.moduleIndex) + ", " +
                        std::to_string(options.kind) + ") refused");
    }
    moduleRecord = made;
    registerRecord(moduleRecord, this);
}

ModuleInstance::~ModuleInstance() {
    if (moduleRecord != nullptr) destroy();
}

intptr_t ModuleInstance::dispatch(int32_t opcode, int32_t index, int32_t value, void *pointer, float floatValue) {
    if (moduleRecord == nullptr) return 0;
    // Counted now rather than from inside the module's own initialise.
    if (opcode == MODULE_INITIALISE && !pinCount) describedPinCount();
    ModuleRecord *const current = moduleRecord;
    const intptr_t result = current->dispatchEntry(current, opcode, index, value, pointer, floatValue);
    // Unregistered only after the module has returned, so calls it makes while being destroyed
    // still reach this instance. From here on the old record pointer serves only as a map key,
    // never to be followed.
    if (opcode == MODULE_DESTROY) {
        unregisterRecord(current);
        moduleRecord = nullptr;
        forget();
    }
    return result;
}

void ModuleInstance::setSampleRate(float rate) { dispatch(MODULE_SET_SAMPLE_RATE, 0, 0, nullptr, rate); }

void ModuleInstance::setBlockSize(int32_t size) { dispatch(MODULE_SET_BLOCK_SIZE, 0, size); }

bool ModuleInstance::describePin(int32_t index, PinDescriptor &descriptor) {
    return dispatch(MODULE_DESCRIBE_PIN, index, 0, &descriptor) != 0;
}

std::vector<PinDescriptor> ModuleInstance::describeAllPins() {
    std::vector<PinDescriptor> descriptors;
    for (int32_t index = 0; index < maxDescriptors; ++index) {
        // A fresh zeroed descriptor for each index, so nothing from the previous pin carries over
        // into fields the module leaves alone.
        PinDescriptor descriptor{};
        if (!describePin(index, descriptor)) break;
        descriptors.push_back(descriptor);
    }
    return descriptors;
}

void ModuleInstance::initialise() { dispatch(MODULE_INITIALISE); }

intptr_t ModuleInstance::destroy() { return dispatch(MODULE_DESTROY); }

int32_t ModuleInstance::describedPinCount() {
    // The cached count lasts until forget clears it.
    if (!descriptorPins) {
        const std::vector<PinDescriptor> descriptors = describeAllPins();
        descriptorPins = static_cast<int32_t>(std::count_if(descriptors.begin(), descriptors.end(), takesPin));
    }
    return *descriptorPins;
}

int32_t ModuleInstance::heldPinCount() { return pinCount ? *pinCount : describedPinCount(); }

std::vector<HostCall> ModuleInstance::callsWithOpcode(int32_t opcode) const {
    std::vector<HostCall> matching;
    std::copy_if(callLog.begin(), callLog.end(), std::back_inserter(matching),
                 [opcode](const HostCall &call) { return call.opcode == opcode; });
    return matching;
}

intptr_t ORVANE_CDECL ModuleInstance::hostCallback(ModuleRecord *record, int32_t opcode, int32_t index,
                                                   int32_t value, void *pointer, float floatValue) {
    // An exception must not unwind into the module.
    try {
        ModuleInstance *instance = instanceOf(record);
        if (instance == nullptr) return 0; // a record this host never made
        const HostCall call{record, opcode, index, value, pointer, floatValue};
        // Logged before it is answered, so opcodes that answer does not know show up in the log
        // too.
        instance->callLog.push_back(call);
        return instance->answer(call);
    } catch (...) {
        return 0;
    }
}

intptr_t ModuleInstance::answer(const HostCall &call) {
    switch (call.opcode) {
    case HOST_GET_PIN_COUNT: return heldPinCount();
    case HOST_GET_SAMPLE_CLOCK: return sampleClock;
    case HOST_GET_BLOCK_START_CLOCK: {
        const auto found = blockStartClock.find(call.index);
        return found != blockStartClock.end() ? found->second : 0;
    }
    case HOST_GET_PIN_BUFFER: {
        const auto found = pinBufferAnswers.find(call.index);
        return reinterpret_cast<intptr_t>(found != pinBufferAnswers.end() ? found->second : nullptr);
    }
    default: return 0; // HOST_TRANSMIT_PIN_STATUS, HOST_SET_PROCESS_FUNCTION and the unknown
    }
}

// Pin numbers count only the descriptors that take a pin. If descriptor 1 is describe-only,
// descriptors 0 and 2 become pins 0 and 1. Binding again frees the earlier owned buffers, so
// addresses taken from buffer() before are no longer valid.
void ModuleInstance::bindPins(int32_t capacity) {
    if (moduleRecord == nullptr) return;
    pinDescriptors.clear();
    boundBuffers.clear();
    ownedBuffers.clear();
    // A negative capacity counts as zero, which gives stream pins a null buffer.
    bufferCapacity = std::max(capacity, 0);

    const std::vector<PinDescriptor> descriptors = describeAllPins();
    const int32_t held = heldPinCount();
    for (const PinDescriptor &descriptor : descriptors) {
        if (static_cast<int32_t>(pinDescriptors.size()) >= held) break;
        if (!takesPin(descriptor)) continue;
        bindPin(static_cast<int32_t>(pinDescriptors.size()), descriptor);
    }
    // Host pins beyond the described ones repeat the last kind, without its variable.
    if (!descriptors.empty() && takesPin(descriptors.back()) && (descriptors.back().flags & PIN_FLAG_REPEATING) != 0) {
        // With three described pins and five held, pins 3 and 4 become copies of the last one. The
        // variable is nulled because they would otherwise all overwrite the same member; repeated
        // stream pins get their buffers through HOST_GET_PIN_BUFFER.
        PinDescriptor repeated = descriptors.back();
        repeated.variable = nullptr;
        while (static_cast<int32_t>(pinDescriptors.size()) < held) {
            bindPin(static_cast<int32_t>(pinDescriptors.size()), repeated);
        }
    }
}

void ModuleInstance::bindPin(int32_t pin, const PinDescriptor &descriptor) {
    // The caller passes the current size as the pin number, so a pin's number is also its index in
    // this vector.
    pinDescriptors.push_back(descriptor);
    if (descriptor.dataKind == PIN_KIND_STREAM) {
        // Map nodes stay put when others are added, so the addresses handed out for earlier pins
        // remain good as later ones are bound.
        std::vector<float> &samples = ownedBuffers[pin];
        samples.assign(static_cast<size_t>(bufferCapacity), 0.0f);
        // An empty vector's data() need not be null, so null is chosen explicitly.
        float *const address = samples.empty() ? nullptr : samples.data();
        boundBuffers[pin] = address;
        if (descriptor.variable != nullptr) {
            writeVariable(descriptor.variable, address);
        } else {
            pinBufferAnswers[pin] = address;
        }
        return;
    }
    if (descriptor.variable == nullptr) return;
    // Each cast sets how many bytes are copied: two for a choice, one for a byte, four for an
    // int32. The width must match the module's member, or its neighbours would be overwritten.
    switch (descriptor.dataKind) {
    case PIN_KIND_CHOICE: writeVariable(descriptor.variable, static_cast<int16_t>(defaultInteger(descriptor))); break;
    case PIN_KIND_BYTE: writeVariable(descriptor.variable, static_cast<uint8_t>(defaultInteger(descriptor))); break;
    case PIN_KIND_INT32: writeVariable(descriptor.variable, static_cast<int32_t>(defaultInteger(descriptor))); break;
    case PIN_KIND_FLOAT: {
        const float value = descriptor.defaultText != nullptr ? std::strtof(descriptor.defaultText, nullptr) : 0.0f;
        writeVariable(descriptor.variable, value);
        break;
    }
    default: break; // kinds a host gives no value to
    }
}

const PinDescriptor &ModuleInstance::pinDescriptor(int32_t pin) const {
    // After destruction no pins are bound, so every number throws here.
    if (pin < 0 || pin >= boundPinCount()) throw std::logic_error("pin " + std::to_string(pin) + " is not bound");
    return pinDescriptors[static_cast<size_t>(pin)];
}

const PinDescriptor &ModuleInstance::streamPin(int32_t pin) const {
    const PinDescriptor &descriptor = pinDescriptor(pin);
    if (descriptor.dataKind != PIN_KIND_STREAM) {
        throw std::logic_error("pin " + std::to_string(pin) + " is not a stream pin");
    }
    return descriptor;
}

float *ModuleInstance::buffer(int32_t pin) {
    const auto found = boundBuffers.find(pin);
    return found != boundBuffers.end() ? found->second : nullptr;
}

void ModuleInstance::fill(int32_t pin, float value) {
    float *samples = buffer(pin);
    if (samples != nullptr) std::fill_n(samples, bufferCapacity, value);
}

void ModuleInstance::attachBuffer(int32_t pin, float *samples) {
    // Checked first, so a wrong pin throws before anything has changed.
    const PinDescriptor &descriptor = streamPin(pin);
    if (descriptor.variable != nullptr) {
        writeVariable(descriptor.variable, samples);
    } else {
        pinBufferAnswers[pin] = samples; // the module asks for it at its next initialise
    }
    // From now on buffer and fill work on the caller's samples. The instance never frees them, and
    // its own buffer for the pin stays allocated until the next bindPins or forget.
    boundBuffers[pin] = samples;
}

void ModuleInstance::setChoice(int32_t pin, int16_t value) {
    const PinDescriptor &descriptor = pinDescriptor(pin);
    if (descriptor.dataKind != PIN_KIND_CHOICE || descriptor.variable == nullptr) {
        throw std::logic_error("pin " + std::to_string(pin) + " is not a choice pin with a variable");
    }
    // Changes the member only and sends no event; sendPinStatus is a separate step.
    writeVariable(descriptor.variable, value);
}

void ModuleInstance::process(int32_t startOffset, int32_t sampleCount) {
    if (moduleRecord == nullptr) return;
    // Read afresh every time: the module may have installed another process function.
    moduleRecord->processEntry(moduleRecord->moduleObject, startOffset, sampleCount);
}

void ModuleInstance::sendEvent(const HostEvent &event) {
    if (moduleRecord == nullptr) return;
    moduleRecord->eventEntry(moduleRecord->moduleObject, &event);
}

void ModuleInstance::sendPinStatus(int32_t pin, int32_t status) {
    // The event is a local, so its address holds only for the length of the call.
    HostEvent event{};
    event.eventType = EVENT_PIN_STATUS;
    event.intValue = status;
    event.target = pin;
    sendEvent(event);
}

// The descriptors hold addresses of module members, so dropping them makes a later setChoice or
// attachBuffer throw instead of writing into a destroyed module. The call log is kept and can
// still be read.
void ModuleInstance::forget() {
    pinDescriptors.clear();
    boundBuffers.clear();
    ownedBuffers.clear();
    descriptorPins.reset();
}

} // namespace orvane::host
