// A module whose pins come from a table the test writes, and whose every
// virtual operation notes its call in a journal the test owns.
#pragma once

#include "ModuleBase.h"

#include <string>
#include <vector>

using Journal = std::vector<std::string>;

struct DescriptorRow {
    int32_t dataKind;
    int32_t flags = 0;
    int32_t variableSlot = -1; // index into TestModule::variables; -1 for none
};

class TestModule : public ModuleBase {
public:
    TestModule(HostCallback callback, std::vector<DescriptorRow> descriptors, Journal &journal,
               int32_t hostValue = 0);
    ~TestModule() override;

    void pinStatusChanged(Pin *pin) override;
    void initialise() override;
    void aboutToDestroy() override;
    void spareHook(int32_t, int32_t) override;
    void assignSampleRate(float rate) override;
    void assignBlockSize(int32_t size) override;
    bool describePin(int32_t index, PinDescriptor *descriptor) override;

    // What the tests look at inside the base.
    int32_t builtPinCount() const noexcept { return pinCount; }
    const ProcessFunctionReference &processReference() const noexcept { return processFunction; }
    bool spareQuery1(int32_t) override;
    bool spareQuery2(int32_t) override;
    void onSignal() override;
    void onIndexedSignal(int32_t index) override;
    void onEventMessage(int32_t param, int32_t intValue, uint16_t shortValue) override;
    void onHostMessage(int32_t value, int32_t index, void *pointer) override;

    // A process function of this class, for installProcessFunction.
    void run(int32_t startOffset, int32_t sampleCount);
    static const ProcessEntry runEntry;

    Pin *pinArray() { return pins; }
    void useMemberCalls(const MemberCall *table, int32_t count) { setMemberCalls(table, count); }

    std::vector<DescriptorRow> descriptors;
    Journal &journal;
    std::vector<int32_t> describeAsks;
    bool sawUnclearedDescriptor = false;
    void *variables[32] = {};
    const char *const pinName = "pin";
};

// Where modules made through the library's factory keep their journal.
Journal &factoryJournal();
