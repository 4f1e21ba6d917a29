// A stream pin's sample at the host's current clock.
#include "FakeHost.h"
#include "TestModule.h"

#include <gtest/gtest.h>

namespace {

// The two clock readings a case feeds the host, and the sample the pin must then answer.
struct ClockCase {
    int32_t blockStart;
    int32_t clock;
    float expected;
};

class StreamPins : public ::testing::Test {
protected:
    void SetUp() override {
        // Attaching comes first because initialise already calls the host, and the fake host
        // reports a failure for a record it does not know.
        host.attach(module);
        module.variables[1] = samples; // the host's current buffer for pin 1
        module.initialise();
        // Initialise's own questions are dropped here, so calls[0] and calls[1] below are the ones
        // currentValue makes.
        host.calls.clear();
    }

    float samples[4] = {0.5f, -1.5f, 2.5f, 3.5f};
    Journal journal;
    FakeHost host{3};
    // Pin 2 keeps its own buffer address, asked from the host.
    TestModule module{&FakeHost::callback,
                      {{PIN_KIND_FLOAT, 0, 0}, {PIN_KIND_STREAM, 0, 1}, {PIN_KIND_STREAM}},
                      journal};
};

class CurrentValue : public StreamPins, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(CurrentValue, ReadsTheSampleAtClockMinusBlockStartAskingInThatOrder) {
    const ClockCase c = GetParam();
    host.blockStartClock[1] = c.blockStart;
    host.sampleClock = c.clock;
    EXPECT_EQ(module.pinAt(1)->currentValue(), c.expected);

    EXPECT_EQ(host.opcodesCalled(), (std::vector<int32_t>{HOST_GET_BLOCK_START_CLOCK, HOST_GET_SAMPLE_CLOCK}));
    EXPECT_EQ(host.calls[0].index, 1);
    EXPECT_EQ(host.calls[1].index, 0);
}

// The offset is clock minus block start: 1001 - 1000 = 1 reads samples[1], -1.5, and -18 - (-20) =
// 2 reads 2.5. An offset of -1 reads zero instead of the float before the buffer. In the last case
// the clock has wrapped past INT32_MAX, and the difference modulo 2^32 is still 1.
INSTANTIATE_TEST_SUITE_P(Clocks, CurrentValue,
                         ::testing::Values(ClockCase{1000, 1000, 0.5f}, ClockCase{1000, 1001, -1.5f},
                                           ClockCase{0, 3, 3.5f}, ClockCase{-20, -18, 2.5f},
                                           ClockCase{1000, 999, 0.0f}, ClockCase{INT32_MAX, INT32_MIN, -1.5f}));

TEST_F(StreamPins, ANullBufferReadsZero) {
    module.variables[1] = nullptr;
    EXPECT_EQ(module.pinAt(1)->currentValue(), 0.0f);
}

TEST_F(StreamPins, APinWithItsOwnBufferReadsTheHostsBuffer) {
    // 43 - 40 = 3, so the value has to be in the fourth sample of the host's buffer.
    host.bufferOf(2)[3] = 0.75f;
    host.blockStartClock[2] = 40;
    host.sampleClock = 43;
    EXPECT_EQ(module.pinAt(2)->currentValue(), 0.75f);
    EXPECT_EQ(host.indicesAskedFor(HOST_GET_BLOCK_START_CLOCK), std::vector<int32_t>{2});
}

TEST_F(StreamPins, AValuePinReadsZero) {
    // The variable holds a valid buffer, so the zero comes from the pin's kind and not from a null
    // address.
    module.variables[0] = samples;
    EXPECT_EQ(module.pinAt(0)->currentValue(), 0.0f);
}

} // namespace
