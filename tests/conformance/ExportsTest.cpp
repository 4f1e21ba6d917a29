// The two exports and the record that makeModule hands out, read as a host
// reads them.
#include "EqualiserRig.h"
#include "LoadedModule.h"
#include "ModuleInstance.h"
#include "SampleMatch.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using namespace orvane::conformance;
using orvane::host::ModuleInstance;

namespace {

// Fills memory before a call, so that bytes the module left alone can be told from bytes it wrote.
constexpr unsigned char sentinel = 0xA5;

// Works on raw bytes, so it serves for pointers, arrays and whole structures alike. A length of 0
// counts as a match.
bool allBytesAre(const void *start, size_t length, unsigned char value) {
    const auto *bytes = static_cast<const unsigned char *>(start);
    for (size_t i = 0; i < length; ++i) {
        if (bytes[i] != value) return false;
    }
    return true;
}

#if ORVANE_WIRE_32
// The offset follows from four-byte pointers, so it can only be checked in the 32-bit build.
static_assert(offsetof(ModuleInfo, unwritten) == 12, "the host's bytes 12 to 19");
#endif

} // namespace

TEST(ModuleProperties, ModuleZeroIsOrvaneAndLeavesTheHostsBytesAlone) {
    ModuleInfo info;
    std::memset(&info, sentinel, sizeof info);
    EXPECT_EQ(loadedModule().getModuleProperties()(0, &info), 1);
    EXPECT_EQ(info.frameworkNumber, 2230);
    // An untouched pointer still holds the sentinel pattern and must not be followed. ASSERT
    // therefore ends the test before the string comparison would read from it.
    ASSERT_FALSE(allBytesAre(&info.identifier, sizeof info.identifier, sentinel));
    EXPECT_EQ(info.identifier, info.displayName) << "the very same storage";
    EXPECT_STREQ(info.identifier, "Orvane");
    ASSERT_FALSE(allBytesAre(&info.aboutText, sizeof info.aboutText, sentinel));
    ASSERT_NE(info.aboutText, nullptr);
    EXPECT_GT(std::strlen(info.aboutText), 0u);
    EXPECT_TRUE(allBytesAre(info.unwritten, sizeof info.unwritten, sentinel));
}

// Even a refused index gets the framework number, so a host can read it from any call; the answer
// 0 is what tells it that there is no such module.
TEST(ModuleProperties, OtherIndexesAnswerZeroAndWriteOnlyTheFrameworkNumber) {
    for (const int32_t index : {1, -1, 2, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        ModuleInfo info;
        std::memset(&info, sentinel, sizeof info);
        EXPECT_EQ(loadedModule().getModuleProperties()(index, &info), 0);
        EXPECT_EQ(info.frameworkNumber, 2230);
        // The length is the offset of the number, so the check covers all bytes ahead of that
        // field and none behind it.
        EXPECT_TRUE(allBytesAre(&info, offsetof(ModuleInfo, frameworkNumber), sentinel));
    }
}

// Only index 0 together with kind 1 is accepted. Each pair here is wrong in the index, in the kind
// or, as in (1, 2), in both.
TEST(MakeModule, RefusesAnyModuleButZeroOfKindOne) {
    const struct {
        int32_t moduleIndex;
        int32_t kind;
    } refused[] = {{0, 2}, {1, 1}, {0, 0}, {-1, 1}, {0, -1}, {1, 2}};
    for (const auto &request : refused) {
        SCOPED_TRACE(testing::Message() << "makeModule(" << request.moduleIndex << ", " << request.kind << ")");
        // The callback is a real one, so a null result can only come from the index or the kind.
        EXPECT_EQ(loadedModule().makeModule()(request.moduleIndex, request.kind, &ModuleInstance::hostCallback, 77),
                  nullptr);
    }
}

// The record is read straight after creation, before anything is dispatched. The host's value
// means nothing to the module and has to come back unchanged, whether it is 0, negative or at
// either end of int32_t.
TEST(MakeModule, RecordIsCompleteAndNoHostCallIsMade) {
    for (const int32_t hostValue : {77, 0, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(hostValue);
        ModuleInstance::Options options;
        options.hostValue = hostValue;
        ModuleInstance instance(loadedModule(), options);
        const ModuleRecord *record = instance.record();
        EXPECT_TRUE(instance.calls().empty());
#if ORVANE_WIRE_32
        // The host's view: 48 bytes, little-endian 32-bit words.
        unsigned char bytes[48];
        // The words are read by offset and not by field name, so a field that moved within
        // ModuleRecord would show here although code using the names still compiled.
        std::memcpy(bytes, record, sizeof bytes);
        const auto word = [&bytes](size_t offset) {
            uint32_t value;
            std::memcpy(&value, bytes + offset, sizeof value);
            return value;
        };
        EXPECT_EQ(word(0), 0x37913770u);
        EXPECT_EQ(word(4), 1u);
        EXPECT_EQ(word(8), static_cast<uint32_t>(hostValue));
        const uint32_t object = word(12);
        const auto recordAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record));
        EXPECT_NE(object, 0u);
        // The record is embedded in the object it names.
        EXPECT_GT(recordAddress, object);
        // The subtraction is unsigned: a record lying below its object would wrap round to a huge
        // distance and fail this check too.
        EXPECT_LE(recordAddress - object, 64u);
        EXPECT_EQ(word(16), 0u);
        EXPECT_NE(word(20), 0u) << "dispatch entry";
        EXPECT_NE(word(24), 0u) << "process entry";
        EXPECT_NE(word(28), 0u) << "event entry";
        EXPECT_TRUE(allBytesAre(bytes + 32, 16, 0));
#else
        // With wider addresses the offsets differ, so the same facts are checked through the field
        // names.
        EXPECT_EQ(record->recordSignature, 0x37913770);
        EXPECT_EQ(record->recordRevision, 1);
        EXPECT_EQ(record->hostValue, hostValue);
        const auto *object = static_cast<const unsigned char *>(record->moduleObject);
        const auto *recordBytes = reinterpret_cast<const unsigned char *>(record);
        // Ends the test on null, as the distances below only make sense from a real object.
        ASSERT_NE(object, nullptr);
        EXPECT_GT(recordBytes, object);
        EXPECT_LE(recordBytes - object, 64);
        EXPECT_EQ(record->reserved0, 0);
        EXPECT_NE(record->dispatchEntry, nullptr);
        EXPECT_NE(record->processEntry, nullptr);
        EXPECT_NE(record->eventEntry, nullptr);
        EXPECT_TRUE(allBytesAre(record->reserved1, sizeof record->reserved1, 0));
#endif
    }
}

// A host may call process before initialise. Both buffers must then stay as they are: the output
// keeps its 7 and receives neither the input nor silence.
TEST(MakeModule, StartsWithAnIdleProcessThatTouchesNothing) {
    ModuleInstance first(loadedModule());
    ModuleInstance second(loadedModule());
    const ProcessEntry idle = first.record()->processEntry;
    EXPECT_EQ(second.record()->processEntry, idle) << "one idle process for every instance";
    const auto *answer = reinterpret_cast<const ProcessReferenceAnswer *>(first.dispatch(MODULE_GET_PROCESS_REFERENCE));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->reference->entry, idle);

    first.bindPins(64);
    first.fill(inputPin, 0.5f);
    first.fill(outputPin, 7.0f);
    first.clearCalls();
    first.process(0, 64);
    for (int32_t i = 0; i < 64; ++i) {
        ASSERT_EQ(first.buffer(inputPin)[i], 0.5f) << i;
        ASSERT_EQ(first.buffer(outputPin)[i], 7.0f) << i;
    }
    EXPECT_TRUE(first.calls().empty());
    // Running the idle process must not install the real one; that is left to initialise.
    EXPECT_EQ(first.record()->processEntry, idle);
}

// With a null callback the module can neither ask for the pin count nor announce its process
// function. It has to skip both and still filter like any other instance.
TEST(MakeModule, WithoutACallbackTheModuleStillDescribesInitialisesAndFilters) {
    ModuleInstance::Options options;
    options.withCallback = false;
    constexpr int32_t length = 256;
    EqualiserRig rig(length, 44100.0f, options);
    const ProcessEntry idle = rig.instance.record()->processEntry;

    // Pin descriptions come from the module alone, so all 22 must be available without a host to
    // ask.
    for (int32_t pin = 0; pin < equaliserPins; ++pin) {
        PinDescriptor descriptor{};
        EXPECT_EQ(rig.instance.dispatch(MODULE_DESCRIBE_PIN, pin, 0, &descriptor), 1) << pin;
    }
    rig.instance.initialise(); // a call into a null callback would crash here
    EXPECT_NE(rig.instance.record()->processEntry, idle) << "installed without telling the host";

    // Without pins a status event has nothing to act on.
    rig.instance.sendPinStatus(inputPin, 2);
    EXPECT_TRUE(rig.instance.calls().empty());

    const EqualiserControls controls = typicalControls();
    // Set only after initialise, which is early enough because the controls are read during
    // process, the first time at sample 0.
    rig.setBands(controls);
    const std::vector<float> input = noise(length);
    rig.setInput(input);
    rig.instance.process(0, length);

    EXPECT_TRUE(samplesMatch(rig.output(), referenceOutput(controls, 44100.0f, input), 0, length));
}
