// A host for the framework tests: answers the questions a module asks, with
// values the test sets, and logs every call it receives.
#pragma once

#include "ModuleBase.h"

#include <map>
#include <vector>

struct HostCall {
    const ModuleRecord *record;
    int32_t opcode;
    int32_t index;
    int32_t value;
    void *pointer;
    float floatValue;
    ProcessEntry processEntryAtCall; // what the record held when the host was called
};

class FakeHost {
public:
    explicit FakeHost(int32_t pinCount);
    ~FakeHost();
    FakeHost(const FakeHost &) = delete;
    FakeHost &operator=(const FakeHost &) = delete;

    // The callback carries no user data: it finds its host by the record it is given.
    static intptr_t ORVANE_CDECL callback(ModuleRecord *record, int32_t opcode, int32_t index, int32_t value,
                                          void *pointer, float floatValue);

    void attach(ModuleBase &module);

    // The sample buffer the host holds for a pin; null outside 0..pinCount-1.
    float *bufferOf(int32_t pin);

    // The index argument of every logged call with this opcode, in call order.
    std::vector<int32_t> indicesAskedFor(int32_t opcode) const;
    std::vector<int32_t> opcodesCalled() const;

    int32_t pinCount;
    int32_t sampleClock = 0;
    std::map<int32_t, int32_t> blockStartClock; // by pin; 0 when absent
    intptr_t otherAnswer = 0;                   // for opcodes the host does not model
    std::vector<HostCall> calls;

private:
    std::vector<std::vector<float>> buffers;
    std::vector<const ModuleRecord *> attached;
};
