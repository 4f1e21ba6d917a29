/*
 * Connects a module object to a host that talks to it through a record of function pointers. The
 * constructor fills the record, whose entries lead back to the object: dispatch turns opcodes into
 * virtual calls and handleEvent does the same for events, while calls to the host go out through
 * callHost. The pins exist only once initialise has asked the host for their number and matched
 * them with describePin, so earlier status events find no pin. The idle process function stays in
 * place until a derived class installs another.
 */
#include "ModuleBase.h"

#include <cstring>
#include <new>

namespace {

intptr_t ORVANE_CDECL dispatchEntry(ModuleRecord *record, int32_t opcode, int32_t index, int32_t value,
                                    void *pointer, float floatValue) noexcept {
    return static_cast<ModuleBase *>(record->moduleObject)->dispatch(opcode, index, value, pointer, floatValue);
}

void ORVANE_CDECL eventEntry(void *moduleObject, const HostEvent *event) noexcept {
    static_cast<ModuleBase *>(moduleObject)->handleEvent(event);
}

// A describe-only descriptor uses up no host pin unless the force flag is set as well.
bool takesPin(const PinDescriptor &descriptor) {
    return (descriptor.flags & PIN_FLAG_DESCRIBE_ONLY) == 0 || (descriptor.flags & PIN_FLAG_FORCE_PIN) != 0;
}

} // namespace

const ProcessEntry ModuleBase::idleProcessEntry = &processEntryOf<ModuleBase, &ModuleBase::idleProcess>;

ModuleBase::ModuleBase(HostCallback callback, int32_t hostValue) noexcept
    : hostCallback(callback), currentSampleRate(44100.0f), currentBlockSize(1024), pins(nullptr) {
    // Clears the whole record first, so a field not assigned below reads as zero.
    std::memset(&record, 0, sizeof record);
    record.recordSignature = MODULE_RECORD_SIGNATURE;
    record.recordRevision = MODULE_RECORD_REVISION;
    record.hostValue = hostValue;
    // Stored as a ModuleBase pointer because both entry functions cast it back to exactly that
    // type.
    record.moduleObject = this;
    record.dispatchEntry = &dispatchEntry;
    record.eventEntry = &eventEntry;
    // Set directly, as installProcessFunction would call the host while the object is still being
    // constructed.
    processFunction = ProcessFunctionReference{idleProcessEntry, {0, 0, 0}};
    record.processEntry = idleProcessEntry;
}

ModuleBase::~ModuleBase() { releasePins(); }

// Leaves the empty state that pinAt tests for, so it may run repeatedly: delete[] on null does
// nothing.
void ModuleBase::releasePins() noexcept {
    delete[] pins;
    pins = nullptr;
    pinCount = 0;
}

// A pin may be in the array without being set up, when the host has more pins than the module
// describes; callers get null for it as for a number out of range.
Pin *ModuleBase::pinAt(int32_t pinNumber) noexcept {
    if (pins == nullptr || pinNumber < 0 || pinNumber >= pinCount || !pins[pinNumber].isSetUp()) return nullptr;
    return &pins[pinNumber];
}

intptr_t ModuleBase::callHost(int32_t opcode, int32_t index, int32_t value, void *pointer) noexcept {
    // Without a callback the answer is 0, which initialise takes as a host with no pins.
    if (hostCallback == nullptr) return 0;
    return hostCallback(&record, opcode, index, value, pointer, 0.0f);
}

void ModuleBase::installProcessFunction(ProcessEntry entry) noexcept {
    const ProcessFunctionReference wanted{entry, {0, 0, 0}};
    // Installing the entry already in place does nothing, so a repeated initialise does not notify
    // the host again.
    if (std::memcmp(&processFunction, &wanted, sizeof wanted) == 0) return;
    processFunction = wanted;
    record.processEntry = entry; // the record changes before the host is told
    callHost(HOST_SET_PROCESS_FUNCTION, 0, 0, nullptr);
}

// Keeps the pointer and copies nothing, so the table must outlive its use here. A null table or a
// negative count becomes 0, and handleEvent then rejects every target.
void ModuleBase::setMemberCalls(const MemberCall *table, int32_t count) noexcept {
    memberCalls = table;
    memberCallCount = table != nullptr && count > 0 ? count : 0;
}

// Writes nothing, so the output buffer keeps what it held.
void ModuleBase::idleProcess(int32_t, int32_t) {}

intptr_t ModuleBase::dispatch(int32_t opcode, int32_t index, int32_t value, void *pointer, float floatValue) {
    switch (static_cast<uint32_t>(opcode)) {
    case MODULE_INITIALISE: initialise(); return 0;
    case MODULE_DESTROY:
        // Called while the object is still whole, so an override runs; a virtual call from
        // ~ModuleBase would reach only the base version.
        aboutToDestroy();
        delete this; // nothing may touch the object or its record after this
        return 1;
    case MODULE_SET_SAMPLE_RATE: assignSampleRate(floatValue); return 0;
    case MODULE_SET_BLOCK_SIZE: assignBlockSize(value); return 0;
    case MODULE_DESCRIBE_PIN: return describePin(index, static_cast<PinDescriptor *>(pointer)) ? 1 : 0;
    case MODULE_SIGNAL:
        onSignal();
        // Index 0 raises the plain signal alone; a positive index raises both, the plain one
        // first.
        if (index > 0) onIndexedSignal(index);
        return 0;
    // The hook takes value before index, the reverse of the order dispatch receives them in.
    case MODULE_HOST_MESSAGE: onHostMessage(value, index, pointer); return 0;
    case MODULE_GET_PROCESS_REFERENCE:
        // The host receives this answer's address, so it cannot be a local. It points at the live
        // processFunction, so a later install shows through it.
        processReferenceAnswer.one = 1;
        processReferenceAnswer.referenceSize = static_cast<int32_t>(sizeof(ProcessFunctionReference));
        processReferenceAnswer.reference = &processFunction;
        processReferenceAnswer.zero = 0;
        return reinterpret_cast<intptr_t>(&processReferenceAnswer);
    default: return 0;
    }
}

void ModuleBase::initialise() {
    // A second initialise rebuilds from scratch rather than leaking the first set.
    releasePins();

    int32_t count = static_cast<int32_t>(callHost(HOST_GET_PIN_COUNT, 0, 0, nullptr));
    if (count > 0) {
        pins = new (std::nothrow) Pin[static_cast<size_t>(count)];
        if (pins == nullptr) count = 0; // no array: behave as a host with no pins
    } else {
        count = 0;
    }
    pinCount = count;

    PinDescriptor descriptor{};
    // Descriptors and host pins are counted apart: if descriptor 1 takes no pin, descriptor 2 sets
    // up pin 1.
    int32_t descriptorIndex = 0;
    int32_t nextPin = 0;
    if (describePin(0, &descriptor)) {
        while (nextPin < count) {
            if (takesPin(descriptor)) {
                pins[nextPin].setUp(this, nextPin, descriptor.dataKind, descriptor.variable);
                ++nextPin;
            }
            ++descriptorIndex;
            // Starts blank because describePin may leave fields untouched, and they would
            // otherwise carry over from the previous pin.
            descriptor = PinDescriptor{};
            if (!describePin(descriptorIndex, &descriptor)) break;
        }
    }

    // Host pins left over repeat the last descriptor's kind, never its variable.
    if (nextPin < count && descriptorIndex >= 1) {
        // Pins are left over only when describePin refused descriptorIndex, so the last valid
        // descriptor is the one before it. Unless that one is repeating, the remaining pins are
        // not set up.
        descriptor = PinDescriptor{};
        describePin(descriptorIndex - 1, &descriptor);
        if (takesPin(descriptor) && (descriptor.flags & PIN_FLAG_REPEATING) != 0) {
            for (int32_t pin = nextPin; pin < count; ++pin) pins[pin].setUp(this, pin, descriptor.dataKind, nullptr);
        }
    }
}

void ModuleBase::handleEvent(const HostEvent *event) {
    switch (event->eventType) {
    case EVENT_PIN_STATUS: {
        // Events for pins that were never built (or before initialise) are ignored.
        Pin *pin = pinAt(event->target);
        if (pin == nullptr) return;
        // Stored before the hook runs, since an override may read the status from the pin, as
        // Module does for its input.
        pin->status = event->intValue;
        pin->owner->pinStatusChanged(pin);
        // A single step holds only for the duration of the hook, then counts as settled. The test
        // uses the event's value, so it does not depend on what the hook did to the pin.
        if (event->intValue == PIN_STATUS_SINGLE_STEP) pin->status = PIN_STATUS_SETTLED;
        return;
    }
    case EVENT_MESSAGE: onEventMessage(event->param, event->intValue, event->shortValue); return;
    case EVENT_CALL_MEMBER:
        // A handle into our own table: a host can never make us jump to an address.
        if (event->target >= 0 && event->target < memberCallCount) memberCalls[event->target](*this);
        return;
    default: return;
    }
}

void ModuleBase::pinStatusChanged(Pin *) {}
void ModuleBase::aboutToDestroy() {}
void ModuleBase::spareHook(int32_t, int32_t) {}
// Only stores the rate; Module reads it through sampleRate() when it initialises.
void ModuleBase::assignSampleRate(float rate) { currentSampleRate = rate; }
void ModuleBase::assignBlockSize(int32_t size) { currentBlockSize = size; }
float ModuleBase::sampleRate() { return currentSampleRate; }
int32_t ModuleBase::blockSize() { return currentBlockSize; }
// A module that does not override this gets no pins set up, whatever number the host reports.
bool ModuleBase::describePin(int32_t, PinDescriptor *) { return false; }
bool ModuleBase::spareQuery1(int32_t) { return false; }
bool ModuleBase::spareQuery2(int32_t) { return false; }
void ModuleBase::onSignal() {}
void ModuleBase::onIndexedSignal(int32_t) {}
void ModuleBase::onEventMessage(int32_t, int32_t, uint16_t) {}
void ModuleBase::onHostMessage(int32_t, int32_t, void *) {}
