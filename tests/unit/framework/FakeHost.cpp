/*
 * Plays the host's side of the callback for the framework tests. Attaching a module files its
 * record's address in a map shared by all fake hosts, and the static callback looks its host up
 * there, logs the call and answers from values the test has set. A module must therefore be
 * attached before it first calls out, and a host removes its own records when it goes.
 */
#include "FakeHost.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Built on first use, so it exists whenever a host or a callback first needs it.
std::map<const ModuleRecord *, FakeHost *> &hostsByRecord() {
    static std::map<const ModuleRecord *, FakeHost *> hosts;
    return hosts;
}

} // namespace

// A negative count is kept and reported as given, but makes no buffers: -4 cast straight to size_t
// would ask for a huge vector.
FakeHost::FakeHost(int32_t count)
    : pinCount(count), buffers(static_cast<size_t>(std::max(count, 0)), std::vector<float>(8, 0.0f)) {
    calls.reserve(1024); // logging must not allocate inside an allocation count
}

FakeHost::~FakeHost() {
    // The addresses serve only as keys, so the modules may already be gone. An entry left behind
    // would lead a later record at the same address to a dead host.
    for (const ModuleRecord *record : attached) hostsByRecord().erase(record);
}

void FakeHost::attach(ModuleBase &module) {
    hostsByRecord()[module.moduleRecord()] = this;
    attached.push_back(module.moduleRecord());
}

float *FakeHost::bufferOf(int32_t pin) {
    if (pin < 0 || pin >= static_cast<int32_t>(buffers.size())) return nullptr;
    return buffers[static_cast<size_t>(pin)].data();
}

intptr_t ORVANE_CDECL FakeHost::callback(ModuleRecord *record, int32_t opcode, int32_t index, int32_t value,
                                         void *pointer, float floatValue) {
    const auto found = hostsByRecord().find(record);
    if (found == hostsByRecord().end()) {
        ADD_FAILURE() << "host called with a record it never handed out, opcode " << opcode;
        return 0;
    }
    FakeHost &host = *found->second;
    // Logged before answering, with the process entry copied now because the record's may change
    // later.
    host.calls.push_back({record, opcode, index, value, pointer, floatValue, record->processEntry});
    switch (opcode) {
    case HOST_GET_PIN_COUNT: return host.pinCount;
    case HOST_GET_PIN_BUFFER: return reinterpret_cast<intptr_t>(host.bufferOf(index));
    case HOST_GET_SAMPLE_CLOCK: return host.sampleClock;
    case HOST_GET_BLOCK_START_CLOCK: {
        const auto clock = host.blockStartClock.find(index);
        return clock == host.blockStartClock.end() ? 0 : clock->second;
    }
    case HOST_TRANSMIT_PIN_STATUS:
    case HOST_SET_PROCESS_FUNCTION: return 0;
    default: return host.otherAnswer;
    }
}

std::vector<int32_t> FakeHost::indicesAskedFor(int32_t opcode) const {
    std::vector<int32_t> indices;
    for (const HostCall &call : calls)
        if (call.opcode == opcode) indices.push_back(call.index);
    return indices;
}

std::vector<int32_t> FakeHost::opcodesCalled() const {
    std::vector<int32_t> opcodes;
    for (const HostCall &call : calls) opcodes.push_back(call.opcode);
    return opcodes;
}
