// How initialise turns the host's pin count and the module's descriptors into
// pins: which descriptors are asked for, which pin each one becomes, and where
// each pin keeps its value.
#include "AllocationCounter.h"
#include "FakeHost.h"
#include "TestModule.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Where a pin's value address must point: at one of the module's variables, at the pin's own
// value, or nowhere. NotSetUp is a pin the host counts but no descriptor reached.
enum class Storage { Variable, Own, None, NotSetUp };

// The slot is the index into the module's variables and need not equal the pin number.
struct ExpectedPin {
    Storage storage;
    int32_t dataKind = 0;
    int32_t slot = -1; // for Storage::Variable
};

ExpectedPin variable(int32_t kind, int32_t slot) { return {Storage::Variable, kind, slot}; }
ExpectedPin own(int32_t kind) { return {Storage::Own, kind}; }
ExpectedPin none(int32_t kind) { return {Storage::None, kind}; }
const ExpectedPin notSetUp{Storage::NotSetUp};

constexpr int32_t describeOnly = PIN_FLAG_DESCRIBE_ONLY;
constexpr int32_t forcePin = PIN_FLAG_FORCE_PIN;
constexpr int32_t repeating = PIN_FLAG_REPEATING;

// The expected asks hold every descriptor index requested, in order, including the refused request
// that ends the walk. The expected pins have one entry for each pin the host counts, even those
// that stay unset.
struct PinBuildCase {
    const char *label;
    std::vector<DescriptorRow> descriptors;
    int32_t hostPinCount;
    std::vector<int32_t> expectedAsks;
    std::vector<ExpectedPin> expectedPins; // one per host pin
};

// Shaped like the equaliser: an input, four controls for each of five bands, an output.
std::vector<DescriptorRow> equaliserLike() {
    std::vector<DescriptorRow> table;
    for (int32_t i = 0; i < 22; ++i) {
        // True for 4, 8, 12, 16 and 20, the last of each band's four controls. Pin 0 is the input
        // and pin 21 the output, both outside the range.
        const bool typePin = i >= 1 && i <= 20 && (i - 1) % 4 == 3;
        table.push_back({typePin ? PIN_KIND_CHOICE : PIN_KIND_STREAM, 0, i});
    }
    return table;
}

// The count may not exceed the 22 rows of the table.
std::vector<ExpectedPin> equaliserLikePins(int32_t count) {
    const std::vector<DescriptorRow> table = equaliserLike();
    std::vector<ExpectedPin> pins;
    for (int32_t i = 0; i < count; ++i) pins.push_back(variable(table[static_cast<size_t>(i)].dataKind, i));
    return pins;
}

// The bound is included: upTo(22) gives 23 indices, the 22 descriptors and the request past the
// last.
std::vector<int32_t> upTo(int32_t last) {
    std::vector<int32_t> indices;
    for (int32_t i = 0; i <= last; ++i) indices.push_back(i);
    return indices;
}

std::vector<PinBuildCase> pinBuildCases() {
    // A describe-only descriptor takes no pin, so in the third case descriptor 2 becomes pin 1 but
    // keeps variable 2. With too few host pins the walk stops at the first descriptor that finds
    // no pin left: two pins ask for 0, 1 and 2. With pins left over the last descriptor is asked
    // for again, hence 0, 1, 2, 1, and fills them only if it repeats and took a pin itself. A
    // repeated pin keeps its own value, since the variable belongs to the first one.
    std::vector<PinBuildCase> cases = {
        {"22 descriptors, 22 host pins", equaliserLike(), 22, upTo(22), equaliserLikePins(22)},
        {"22 descriptors, 2 host pins", equaliserLike(), 2, {0, 1, 2}, equaliserLikePins(2)},
        {"describe-only second of three",
         {{PIN_KIND_STREAM, 0, 0}, {PIN_KIND_FLOAT, describeOnly, 1}, {PIN_KIND_INT32, 0, 2}},
         2,
         {0, 1, 2, 3},
         {variable(PIN_KIND_STREAM, 0), variable(PIN_KIND_INT32, 2)}},
        {"describe-only with force-pin takes a pin",
         {{PIN_KIND_STREAM, 0, 0}, {PIN_KIND_FLOAT, describeOnly | forcePin, 1}, {PIN_KIND_INT32, 0, 2}},
         3,
         {0, 1, 2, 3},
         {variable(PIN_KIND_STREAM, 0), variable(PIN_KIND_FLOAT, 1), variable(PIN_KIND_INT32, 2)}},
        {"force-pin alone changes nothing",
         {{PIN_KIND_STREAM, 0, 0}, {PIN_KIND_FLOAT, forcePin, 1}},
         2,
         {0, 1, 2},
         {variable(PIN_KIND_STREAM, 0), variable(PIN_KIND_FLOAT, 1)}},
        {"repeating last stream, two extra host pins",
         {{PIN_KIND_CHOICE, 0, 0}, {PIN_KIND_STREAM, repeating, 1}},
         4,
         {0, 1, 2, 1},
         {variable(PIN_KIND_CHOICE, 0), variable(PIN_KIND_STREAM, 1), own(PIN_KIND_STREAM), own(PIN_KIND_STREAM)}},
        {"repeating on a descriptor that is not the last",
         {{PIN_KIND_STREAM, repeating, 0}, {PIN_KIND_FLOAT, 0, 1}},
         4,
         {0, 1, 2, 1},
         {variable(PIN_KIND_STREAM, 0), variable(PIN_KIND_FLOAT, 1), notSetUp, notSetUp}},
        {"repeating on a describe-only last",
         {{PIN_KIND_STREAM, 0, 0}, {PIN_KIND_STREAM, describeOnly | repeating, 1}},
         3,
         {0, 1, 2, 1},
         {variable(PIN_KIND_STREAM, 0), notSetUp, notSetUp}},
        {"repeating on a forced describe-only last",
         {{PIN_KIND_STREAM, 0, 0}, {PIN_KIND_FLOAT, describeOnly | forcePin | repeating, 1}},
         3,
         {0, 1, 2, 1},
         {variable(PIN_KIND_STREAM, 0), variable(PIN_KIND_FLOAT, 1), own(PIN_KIND_FLOAT)}},
        {"more host pins, last not repeating",
         {{PIN_KIND_STREAM, 0, 0}, {PIN_KIND_FLOAT, 0, 1}},
         4,
         {0, 1, 2, 1},
         {variable(PIN_KIND_STREAM, 0), variable(PIN_KIND_FLOAT, 1), notSetUp, notSetUp}},
        {"module describes no pin", {}, 3, {0}, {notSetUp, notSetUp, notSetUp}},
        {"host reports no pins", equaliserLike(), 0, {0}, {}},
        {"host reports a negative count", equaliserLike(), -4, {0}, {}},
    };
    // Kinds the framework gives no storage, repeated without a variable.
    for (int32_t kind : {1, 2, 3, 7}) {
        // The descriptor names no variable, so the first pin of the kind has no value address
        // either, just like its repeat.
        cases.push_back({"repeated uninterpreted kind",
                         {{PIN_KIND_STREAM, 0, 0}, {kind, repeating}},
                         3,
                         {0, 1, 2, 1},
                         {variable(PIN_KIND_STREAM, 0), none(kind), none(kind)}});
    }
    // A single pin without a variable, by kind.
    for (int32_t kind : {PIN_KIND_CHOICE, PIN_KIND_BYTE, PIN_KIND_STREAM, PIN_KIND_FLOAT, PIN_KIND_INT32})
        cases.push_back({"own storage", {{kind}}, 1, {0, 1}, {own(kind)}});
    for (int32_t kind : {1, 7, 9, -1})
        cases.push_back({"no storage", {{kind}}, 1, {0, 1}, {none(kind)}});
    return cases;
}

// Compares all the bytes and not a single member, so a write through any of them shows.
bool ownValueCleared(const Pin &pin) {
    const Pin::OwnValue cleared{};
    return std::memcmp(&pin.ownValue, &cleared, sizeof cleared) == 0;
}

// A failed ASSERT returns from this function only, and the calling test goes on with its remaining
// checks.
void expectPins(TestModule &module, FakeHost &host, const std::vector<ExpectedPin> &expected) {
    // Unset pins are counted too: the array has the host's size, not the number of descriptors.
    // For a count of zero or below it is empty.
    ASSERT_EQ(module.builtPinCount(), static_cast<int32_t>(expected.size()));
    if (expected.empty()) {
        EXPECT_EQ(module.pinArray(), nullptr);
        return;
    }
    ASSERT_NE(module.pinArray(), nullptr);
    for (int32_t i = 0; i < static_cast<int32_t>(expected.size()); ++i) {
        const ExpectedPin &want = expected[static_cast<size_t>(i)];
        const Pin &pin = module.pinArray()[i];
        SCOPED_TRACE(::testing::Message() << "pin " << i);
        if (want.storage == Storage::NotSetUp) {
            EXPECT_FALSE(pin.isSetUp());
            // The element exists in the array, but pinAt hides it, so callers that go through
            // pinAt need only a null check.
            EXPECT_EQ(module.pinAt(i), nullptr);
            continue;
        }
        EXPECT_EQ(module.pinAt(i), &pin);
        EXPECT_EQ(pin.owner, &module);
        EXPECT_EQ(pin.pinNumber, i);
        // Also shows that a rebuilt pin does not inherit the status of the one it replaces.
        EXPECT_EQ(pin.status, PIN_STATUS_SETTLED);
        EXPECT_EQ(pin.dataKind, want.dataKind);
        switch (want.storage) {
        case Storage::Variable:
            // Binding to a variable must leave the pin's own value unused, for a stream as well.
            EXPECT_EQ(pin.valueAddress, &module.variables[want.slot]);
            EXPECT_TRUE(ownValueCleared(pin));
            break;
        case Storage::Own:
            // The address points into the pin itself, so a pin that was copied or moved after
            // binding would still point at its old place.
            EXPECT_EQ(pin.valueAddress, &pin.ownValue);
            if (want.dataKind == PIN_KIND_STREAM) {
                // The pin's own value then holds the host's buffer address, so reading a stream
                // takes one more step than reading a number.
                EXPECT_EQ(pin.ownValue.buffer, host.bufferOf(i));
            } else {
                EXPECT_TRUE(ownValueCleared(pin));
            }
            break;
        case Storage::None: EXPECT_EQ(pin.valueAddress, nullptr); break;
        case Storage::NotSetUp: break;
        }
    }
}

// Only stream pins that keep their own value ask the host for a buffer, once each.
std::vector<int32_t> expectedBufferAsks(const std::vector<ExpectedPin> &expected) {
    std::vector<int32_t> pins;
    for (int32_t i = 0; i < static_cast<int32_t>(expected.size()); ++i) {
        const ExpectedPin &want = expected[static_cast<size_t>(i)];
        if (want.storage == Storage::Own && want.dataKind == PIN_KIND_STREAM) pins.push_back(i);
    }
    return pins;
}

class PinBuilding : public ::testing::TestWithParam<PinBuildCase> {};

TEST_P(PinBuilding, AsksForTheRightDescriptorsAndBindsEachPin) {
    const PinBuildCase &c = GetParam();
    Journal journal;
    FakeHost host(c.hostPinCount);
    TestModule module(&FakeHost::callback, c.descriptors, journal);
    // Before initialise, which asks the host for the pin count and the buffers.
    host.attach(module);
    module.initialise();

    EXPECT_EQ(module.describeAsks, c.expectedAsks);
    // Each describe request must come with a cleared descriptor, or a field one descriptor leaves
    // out would keep the value of the one before.
    EXPECT_FALSE(module.sawUnclearedDescriptor);
    expectPins(module, host, c.expectedPins);
    EXPECT_EQ(host.indicesAskedFor(HOST_GET_PIN_BUFFER), expectedBufferAsks(c.expectedPins));
    // The count is asked for once and used throughout, whatever the number of descriptors.
    EXPECT_EQ(host.indicesAskedFor(HOST_GET_PIN_COUNT), std::vector<int32_t>{0});
}

std::string caseName(const ::testing::TestParamInfo<PinBuildCase> &info) {
    // Several cases share a label, such as "own storage", and the index in front keeps their names
    // apart.
    std::string name = std::to_string(info.index) + "_";
    for (const char *c = info.param.label; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PinBuilding, ::testing::ValuesIn(pinBuildCases()), caseName);

TEST(PinBuildingWithoutHost, BuildsNoPinsAndAsksForTheFirstDescriptorOnly) {
    Journal journal;
    TestModule module(nullptr, equaliserLike(), journal);
    module.initialise();
    // The first descriptor is requested before the count of zero ends the walk, so a module must
    // be able to answer it even without a host.
    EXPECT_EQ(module.describeAsks, std::vector<int32_t>{0});
    EXPECT_EQ(module.pinArray(), nullptr);
    EXPECT_EQ(module.builtPinCount(), 0);
}

TEST(PinBuildingAgain, ASecondInitialiseRebuildsThePinsAndReleasesTheFirstSet) {
    // Picked by position, so the label is checked next in case a row is added or moved. This case
    // covers variables and own stream buffers together.
    const PinBuildCase c = pinBuildCases()[5];
    ASSERT_STREQ(c.label, "repeating last stream, two extra host pins");
    Journal journal;
    FakeHost host(c.hostPinCount);
    TestModule module(&FakeHost::callback, c.descriptors, journal);
    host.attach(module);
    module.initialise();
    // Marks the first set of pins: expectPins wants them settled, so pins that were kept and not
    // rebuilt would fail.
    for (int32_t i = 0; i < c.hostPinCount; ++i) module.pinArray()[i].status = PIN_STATUS_STREAMING;
    // Clearing keeps the vector's capacity, so logging the same four asks again does not allocate
    // inside the count.
    module.describeAsks.clear();
    journal.reserve(journal.size() + 64); // the journal must not grow inside the count

    const AllocationCount start = allocationsSoFar();
    module.initialise();
    const AllocationCount made = allocationsSoFar() - start;

    EXPECT_GT(made.allocations, 0u);
    // The new set allocates as often as the old one releases, so equal numbers mean that the first
    // set was freed and nothing piles up with each initialise.
    EXPECT_EQ(made.releases, made.allocations);
    EXPECT_EQ(module.describeAsks, c.expectedAsks);
    expectPins(module, host, c.expectedPins);
    // Pins 2 and 3 are the repeated streams. Each initialise asks for their buffers afresh, and
    // does not reuse the addresses from the first.
    EXPECT_EQ(host.indicesAskedFor(HOST_GET_PIN_BUFFER), (std::vector<int32_t>{2, 3, 2, 3}));
}

} // namespace
