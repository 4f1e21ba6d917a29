// One host, as the fuzzer plays it: up to three instances of the module at
// once, a pool of sample buffers it owns and binds to their pins, and the
// host callback. It reaches the module only through the two exports and the
// record's entries, and checks every answer against the contract a host
// relies on. The host of world 1 fills an output block with garbage before
// each process call whose output buffer is neither the input nor a control
// stream, so that the twins differ if the module reads what was there.
#pragma once

#include "EqualiserLayout.h"
#include "FiniteOutputCondition.h"
#include "exports.h"
#include "module_record.h"
#include "pin_descriptor.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvane::fuzz {

class EmulatedHost {
public:
    static constexpr int slotCount = 3;
    static constexpr int bufferCount = 6;
    static constexpr int32_t bufferCapacity = 512;
    static constexpr int32_t noBuffer = -1;

    // How a host may wire all the stream pins of an instance at once. The
    // same control buffers feed every band.
    enum Layout : int32_t {
        Separate,        // input 0, output 1, frequency 2, gain 3, bandwidth 4
        InPlace,         // input and output both 0, controls as in Separate
        OutputIsControl, // as in Separate, but the output overwrites the bandwidth stream
        Unconnected,     // every stream null
        layoutCount
    };

    // world tells twin hosts apart inside the one host callback.
    explicit EmulatedHost(int32_t world);
    ~EmulatedHost();
    EmulatedHost(const EmulatedHost &) = delete;
    EmulatedHost &operator=(const EmulatedHost &) = delete;

    // The host's actions; a slot without an instance ignores all but create.
    void getProperties(int32_t moduleIndex);
    void create(int slot, int32_t moduleIndex, int32_t kind, bool withCallback);
    void dispatch(int slot, int32_t opcode, int32_t index, int32_t value, float floatValue, uint8_t descriptorFill);
    void bindStream(int slot, int32_t pin, int32_t buffer); // buffer noBuffer binds null
    // Binds every stream pin at once, as laid out in Layout.
    void bindLayout(int slot, int32_t layout);
    void setType(int slot, int32_t band, int16_t type);
    void setPinCount(int slot, int32_t count);
    void fill(int32_t buffer, int32_t start, const std::vector<float> &samples);
    void process(int slot, int32_t start, int32_t count);
    // position: where in the input pin's buffer the sample clock stands.
    void sendEvent(int slot, const HostEvent &event, int32_t sampleClock, int32_t position);
    void destroyAll();

    // What a twin host fed the same actions must have seen alike: answers,
    // calls from the module, offsets into the module object.
    const std::vector<int64_t> &transcript() const { return log; }
    void clearTranscript() { log.clear(); }
    const std::vector<float> &buffer(int32_t index) const { return pool[static_cast<size_t>(index)]; }

private:
    struct HeardCall {
        int32_t opcode;
        int32_t index;
        int32_t value;
        intptr_t pointer;
    };

    struct Slot {
        ModuleRecord *record = nullptr;
        int32_t hostValue = 0;
        bool withCallback = false;
        DispatchEntry dispatchEntry = nullptr;
        EventEntry eventEntry = nullptr;
        ProcessEntry processEntry = nullptr; // changes only when the host is told
        void *variables[host::equaliserPinCount] = {};
        int32_t dataKinds[host::equaliserPinCount] = {};
        int32_t boundBuffer[host::equaliserPinCount] = {};
        int16_t types[host::equaliserBandCount] = {};
        int32_t pinCountAnswer = host::equaliserPinCount;
        int32_t sampleClock = 0;
        int32_t blockStartClock = 0;
        float sampleRate = 44100.0f;
        bool initialised = false;
        int32_t pinsSetUp = 0;
        int32_t pinStatus[host::equaliserPinCount] = {};
        FiniteOutputCondition finiteOutput;
    };

    static intptr_t ORVANE_CDECL hostCallback(ModuleRecord *record, int32_t opcode, int32_t index, int32_t value,
                                              void *pointer, float floatValue);
    intptr_t answer(Slot &slot, ModuleRecord *record, int32_t opcode, int32_t index, int32_t value, void *pointer);

    void initialised(Slot &slot);
    void checkRecord(const Slot &slot) const;
    void checkProcessReference(const Slot &slot, intptr_t answer);
    void checkStatusForwarding(const Slot &slot, int32_t position);
    float *bufferAddress(int32_t buffer);
    ProcessBuffers boundBuffers(const Slot &slot);
    int64_t offsetInModule(const Slot &slot, const void *address) const;
    // Makes every buffer unreadable but [start, start + count), of only the
    // given buffer when one is given.
    void poisonPoolOutside(int32_t start, int32_t count, const float *only = nullptr);
    void unpoisonPool();

    int32_t world;
    std::array<Slot, slotCount> slots;
    std::array<std::vector<float>, bufferCount> pool;
    std::vector<HeardCall> heard; // during the current action
    std::vector<int64_t> log;
};

} // namespace orvane::fuzz
