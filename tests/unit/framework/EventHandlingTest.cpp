// Delivery of host events: pin status with the single-step reset, messages,
// member calls by handle, and events the module cannot take.
#include "FakeHost.h"
#include "TestModule.h"

#include <gtest/gtest.h>

namespace {

// Builds an event with the fields the tests leave out set to zero. The target is the pin number
// for a status and the handle for a member call.
HostEvent event(int32_t type, int32_t target, int32_t intValue, int32_t param = 0, uint16_t shortValue = 0) {
    HostEvent e{};
    e.param = param;
    e.eventType = type;
    e.intValue = intValue;
    e.shortValue = shortValue;
    e.target = target;
    return e;
}

class Events : public ::testing::Test {
protected:
    void SetUp() override {
        // The host must know the record before initialise asks it for the pin count.
        host.attach(module);
        module.initialise();
        // Initialise journals itself and its describe requests, and the tests compare the whole
        // journal.
        journal.clear();
    }

    // Goes in through the record as a host does. The event entry takes the module object as its
    // first argument, where the dispatch entry takes the record.
    void deliver(const HostEvent &e) { module.moduleRecord()->eventEntry(module.moduleRecord()->moduleObject, &e); }

    Journal journal;
    FakeHost host{3};
    // Pin 2 is left unbound: the last descriptor does not repeat.
    TestModule module{&FakeHost::callback, {{PIN_KIND_STREAM, 0, 0}, {PIN_KIND_FLOAT, 0, 1}}, journal};
};

// The status delivered, and the one the pin holds once the module has handled it.
struct StatusCase {
    int32_t status;
    int32_t statusAfter;
};

class PinStatus : public Events, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(PinStatus, TheModuleSeesTheNewStatusAndOnlyASingleStepIsSettledAfterwards) {
    const StatusCase c = GetParam();
    module.pinArray()[1].status = 5; // a status left from before must not matter
    deliver(event(EVENT_PIN_STATUS, 1, c.status));
    // The journal holds the status as the module saw it during the call, and the next line the one
    // left afterwards. For a single step these differ: the module sees PIN_STATUS_SINGLE_STEP,
    // then the pin returns to PIN_STATUS_SETTLED. Resetting before the call would hide the step
    // from the module.
    EXPECT_EQ(journal, Journal{"pinStatusChanged 1 status " + std::to_string(c.status)});
    EXPECT_EQ(module.pinArray()[1].status, c.statusAfter);
    EXPECT_EQ(module.pinArray()[0].status, PIN_STATUS_SETTLED);
}

// 7 and -1 show that a status is stored and passed on without a range check.
INSTANTIATE_TEST_SUITE_P(Statuses, PinStatus,
                         ::testing::Values(StatusCase{PIN_STATUS_SETTLED, PIN_STATUS_SETTLED},
                                           StatusCase{PIN_STATUS_SINGLE_STEP, PIN_STATUS_SETTLED},
                                           StatusCase{PIN_STATUS_STREAMING, PIN_STATUS_STREAMING},
                                           StatusCase{7, 7}, StatusCase{-1, -1}));

TEST_F(Events, AStatusForAPinThatDoesNotExistIsIgnored) {
    // The host has three pins and the module describes two, so 2 is inside the pin array but was
    // not set up, while 3 is the first index past its end. Both must be ignored.
    for (int32_t target : {-1, 2, 3, 1000, INT32_MIN}) deliver(event(EVENT_PIN_STATUS, target, PIN_STATUS_STREAMING));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(module.pinArray()[0].status, PIN_STATUS_SETTLED);
    EXPECT_EQ(module.pinArray()[1].status, PIN_STATUS_SETTLED);
}

TEST(EventsBeforeInitialise, AreIgnored) {
    Journal journal;
    FakeHost host(2);
    TestModule module(&FakeHost::callback, {{PIN_KIND_STREAM, 0, 0}}, journal);
    // Attached but not initialised, so there are no pins yet for a status to land on.
    host.attach(module);
    const HostEvent status = event(EVENT_PIN_STATUS, 0, PIN_STATUS_SINGLE_STEP);
    const HostEvent member = event(EVENT_CALL_MEMBER, 0, 0);
    // Handed over directly, without the record's event entry.
    module.handleEvent(&status);
    module.handleEvent(&member);
    EXPECT_TRUE(journal.empty());
}

// The journal line gives param, intValue and shortValue in that order. 0xFFFF must arrive as 65535
// and not as -1, and 0x8000 as 32768.
TEST_F(Events, AMessageReachesTheModuleWithItsShortValueUnsigned) {
    deliver(event(EVENT_MESSAGE, 1, -7, 42, 0xFFFF));
    deliver(event(EVENT_MESSAGE, 0, 3, -9, 0x8000));
    EXPECT_EQ(journal, (Journal{"onEventMessage 42 -7 65535", "onEventMessage -9 3 32768"}));
}

TEST_F(Events, UnknownTypesAreIgnored) {
    // The target and value would set pin 1 streaming if one of these types were taken for a pin
    // status, which the check of that pin would catch.
    for (int32_t type : {1, 3, 4, 20, 22, 100, -1, INT32_MIN}) deliver(event(type, 1, PIN_STATUS_STREAMING, 1, 1));
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(module.pinArray()[1].status, PIN_STATUS_SETTLED);
}

// A member call receives the base class. The cast holds because the fixture registers these
// functions on a TestModule only.
void firstMember(ModuleBase &module) { static_cast<TestModule &>(module).journal.push_back("first member"); }
void secondMember(ModuleBase &module) { static_cast<TestModule &>(module).journal.push_back("second member"); }
void unregisteredMember(ModuleBase &module) { static_cast<TestModule &>(module).journal.push_back("unregistered"); }
// Only the first two are registered; the third shows a handle read past the table.
const MemberCall memberCalls[] = {&firstMember, &secondMember, &unregisteredMember};

TEST_F(Events, AMemberCallRunsTheMemberItsHandleNamesAndIgnoresUnknownHandles) {
    deliver(event(EVENT_CALL_MEMBER, 0, 0)); // no table yet
    module.useMemberCalls(memberCalls, 2);
    // With two members registered, handles 0 and 1 are valid and run in the order delivered, here
    // 1 before 0. Handle 2 equals the count, so a bounds check that is off by one would journal
    // "unregistered".
    for (int32_t handle : {1, 0, 2, -1, 1000, INT32_MIN}) deliver(event(EVENT_CALL_MEMBER, handle, 0));
    EXPECT_EQ(journal, (Journal{"second member", "first member"}));
}

} // namespace
