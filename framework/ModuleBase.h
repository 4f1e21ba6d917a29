// Base class of every module object: owns the host-visible record, the pins and
// the current process function, and maps dispatcher opcodes to virtual calls.
#pragma once

#include "Pin.h"
#include "host_callback.h"
#include "host_event.h"
#include "module_record.h"
#include "pin_descriptor.h"

#include <cstdint>

class ModuleBase;

// The entry of a process function: a plain C function that takes the module
// object first, so the host can call it without knowing about classes.
template <class M, void (M::*Process)(int32_t, int32_t)>
void ORVANE_CDECL processEntryOf(void *moduleObject, int32_t startOffset, int32_t sampleCount) noexcept {
    (static_cast<M *>(static_cast<ModuleBase *>(moduleObject))->*Process)(startOffset, sampleCount);
}

// A parameterless member operation reachable through EVENT_CALL_MEMBER; the
// event's target is an index into the module's table of these.
using MemberCall = void (*)(ModuleBase &module);

class ModuleBase {
public:
    ModuleBase(HostCallback callback, int32_t hostValue) noexcept;
    ModuleBase(const ModuleBase &) = delete;
    ModuleBase &operator=(const ModuleBase &) = delete;

    // Virtual operations in the host's slot order; do not reorder.
    virtual ~ModuleBase();
    virtual void pinStatusChanged(Pin *pin);
    virtual void handleEvent(const HostEvent *event);
    virtual intptr_t dispatch(int32_t opcode, int32_t index, int32_t value, void *pointer, float floatValue);
    virtual void initialise();
    virtual void aboutToDestroy();
    virtual void spareHook(int32_t, int32_t);
    virtual void assignSampleRate(float rate);
    virtual void assignBlockSize(int32_t size);
    virtual float sampleRate();
    virtual int32_t blockSize();
    virtual bool describePin(int32_t index, PinDescriptor *descriptor);
    virtual bool spareQuery1(int32_t);
    virtual bool spareQuery2(int32_t);
    virtual void onSignal();
    virtual void onIndexedSignal(int32_t index);
    virtual void onEventMessage(int32_t param, int32_t intValue, uint16_t shortValue);
    virtual void onHostMessage(int32_t value, int32_t index, void *pointer);

    // The only way into the host: own record first, 0.0 as the float; 0 and no
    // call without a callback.
    intptr_t callHost(int32_t opcode, int32_t index, int32_t value, void *pointer) noexcept;

    // Makes entry the process function; tells the host only when it changed.
    void installProcessFunction(ProcessEntry entry) noexcept;

    ModuleRecord *moduleRecord() noexcept { return &record; }
    Pin *pinAt(int32_t pinNumber) noexcept;

    static const ProcessEntry idleProcessEntry;

protected:
    void idleProcess(int32_t startOffset, int32_t sampleCount);
    void setMemberCalls(const MemberCall *table, int32_t count) noexcept;

    HostCallback hostCallback;
    ModuleRecord record;
    float currentSampleRate;
    int32_t currentBlockSize;
    Pin *pins;
    int32_t pinCount = 0; // the pins built: one per pin the host holds
    ProcessFunctionReference processFunction;
    // The instance's own answer to MODULE_GET_PROCESS_REFERENCE: valid while
    // it lives, and no other instance's call rewrites it.
    ProcessReferenceAnswer processReferenceAnswer = {};

private:
    void releasePins() noexcept;

    const MemberCall *memberCalls = nullptr;
    int32_t memberCallCount = 0;
};
