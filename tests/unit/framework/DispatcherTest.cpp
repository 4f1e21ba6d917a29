// The dispatcher: each opcode reaches its one virtual operation with its
// arguments, and answers what the host relies on.
#include "FakeHost.h"
#include "TestModule.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>

namespace {

// Only the address is used, as a recognisable pointer argument; the value is not read.
int32_t pointee = 0;
void *const somePointer = &pointee;

// One call of the dispatch entry: the arguments passed, the answer expected, and the journal lines
// the module must have written. An empty journal means that no logged operation ran.
struct DispatchCase {
    const char *label;
    int32_t opcode;
    int32_t index;
    int32_t value;
    float floatValue;
    intptr_t expectedResult;
    Journal expectedJournal;
};

// Arguments an opcode should not use get values of their own, mostly 5, 6 and 7.0f, so an
// operation handed the wrong one writes a different journal line. Initialise journals two describe
// requests for a single descriptor, because the walk ends with the request that is refused. A
// signal runs onSignal whatever its index, and onIndexedSignal as well only when the index is
// positive: 3 gives both lines, 0 and -5 give one.
const DispatchCase dispatchCases[] = {
    {"initialise", MODULE_INITIALISE, 5, 6, 7.0f, 0, {"initialise", "describePin 0", "describePin 1"}},
    {"sample rate", MODULE_SET_SAMPLE_RATE, 5, 6, 48000.0f, 0, {"assignSampleRate 48000.000000"}},
    {"block size", MODULE_SET_BLOCK_SIZE, 5, 256, 7.0f, 0, {"assignBlockSize 256"}},
    {"describe a pin", MODULE_DESCRIBE_PIN, 0, 6, 7.0f, 1, {"describePin 0"}},
    {"describe past the last pin", MODULE_DESCRIBE_PIN, 1, 6, 7.0f, 0, {"describePin 1"}},
    {"describe a negative index", MODULE_DESCRIBE_PIN, -1, 6, 7.0f, 0, {"describePin -1"}},
    {"signal, index 0", MODULE_SIGNAL, 0, 6, 7.0f, 0, {"onSignal"}},
    {"signal, negative index", MODULE_SIGNAL, -5, 6, 7.0f, 0, {"onSignal"}},
    {"signal, positive index", MODULE_SIGNAL, 3, 6, 7.0f, 0, {"onSignal", "onIndexedSignal 3"}},
    {"host message", MODULE_HOST_MESSAGE, 5, 6, 7.0f, 0,
     {"onHostMessage 6 5 " + std::to_string(reinterpret_cast<uintptr_t>(somePointer))}},
    {"opcode 4", 4, 5, 6, 7.0f, 0, {}},
    {"opcode 5", 5, 5, 6, 7.0f, 0, {}},
    {"opcode 7", 7, 5, 6, 7.0f, 0, {}},
    {"opcode 9", 9, 5, 6, 7.0f, 0, {}},
    {"opcode 10", 10, 5, 6, 7.0f, 0, {}},
    {"opcode 11", 11, 5, 6, 7.0f, 0, {}},
    {"opcode 14", 14, 5, 6, 7.0f, 0, {}},
    {"opcode -1", -1, 5, 6, 7.0f, 0, {}},
    {"opcode INT32_MIN", INT32_MIN, 5, 6, 7.0f, 0, {}},
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, ReachesItsOperationThroughTheDispatchEntry) {
    const DispatchCase &c = GetParam();
    Journal journal;
    FakeHost host(1);
    TestModule module(&FakeHost::callback, {{PIN_KIND_FLOAT}}, journal);
    // Needed for the initialise case, which calls the host back with this record.
    host.attach(module);
    ModuleRecord *record = module.moduleRecord();
    // A describe request hands the host's own record to the module untouched.
    PinDescriptor descriptor{};
    // Marks in two fields that the dispatcher must leave alone. They are checked after every
    // opcode, though only a describe request is given the descriptor.
    descriptor.reserved = 0x5A5A;
    descriptor.defaultText = "host's";
    void *pointer = c.opcode == MODULE_DESCRIBE_PIN ? static_cast<void *>(&descriptor) : somePointer;

    EXPECT_EQ(record->dispatchEntry(record, c.opcode, c.index, c.value, pointer, c.floatValue), c.expectedResult);
    EXPECT_EQ(journal, c.expectedJournal);
    EXPECT_EQ(descriptor.reserved, 0x5A5A);
    EXPECT_STREQ(descriptor.defaultText, "host's");
    if (c.opcode == MODULE_DESCRIBE_PIN) {
        // A refused request leaves the kind at the zero it started with; an accepted one shows the
        // kind of the module's only descriptor.
        EXPECT_EQ(descriptor.dataKind, c.expectedResult == 1 ? PIN_KIND_FLOAT : 0);
    }
    if (c.opcode != MODULE_SET_SAMPLE_RATE) {
        // 44100 and 1024 are the settings a module starts with, so any opcode but the setter's own
        // must leave them as they are.
        EXPECT_EQ(module.sampleRate(), 44100.0f);
    }
    if (c.opcode != MODULE_SET_BLOCK_SIZE) {
        EXPECT_EQ(module.blockSize(), 1024);
    }
}

// GoogleTest accepts only letters, digits and underscores in a case name, so everything else
// becomes an underscore, and the leading index keeps names unique: the label "signal, index 0"
// becomes 6_signal__index_0. The cast to unsigned char matters because isalnum is undefined for
// negative values other than EOF.
std::string caseName(const ::testing::TestParamInfo<DispatchCase> &info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char *c = info.param.label; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Opcodes, Dispatch, ::testing::ValuesIn(dispatchCases), caseName);

TEST(DispatchSettings, StoreTheirArgumentUnchecked) {
    Journal journal;
    TestModule module(nullptr, {}, journal);
    ModuleRecord *record = module.moduleRecord();
    // The same module takes each value in turn, so a value that was refused or clamped would show
    // up as a mismatch. Zero and negative settings are stored as they come, which leaves any range
    // check to the code that uses them.
    for (float rate : {96000.0f, 22050.5f, 0.0f, -1.0f}) {
        record->dispatchEntry(record, MODULE_SET_SAMPLE_RATE, 11, 12, somePointer, rate);
        EXPECT_EQ(module.sampleRate(), rate);
    }
    for (int32_t size : {1, 0, -64}) {
        record->dispatchEntry(record, MODULE_SET_BLOCK_SIZE, 11, size, somePointer, 3.0f);
        EXPECT_EQ(module.blockSize(), size);
    }
}

TEST(DispatchDestroy, RunsTheCloseHookBeforeTheDestructorAndAnswersOne) {
    Journal journal;
    // Allocated with new and not deleted here, because the destroy opcode deletes the module.
    // Neither the module nor its record may be touched after that call. The journal lives outside
    // the module, so it can still be read for the line the destructor writes.
    auto *module = new TestModule(nullptr, {}, journal);
    ModuleRecord *record = module->moduleRecord();
    EXPECT_EQ(record->dispatchEntry(record, MODULE_DESTROY, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(journal, (Journal{"aboutToDestroy", "destroyed"}));
}

TEST(DispatchProcessReference, EachModuleAnswersFromItsOwnRecord) {
    Journal journal;
    TestModule first(nullptr, {}, journal);
    TestModule second(nullptr, {}, journal);
    // The dispatcher answers with an intptr_t, which for this opcode carries the address of the
    // answer record.
    const auto ask = [](TestModule &module) {
        return reinterpret_cast<const ProcessReferenceAnswer *>(module.moduleRecord()->dispatchEntry(
            module.moduleRecord(), MODULE_GET_PROCESS_REFERENCE, 0, 0, nullptr, 0.0f));
    };
    const ProcessReferenceAnswer *firstAnswer = ask(first);
    // Both answers are held before either is checked, so one answer shared between modules would
    // fail.
    const ProcessReferenceAnswer *secondAnswer = ask(second);
    ASSERT_NE(firstAnswer, nullptr);
    ASSERT_NE(secondAnswer, nullptr);
    EXPECT_NE(firstAnswer, secondAnswer);
    for (const auto &[answer, module] : {std::pair{firstAnswer, &first}, std::pair{secondAnswer, &second}}) {
        EXPECT_EQ(answer->one, 1);
        EXPECT_EQ(answer->referenceSize, static_cast<int32_t>(sizeof(ProcessFunctionReference)));
        EXPECT_EQ(answer->reference, &module->processReference());
        EXPECT_EQ(answer->zero, 0);
        EXPECT_EQ(answer->reference->entry, ModuleBase::idleProcessEntry);
    }
    // The answer is given without running any of the operations the module journals.
    EXPECT_TRUE(journal.empty());
}

} // namespace
