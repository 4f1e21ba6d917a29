// Status events from the host and the output status the equaliser sends back.
#include "EqualiserRig.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace orvane::conformance;
using orvane::host::HostCall;

namespace {

// A code address for a member-call target: the module must never jump there.
void neverCalled() { ADD_FAILURE() << "the module called a host address"; }

// Each test starts with a fresh rig whose host clock stands a few samples into the input's block.
// A test sets the input's present sample, sends status events, and then checks the calls the host
// recorded. sentOnce clears that record, so each check sees what was sent since the one before.
class PinStatus : public ::testing::Test {
protected:
    // Wider than 16 bits, so that a clock cut short in the pointer shows.
    static constexpr int32_t clock = 0x12345;
    static constexpr int32_t presentPosition = 7;

    void SetUp() override { rig = makeRig(std::nullopt); }

    std::unique_ptr<EqualiserRig> makeRig(std::optional<int32_t> pinCount, bool initialise = true) {
        auto made = std::make_unique<EqualiserRig>(64, 44100.0f, orvane::host::ModuleInstance::Options{}, pinCount);
        made->instance.sampleClock = clock;
        // The present sample is found as the clock less the block's start: 0x12345 is 74565, the
        // block starts at 74558, and the difference is position 7 in the buffer.
        made->instance.blockStartClock[inputPin] = clock - presentPosition;
        if (initialise) made->instance.initialise();
        // Drops whatever was recorded during initialise, so that the tests count just the calls
        // their own events cause.
        made->instance.clearCalls();
        return made;
    }

    // The input's sample at the host's clock, and something else everywhere
    // else so that a read at the wrong position changes the answer.
    void presentInput(float present) {
        if (rig->input() == nullptr) return; // a host holding no input pin
        // With a silent present sample the rest of the buffer is 0.25, and otherwise it is zero.
        // Negative zero compares equal to 0.0f and so gets the 0.25 surroundings too.
        rig->instance.fill(inputPin, present == 0.0f ? 0.25f : 0.0f);
        rig->input()[presentPosition] = present;
    }

    std::vector<HostCall> sent() const { return rig->instance.callsWithOpcode(HOST_TRANSMIT_PIN_STATUS); }

    ::testing::AssertionResult sentOnce(int32_t status) {
        const std::vector<HostCall> calls = sent();
        // Cleared before the checks, so a failed expectation does not leave its calls to be
        // counted in the next one. `calls` is a separate copy and stays usable.
        rig->instance.clearCalls();
        if (calls.size() != 1) return ::testing::AssertionFailure() << calls.size() << " statuses sent";
        const HostCall &call = calls[0];
        if (call.record != rig->instance.record()) return ::testing::AssertionFailure() << "another record";
        if (call.index != outputPin) return ::testing::AssertionFailure() << "sent for pin " << call.index;
        if (call.value != status) return ::testing::AssertionFailure() << "sent status " << call.value;
        // The clock travels as an integer in the pointer argument, so it is cast back and not
        // dereferenced.
        const auto carriedClock = static_cast<int32_t>(reinterpret_cast<intptr_t>(call.pointer));
        if (carriedClock != clock) return ::testing::AssertionFailure() << "sent clock " << carriedClock;
        if (call.floatValue != 0.0f) return ::testing::AssertionFailure() << "float " << call.floatValue;
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<EqualiserRig> rig;
};

} // namespace

TEST_F(PinStatus, OutputStatusFollowsTheInputAndItsPresentSample) {
    // Silence matters for a settled input alone, where it turns the answer into a single step. The
    // other statuses come back as they went in, whatever the sample, and so does 5, a value with
    // no name here.
    const struct {
        int32_t inputStatus;
        float present;
        int32_t sent;
    } cases[] = {
        {PIN_STATUS_SETTLED, 0.0f, PIN_STATUS_SINGLE_STEP},  {PIN_STATUS_SETTLED, -0.0f, PIN_STATUS_SINGLE_STEP},
        {PIN_STATUS_SETTLED, 0.25f, PIN_STATUS_SETTLED},     {PIN_STATUS_SINGLE_STEP, 0.0f, PIN_STATUS_SINGLE_STEP},
        {PIN_STATUS_SINGLE_STEP, 0.25f, PIN_STATUS_SINGLE_STEP}, {PIN_STATUS_STREAMING, 0.0f, PIN_STATUS_STREAMING},
        {PIN_STATUS_STREAMING, 0.25f, PIN_STATUS_STREAMING}, {5, 0.0f, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "input status " << c.inputStatus << ", present sample " << c.present);
        presentInput(c.present);
        rig->instance.sendPinStatus(inputPin, c.inputStatus);
        EXPECT_TRUE(sentOnce(c.sent));
    }
}

TEST_F(PinStatus, ThePresentSampleIsFoundThroughTheInputsBlockStart) {
    presentInput(0.0f);
    rig->instance.sendPinStatus(inputPin, PIN_STATUS_SETTLED);
    const std::vector<HostCall> asked = rig->instance.callsWithOpcode(HOST_GET_BLOCK_START_CLOCK);
    ASSERT_FALSE(asked.empty());
    // Asking for another pin's block start could give a different position, so each request must
    // name the input.
    for (const HostCall &call : asked) EXPECT_EQ(call.index, inputPin);
    EXPECT_TRUE(sentOnce(PIN_STATUS_SINGLE_STEP));
}

TEST_F(PinStatus, AChangeOnAnyPinSendsTheStatusWorkedOutFromTheInput) {
    presentInput(0.0f);
    // No status has been sent for the input at this point, and the expected answer is that of a
    // settled one. The event's own STREAMING must not leak into the output status.
    for (int32_t pin = 1; pin < equaliserPins; ++pin) {
        SCOPED_TRACE(pin);
        rig->instance.sendPinStatus(pin, PIN_STATUS_STREAMING);
        EXPECT_TRUE(sentOnce(PIN_STATUS_SINGLE_STEP)) << "settled silent input";
    }
    // Now the other way round: the input streams, and SETTLED on any other pin must not end that.
    rig->instance.sendPinStatus(inputPin, PIN_STATUS_STREAMING);
    EXPECT_TRUE(sentOnce(PIN_STATUS_STREAMING));
    for (int32_t pin = 1; pin < equaliserPins; ++pin) {
        SCOPED_TRACE(pin);
        rig->instance.sendPinStatus(pin, PIN_STATUS_SETTLED);
        EXPECT_TRUE(sentOnce(PIN_STATUS_STREAMING)) << "streaming input";
    }
}

TEST_F(PinStatus, ASingleStepSettlesOnceHandledWhileStreamingStays) {
    // A non-zero sample, so that a single step in the answer can come from the input's status and
    // not from silence.
    presentInput(0.25f);
    rig->instance.sendPinStatus(inputPin, PIN_STATUS_SINGLE_STEP);
    EXPECT_TRUE(sentOnce(PIN_STATUS_SINGLE_STEP));
    // An event on a control pin makes the equaliser answer again, which shows the status it kept
    // for the input after the step.
    rig->instance.sendPinStatus(freqPin(1), PIN_STATUS_SETTLED);
    EXPECT_TRUE(sentOnce(PIN_STATUS_SETTLED)) << "the input is settled again";

    rig->instance.sendPinStatus(inputPin, PIN_STATUS_STREAMING);
    EXPECT_TRUE(sentOnce(PIN_STATUS_STREAMING));
    rig->instance.sendPinStatus(freqPin(1), PIN_STATUS_SETTLED);
    EXPECT_TRUE(sentOnce(PIN_STATUS_STREAMING)) << "the input still streams";
}

TEST_F(PinStatus, EventsForPinsItDoesNotHoldAreIgnored) {
    // With 21 pins the highest index is 20, which leaves the output pin out: there is nowhere to
    // send a status, even for an input or control pin that is held. With 30 pins, index 25 exists
    // at the host but is not one of the equaliser's.
    const struct {
        const char *what;
        std::optional<int32_t> pinCount;
        bool initialised;
        int32_t pin;
    } cases[] = {
        {"pin 22", std::nullopt, true, 22},
        {"pin -1", std::nullopt, true, -1},
        {"pin 1000", std::nullopt, true, 1000},
        {"pin INT_MIN", std::nullopt, true, INT_MIN},
        {"a held pin nothing describes", 30, true, 25},
        {"before initialise", std::nullopt, false, inputPin},
        {"no output pin among 21", 21, true, inputPin},
        {"no output pin among 21, control pin", 21, true, freqPin(2)},
        {"a single pin", 1, true, inputPin},
        {"no pins", 0, true, inputPin},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The pin count and the initialised state are fixed when a rig is made, so each case
        // replaces the fixture's own.
        rig = makeRig(c.pinCount, c.initialised);
        presentInput(0.0f);
        rig->instance.sendPinStatus(c.pin, PIN_STATUS_STREAMING);
        EXPECT_TRUE(sent().empty());
    }
}

TEST_F(PinStatus, OtherEventTypesAndMemberCallsAreIgnored) {
    // The payload stays the same throughout and the target below is the input pin, so what varies
    // in the first loop is the event type alone.
    HostEvent event{};
    event.param = 3;
    event.intValue = PIN_STATUS_STREAMING;
    event.shortValue = 0xFFFF;
    const int32_t otherTypes[] = {1, 2, 3, 20, 22, -1, INT_MAX, INT_MIN};
    for (const int32_t type : otherTypes) {
        SCOPED_TRACE(type);
        event.eventType = type;
        event.target = inputPin;
        rig->instance.sendEvent(event);
        // Stricter than looking for statuses: no host call of any kind may be recorded.
        EXPECT_TRUE(rig->instance.calls().empty());
    }
    // The equaliser registers no member calls, whatever the target.
    const int32_t targets[] = {0, 1, -1, INT_MAX, INT_MIN,
                               static_cast<int32_t>(reinterpret_cast<intptr_t>(&neverCalled))};
    // The targets include small numbers, the extremes and the low 32 bits of a real function's
    // address; jumping to that function would add a failure.
    event.eventType = EVENT_CALL_MEMBER;
    for (const int32_t target : targets) {
        SCOPED_TRACE(target);
        event.target = target;
        rig->instance.sendEvent(event);
        EXPECT_TRUE(rig->instance.calls().empty());
    }
    // Shows that the silence above came from ignoring those events, and not from an instance that
    // had stopped answering.
    presentInput(0.0f);
    rig->instance.sendPinStatus(inputPin, PIN_STATUS_SETTLED);
    EXPECT_TRUE(sentOnce(PIN_STATUS_SINGLE_STEP)) << "still answers status events";
}
