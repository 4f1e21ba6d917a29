// The process function: the record's entry and the module's reference always
// agree, the host hears of a change once, and the entry runs the member.
#include "FakeHost.h"
#include "TestModule.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so the journal and the list of host calls start
// afresh every time. The member order matters: the module keeps a reference to the journal and
// writes to it in its destructor, so the journal is declared first and dies last.
class ProcessFunction : public ::testing::Test {
protected:
    void SetUp() override { host.attach(module); }

    // Each comparison adds 0 or 1, so calls with other opcodes do not disturb the count.
    int setProcessCalls() const {
        int calls = 0;
        for (const HostCall &call : host.calls) calls += call.opcode == HOST_SET_PROCESS_FUNCTION;
        return calls;
    }

    Journal journal;
    FakeHost host{0};
    TestModule module{&FakeHost::callback, {}, journal};
};

TEST_F(ProcessFunction, AtCreationIsTheIdleOneWhichDoesNothing) {
    ModuleRecord *record = module.moduleRecord();
    EXPECT_EQ(record->processEntry, ModuleBase::idleProcessEntry);
    EXPECT_EQ(module.processReference().entry, ModuleBase::idleProcessEntry);
    // Had this reached run(), the journal would now hold "run 0 64".
    record->processEntry(record->moduleObject, 0, 64);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(host.calls.empty()); // construction calls no host either
}

TEST_F(ProcessFunction, InstallingTellsTheHostOnceAfterTheRecordChanged) {
    module.installProcessFunction(TestModule::runEntry);
    // The same entry again is no change, so this second call must stay silent; it is why one call
    // is expected below and not two.
    module.installProcessFunction(TestModule::runEntry);

    ASSERT_EQ(setProcessCalls(), 1);
    const HostCall &call = host.calls.front();
    // This is the entry the record held while the host was being called, so it fails if the record
    // is updated only after the notification.
    EXPECT_EQ(call.processEntryAtCall, TestModule::runEntry);
    EXPECT_EQ(call.index, 0);
    EXPECT_EQ(call.value, 0);
    EXPECT_EQ(call.pointer, nullptr);
    ModuleRecord *record = module.moduleRecord();
    EXPECT_EQ(record->processEntry, TestModule::runEntry);
    EXPECT_EQ(module.processReference().entry, TestModule::runEntry);
    for (int32_t word : module.processReference().zero) EXPECT_EQ(word, 0);

    // Calls through the raw entry as a host would, with only the record's object pointer. The one
    // journal line shows that the entry found the right module and passed both numbers on
    // unchanged.
    record->processEntry(record->moduleObject, 3, 29);
    EXPECT_EQ(journal, Journal{"run 3 29"});

    // Going back is a change too.
    module.installProcessFunction(ModuleBase::idleProcessEntry);
    // The count runs over the whole test: one for runEntry, one for the way back.
    EXPECT_EQ(setProcessCalls(), 2);
    EXPECT_EQ(record->processEntry, ModuleBase::idleProcessEntry);
}

TEST(ProcessFunctionWithoutHost, InstallsWithoutTellingAnyone) {
    Journal journal;
    TestModule module(nullptr, {}, journal);
    // With a null callback, the record and the reference must still change together.
    module.installProcessFunction(TestModule::runEntry);
    EXPECT_EQ(module.moduleRecord()->processEntry, TestModule::runEntry);
    EXPECT_EQ(module.processReference().entry, TestModule::runEntry);
}

TEST(CallHost, PassesTheModulesOwnRecordAndZeroAsTheFloat) {
    Journal journal;
    FakeHost host(0);
    TestModule module(&FakeHost::callback, {}, journal);
    host.attach(module);
    host.otherAnswer = 1234;
    int target = 0;

    // An unusual opcode and a negative index show that callHost() forwards its arguments as they
    // are and hands back the host's own answer.
    EXPECT_EQ(module.callHost(99, -4, 5, &target), 1234);
    ASSERT_EQ(host.calls.size(), 1u);
    const HostCall &call = host.calls.front();
    EXPECT_EQ(call.record, module.moduleRecord());
    EXPECT_EQ(call.opcode, 99);
    EXPECT_EQ(call.index, -4);
    EXPECT_EQ(call.value, 5);
    EXPECT_EQ(call.pointer, &target);
    EXPECT_EQ(call.floatValue, 0.0f);

    TestModule unhosted(nullptr, {}, journal);
    // With no callback to ask, the answer is 0.
    EXPECT_EQ(unhosted.callHost(HOST_GET_PIN_COUNT, 0, 0, nullptr), 0);
}

} // namespace
