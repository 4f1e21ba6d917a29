// The equaliser's 22 pin descriptions as the host reads them, and how
// initialise asks for the host's pins.
#include "EqualiserPins.h"
#include "LoadedModule.h"
#include "ModuleInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

using namespace orvane::conformance;
using orvane::host::HostCall;
using orvane::host::ModuleInstance;

namespace {

// A field counts as unwritten only while each of its bytes holds this value, so a module that
// really wrote 0xCDCDCDCD (-842150451) into an int32_t would look as if it had written nothing.
constexpr unsigned char sentinel = 0xCD;
// Compared as one string, so the order of the entries matters as well as their numbers. The
// default "6" of the type pins picks Peak from it.
constexpr const char *typeList = "Peak=6,LoShelf=7,HiShelf=8,LoPass=0,HiPass=1,BandPass1=2,BandPass2=3,Notch=4,AllPass=5";

struct ExpectedPin {
    const char *name;
    int32_t direction;
    int32_t dataKind;
    const char *defaultText; // null: left as the host had it
    bool typeList;           // otherwise the choice list is left as the host had it
};

constexpr int32_t in = PIN_DIRECTION_IN;
constexpr int32_t stream = PIN_KIND_STREAM;
constexpr int32_t choice = PIN_KIND_CHOICE;

// The position in this table is the pin index sent to the module. Band b, counted from 0, has its
// frequency, gain, bandwidth and type at 1 + 4b to 4 + 4b, so Type3 (b = 2) is pin 12; Output
// closes the table at 21.
const ExpectedPin expectedPins[equaliserPins] = {
    {"Input", in, stream, "0", false},
    {"Freq1", in, stream, "200", false},
    {"Gain1", in, stream, "0", false},
    {"BW1", in, stream, "3", false},
    {"Type1", in, choice, "6", true},
    {"Freq2", in, stream, "500", false},
    {"Gain2", in, stream, "0", false},
    {"BW2", in, stream, "3", false},
    {"Type2", in, choice, "6", true},
    {"Freq3", in, stream, "2000", false},
    {"Gain3", in, stream, "0", false},
    {"BW3", in, stream, "3", false},
    {"Type3", in, choice, "6", true},
    {"Freq4", in, stream, "5000", false},
    {"Gain4", in, stream, "0", false},
    {"BW4", in, stream, "3", false},
    {"Type4", in, choice, "6", true},
    {"Freq5", in, stream, "15000", false},
    {"Gain5", in, stream, "0", false},
    {"BW5", in, stream, "3", false},
    {"Type5", in, choice, "6", true},
    {"Output", PIN_DIRECTION_OUT, stream, nullptr, false},
};

// The fill covers pointer fields too, so none of them may be followed until the module is known to
// have written it.
PinDescriptor sentinelDescriptor() {
    PinDescriptor descriptor;
    std::memset(&descriptor, sentinel, sizeof descriptor);
    return descriptor;
}

// Looks at the field's own bytes, never at what a pointer field points to. One changed byte is
// enough to count as written, and the same test serves a single field or a whole descriptor.
template <class T> bool untouched(const T &field) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(&field);
    return std::all_of(bytes, bytes + sizeof field, [](unsigned char byte) { return byte == sentinel; });
}

} // namespace

TEST(PinTable, DescribesTheTwentyTwoPinsExactly) {
    ModuleInstance instance(loadedModule());
    for (int32_t pin = 0; pin < equaliserPins; ++pin) {
        const ExpectedPin &expected = expectedPins[pin];
        SCOPED_TRACE(expected.name);
        PinDescriptor descriptor = sentinelDescriptor();
        // A refused pin ends the test here, because the checks below would read strings from a
        // descriptor that still holds the fill.
        ASSERT_EQ(instance.dispatch(MODULE_DESCRIBE_PIN, pin, 0, &descriptor), 1);
        ASSERT_FALSE(untouched(descriptor.name));
        EXPECT_STREQ(descriptor.name, expected.name);
        EXPECT_EQ(descriptor.direction, expected.direction);
        EXPECT_EQ(descriptor.dataKind, expected.dataKind);
        if (expected.defaultText != nullptr) {
            ASSERT_FALSE(untouched(descriptor.defaultText));
            EXPECT_STREQ(descriptor.defaultText, expected.defaultText);
        } else {
            EXPECT_TRUE(untouched(descriptor.defaultText));
        }
        if (expected.typeList) {
            ASSERT_FALSE(untouched(descriptor.choiceList));
            EXPECT_STREQ(descriptor.choiceList, typeList);
        } else {
            EXPECT_TRUE(untouched(descriptor.choiceList));
        }
        // The module must leave these two alone: writing even a zero into them fails the test.
        EXPECT_TRUE(untouched(descriptor.flags));
        EXPECT_TRUE(untouched(descriptor.reserved));
        // Both checks are needed: an unwritten pointer holds the fill pattern, which is not null
        // and would pass the second check alone.
        EXPECT_FALSE(untouched(descriptor.variable));
        EXPECT_NE(descriptor.variable, nullptr);
    }
}

TEST(PinTable, VariablesAreSeparateMembersOfTheModule) {
    ModuleInstance instance(loadedModule());
    struct Variable {
        const unsigned char *address;
        size_t size; // what the host writes there
    };
    std::vector<Variable> variables;
    for (const PinDescriptor &descriptor : instance.describeAllPins()) {
        // A stream pin's variable receives a pointer to samples, a choice pin's a 16-bit number,
        // so the space each one needs depends on its kind.
        const size_t size = descriptor.dataKind == PIN_KIND_STREAM ? sizeof(float *) : sizeof(int16_t);
        variables.push_back({static_cast<const unsigned char *>(descriptor.variable), size});
    }
    ASSERT_EQ(variables.size(), static_cast<size_t>(equaliserPins));
    // Pin order need not be memory order. Once sorted by address, comparing neighbours is enough
    // to rule out an overlap between any two variables.
    std::sort(variables.begin(), variables.end(),
              [](const Variable &a, const Variable &b) { return a.address < b.address; });
    const auto *object = static_cast<const unsigned char *>(instance.record()->moduleObject);
    // After the sort the front is the lowest address, so this one check places every variable
    // beyond the start of the object.
    EXPECT_GT(variables.front().address, object);
    for (size_t i = 1; i < variables.size(); ++i) {
        // Gaps are allowed, overlaps are not: an 8-byte pointer at offset 16 needs the next
        // variable at 24 or later.
        EXPECT_GE(variables[i].address, variables[i - 1].address + variables[i - 1].size)
            << "a host write into one variable would overwrite the next";
    }
}

TEST(PinTable, AnswersExactlyOneOrZeroAndRefusalsLeaveTheDescriptor) {
    // Indices 21 and 22 straddle the end of the table and -1 lies just before its start; the
    // INT_MIN and INT_MAX entries catch index arithmetic that wraps round into the valid range.
    const struct {
        int32_t index;
        intptr_t answer;
    } requests[] = {{0, 1}, {4, 1}, {21, 1}, {22, 0}, {-1, 0}, {23, 0}, {1000, 0}, {INT_MIN, 0}, {INT_MAX, 0}};
    ModuleInstance instance(loadedModule());
    for (const auto &request : requests) {
        SCOPED_TRACE(request.index);
        // Filled afresh for each request, so that an earlier accepted answer cannot be mistaken
        // for a write by a refused one.
        PinDescriptor descriptor = sentinelDescriptor();
        EXPECT_EQ(instance.dispatch(MODULE_DESCRIBE_PIN, request.index, 0, &descriptor), request.answer);
        if (request.answer == 0) {
            EXPECT_TRUE(untouched(descriptor));
        }
    }
    EXPECT_TRUE(instance.calls().empty());
}

TEST(PinSetUp, InitialiseAsksThePinCountOnceAndNeedsNoBufferFromTheHost) {
    // Every equaliser pin names its variable, so the host is never asked for
    // a buffer, whatever number of pins it holds.
    const std::optional<int32_t> pinCounts[] = {std::nullopt, 22, 2, 30, 0, -3};
    for (const std::optional<int32_t> &pinCount : pinCounts) {
        SCOPED_TRACE(pinCount ? std::to_string(*pinCount) : std::string("as described"));
        ModuleInstance instance(loadedModule());
        // Set before initialise, which asks for it. The counts include the true 22, too few, too
        // many, none and a negative one, and the calls expected below are the same for all of
        // them.
        instance.pinCount = pinCount;
        instance.bindPins(16);
        instance.initialise();
        const std::vector<HostCall> &calls = instance.calls();
        // Stops the test on any other count, since the lines below index both entries. The order
        // is checked too: the pin count is asked for before the process function is set.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].opcode, HOST_GET_PIN_COUNT);
        EXPECT_EQ(calls[0].record, instance.record());
        EXPECT_EQ(calls[0].index, 0);
        EXPECT_EQ(calls[0].value, 0);
        EXPECT_EQ(calls[0].pointer, nullptr);
        EXPECT_EQ(calls[0].floatValue, 0.0f);
        EXPECT_EQ(calls[1].opcode, HOST_SET_PROCESS_FUNCTION);
    }
}
