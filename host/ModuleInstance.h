// One module instance inside the emulated host. It speaks only the exported C
// ABI: makeModule, the record's three entries and the host callback.
#pragma once

#include "HostCall.h"
#include "ModuleLibrary.h"
#include "pin_descriptor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace orvane::host {

class ModuleInstance {
public:
    struct Options {
        int32_t hostValue = 0;
        bool withCallback = true; // false: makeModule gets a null callback
        int32_t moduleIndex = 0;
        int32_t kind = 1;
    };

    // Calls makeModule; throws LoadError when it answers null.
    explicit ModuleInstance(const ModuleLibrary &library);
    ModuleInstance(const ModuleLibrary &library, const Options &options);
    ~ModuleInstance(); // sends MODULE_DESTROY unless destroy() already did
    ModuleInstance(const ModuleInstance &) = delete;
    ModuleInstance &operator=(const ModuleInstance &) = delete;

    ModuleRecord *record() const { return moduleRecord; }
    bool destroyed() const { return moduleRecord == nullptr; }

    // --- dispatcher ---------------------------------------------------------
    intptr_t dispatch(int32_t opcode, int32_t index = 0, int32_t value = 0, void *pointer = nullptr,
                      float floatValue = 0.0f);
    void setSampleRate(float rate);
    void setBlockSize(int32_t size);
    bool describePin(int32_t index, PinDescriptor &descriptor); // hands the host's record over untouched
    std::vector<PinDescriptor> describeAllPins();               // index 0, 1, ... until refused
    void initialise();
    intptr_t destroy(); // MODULE_DESTROY; the record is invalid afterwards

    // --- what the host answers ----------------------------------------------
    // HOST_GET_PIN_COUNT. Unset: the number of pins the descriptors take.
    std::optional<int32_t> pinCount;
    int32_t sampleClock = 0;                     // HOST_GET_SAMPLE_CLOCK
    std::map<int32_t, int32_t> blockStartClock;  // HOST_GET_BLOCK_START_CLOCK by pin; 0 when absent
    std::map<int32_t, float *> pinBufferAnswers; // HOST_GET_PIN_BUFFER by pin; null when absent

    // Every call the module made into the host, in order.
    const std::vector<HostCall> &calls() const { return callLog; }
    std::vector<HostCall> callsWithOpcode(int32_t opcode) const;
    void clearCalls() { callLog.clear(); }

    // --- pins ----------------------------------------------------------------
    // Reads the descriptors and, for each one that takes a pin and names a
    // variable, writes what a host writes there: the address of a host-owned
    // buffer of `capacity` zeroed samples for a stream pin, the value of its
    // default text for a choice pin. Call before or after initialise.
    // Only the pins the host holds are bound: with pinCount set below the
    // described pins, the variables of the others stay as the module left them.
    // A stream pin without a variable gets its buffer as the answer to
    // HOST_GET_PIN_BUFFER instead.
    void bindPins(int32_t capacity);
    int32_t boundPinCount() const { return static_cast<int32_t>(pinDescriptors.size()); }
    const PinDescriptor &pinDescriptor(int32_t pin) const;

    float *buffer(int32_t pin);                   // the host-owned buffer bound to a stream pin
    // Every sample of that buffer; an attached one must hold `capacity` samples.
    void fill(int32_t pin, float value);
    // Binds a buffer the caller owns (in-place, shared, or null) to a stream pin.
    void attachBuffer(int32_t pin, float *samples);
    void setChoice(int32_t pin, int16_t value); // writes a choice pin's variable
    // pinDescriptor, attachBuffer and setChoice throw std::logic_error for a pin
    // that is not bound or not of the kind they need.

    // --- running ---------------------------------------------------------------
    // Calls the record's current processEntry with its moduleObject.
    void process(int32_t startOffset, int32_t sampleCount);
    void sendEvent(const HostEvent &event);
    void sendPinStatus(int32_t pin, int32_t status);

    // The host callback; public so that tests can see which function was given.
    static intptr_t ORVANE_CDECL hostCallback(ModuleRecord *record, int32_t opcode, int32_t index, int32_t value,
                                              void *pointer, float floatValue);

private:
    intptr_t answer(const HostCall &call);
    int32_t describedPinCount();            // pins the descriptors take, asked once
    int32_t heldPinCount();                 // what HOST_GET_PIN_COUNT answers
    void bindPin(int32_t pin, const PinDescriptor &descriptor);
    const PinDescriptor &streamPin(int32_t pin) const;
    void forget();                          // after MODULE_DESTROY: nothing points into the module any more

    const ModuleLibrary &library;
    ModuleRecord *moduleRecord = nullptr;
    std::vector<HostCall> callLog;
    std::vector<PinDescriptor> pinDescriptors; // of the pins, in pin-number order
    std::map<int32_t, std::vector<float>> ownedBuffers;
    std::map<int32_t, float *> boundBuffers;
    int32_t bufferCapacity = 0;
    std::optional<int32_t> descriptorPins;
};

} // namespace orvane::host
