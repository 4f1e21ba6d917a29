// The dispatcher as a host reaches it: opcodes without an action, the process
// reference, and destruction.
#include "EqualiserRig.h"
#include "LoadedModule.h"
#include "SampleMatch.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

using namespace orvane::conformance;
using orvane::host::HostCall;
using orvane::host::ModuleInstance;

namespace {

// The answer comes back as an address in the integer result of the dispatcher, so it is cast to
// the structure it points to. The storage belongs to the instance: the pointer must not be freed,
// nor used after that instance is destroyed.
const ProcessReferenceAnswer *askProcessReference(ModuleInstance &instance) {
    return reinterpret_cast<const ProcessReferenceAnswer *>(instance.dispatch(MODULE_GET_PROCESS_REFERENCE));
}

// Copies the raw bytes, so that two snapshots compare with == and a change in a reserved field or
// in padding shows as well.
std::array<unsigned char, sizeof(ModuleRecord)> recordBytes(const ModuleInstance &instance) {
    std::array<unsigned char, sizeof(ModuleRecord)> bytes;
    std::memcpy(bytes.data(), instance.record(), bytes.size());
    return bytes;
}

// One dispatch call and its arguments. The pointer argument is not listed, as each test passes its
// own: a scratch buffer in one, null in the other.
struct QuietOpcode {
    const char *name;
    int32_t opcode;
    int32_t index;
    int32_t value;
    float floatValue;
};

// Opcodes that have no action, and those whose action the equaliser leaves
// without effect until the next initialise.
const QuietOpcode quietOpcodes[] = {
    {"4", 4, 1, 1, 1.0f},
    {"5", 5, 1, 1, 1.0f},
    {"7", 7, 1, 1, 1.0f},
    {"9", 9, 1, 1, 1.0f},
    {"10", 10, 1, 1, 1.0f},
    {"11", 11, 1, 1, 1.0f},
    {"14", 14, 1, 1, 1.0f},
    {"-1, above every opcode when unsigned", -1, 1, 1, 1.0f},
    {"INT_MIN", INT_MIN, 0, 0, 0.0f},
    {"signal with index 3", MODULE_SIGNAL, 3, 0, 0.0f},
    {"signal with index -5", MODULE_SIGNAL, -5, 0, 0.0f},
    {"host message", MODULE_HOST_MESSAGE, 3, 7, 0.0f},
    {"block size -1", MODULE_SET_BLOCK_SIZE, 0, -1, 0.0f},
    {"sample rate after initialise", MODULE_SET_SAMPLE_RATE, 0, 0, 22050.0f},
};

} // namespace

// Both rigs run 100 samples, one of them hears the opcode, and both finish the stretch. Identical
// output shows that neither a coefficient nor a filter's memory moved, and the checks in between
// cover what a host could see at once: the answer, calls back, the record and the memory it passed
// in.
TEST(Dispatcher, QuietOpcodesAnswerZeroAndChangeNothing) {
    constexpr int32_t length = 256;
    const std::vector<float> input = noise(length);
    for (const QuietOpcode &quiet : quietOpcodes) {
        SCOPED_TRACE(quiet.name);
        // A twin that never hears the opcode shows whether anything changed.
        EqualiserRig asked(length);
        EqualiserRig twin(length);
        for (EqualiserRig *rig : {&asked, &twin}) {
            rig->setBands(typicalControls());
            rig->setInput(input);
            rig->instance.initialise();
            // Stops between two polls of the controls, which come every 32 samples (100 is 3 * 32
            // + 4), while the bands still hold signal.
            rig->instance.process(0, 100);
        }
        // initialise makes host calls of its own, which would otherwise be taken for the opcode's.
        asked.instance.clearCalls();
        const auto before = recordBytes(asked.instance);
        std::array<unsigned char, 64> scratch;
        // A known pattern, so that an opcode writing through the pointer gives itself away, even
        // if it writes zeros.
        scratch.fill(0x5A);
        const auto scratchBefore = scratch;

        EXPECT_EQ(asked.instance.dispatch(quiet.opcode, quiet.index, quiet.value, scratch.data(), quiet.floatValue), 0);
        EXPECT_TRUE(asked.instance.calls().empty());
        EXPECT_EQ(recordBytes(asked.instance), before);
        EXPECT_EQ(scratch, scratchBefore);

        asked.instance.process(100, length - 100);
        twin.instance.process(100, length - 100);
        EXPECT_TRUE(samplesIdentical(asked.output(), twin.outputCopy(), 0, length));
    }
}

// A single instance takes all the opcodes one after another, this time with a null pointer, so an
// effect that only builds up over several of them would also show in the initialise that follows.
TEST(Dispatcher, QuietOpcodesBeforeInitialiseLeaveItToWorkAsUsual) {
    ModuleInstance instance(loadedModule());
    for (const QuietOpcode &quiet : quietOpcodes) {
        SCOPED_TRACE(quiet.name);
        EXPECT_EQ(instance.dispatch(quiet.opcode, quiet.index, quiet.value, nullptr, quiet.floatValue), 0);
    }
    EXPECT_TRUE(instance.calls().empty());
    instance.initialise();
    std::vector<int32_t> opcodes;
    for (const HostCall &call : instance.calls()) opcodes.push_back(call.opcode);
    // The order counts too: the module first asks for the pin count and then announces its process
    // function.
    EXPECT_EQ(opcodes, (std::vector<int32_t>{HOST_GET_PIN_COUNT, HOST_SET_PROCESS_FUNCTION}));
}

// Each instance answers from storage of its own: asking another instance, or
// destroying it, must not change an answer a host holds.
TEST(ProcessReference, EachInstanceAnswersForItselfFromItsOwnRecord) {
    constexpr int instanceCount = 8;
    std::vector<std::unique_ptr<ModuleInstance>> instances;
    for (int i = 0; i < instanceCount; ++i) instances.push_back(std::make_unique<ModuleInstance>(loadedModule()));
    instances[3]->initialise(); // idle and initialised instances side by side
    instances[6]->initialise();
    // All answers are collected before any is looked at. Were the storage shared, the later
    // instances would have overwritten the earlier answers by then.
    std::vector<const ProcessReferenceAnswer *> answers;
    for (auto &instance : instances) answers.push_back(askProcessReference(*instance));
    instances[7]->destroy();

    // Leaves out the last instance: it has been destroyed, so its answer must not be read any
    // more.
    for (int i = 0; i < instanceCount - 1; ++i) {
        SCOPED_TRACE(testing::Message() << "instance " << i);
        const ProcessReferenceAnswer *answer = answers[static_cast<size_t>(i)];
        ASSERT_NE(answer, nullptr);
        // Comparing with the earlier answers only is enough to cover each pair once.
        for (int j = 0; j < i; ++j) EXPECT_NE(answer, answers[static_cast<size_t>(j)]);
        EXPECT_EQ(answer->one, 1);
        // 16 on the 32-bit wire; wider where addresses are.
        EXPECT_EQ(answer->referenceSize, ORVANE_WIRE_32 ? 16 : static_cast<int32_t>(sizeof(ProcessFunctionReference)));
        EXPECT_EQ(answer->zero, 0);
        const ProcessFunctionReference *reference = answer->reference;
        ASSERT_NE(reference, nullptr);
        // For instances 3 and 6 this is the installed function and for the others the idle one;
        // the reference has to agree with the record in both states.
        EXPECT_EQ(reference->entry, instances[static_cast<size_t>(i)]->record()->processEntry);
        EXPECT_EQ(reference->zero[0], 0);
        EXPECT_EQ(reference->zero[1], 0);
        EXPECT_EQ(reference->zero[2], 0);
        EXPECT_EQ(askProcessReference(*instances[static_cast<size_t>(i)]), answer) << "asked again, the same record";
    }
}

TEST(ProcessReference, InitialiseInstallsAProcessFunctionAndTellsTheHostOnce) {
    EqualiserRig rig(64);
    const ProcessEntry idle = rig.instance.record()->processEntry;
    // Asked before initialise as well, so that the answer is seen to move from the idle function
    // to the installed one.
    EXPECT_EQ(askProcessReference(rig.instance)->reference->entry, idle);

    rig.instance.initialise();
    const ProcessEntry installed = rig.instance.record()->processEntry;
    EXPECT_NE(installed, idle);
    EXPECT_EQ(askProcessReference(rig.instance)->reference->entry, installed);

    // The call carries the record and otherwise only zeros and null, so a host has to read the new
    // function from the record itself.
    const std::vector<HostCall> told = rig.instance.callsWithOpcode(HOST_SET_PROCESS_FUNCTION);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].record, rig.instance.record());
    EXPECT_EQ(told[0].index, 0);
    EXPECT_EQ(told[0].value, 0);
    EXPECT_EQ(told[0].pointer, nullptr);
    EXPECT_EQ(told[0].floatValue, 0.0f);
}

// The first 77 samples leave signal in the filters and stop part-way between two polls (77 is 2 *
// 32 + 13). The second initialise has to drop both, because the run then begins again at sample 0
// and is compared with a reference that starts empty.
TEST(ProcessReference, ASecondInitialiseKeepsTheProcessFunctionAndStartsTheBandsAfresh) {
    constexpr int32_t length = 200;
    EqualiserRig rig(length);
    const EqualiserControls controls = typicalControls();
    rig.setBands(controls);
    const std::vector<float> input = noise(length);
    rig.setInput(input);
    rig.instance.initialise();
    rig.instance.process(0, 77);
    const ProcessEntry installed = rig.instance.record()->processEntry;

    rig.instance.initialise();
    EXPECT_EQ(rig.instance.record()->processEntry, installed);
    EXPECT_EQ(askProcessReference(rig.instance)->reference->entry, installed);
    rig.instance.process(0, length);

    EXPECT_TRUE(samplesMatch(rig.output(), referenceOutput(controls, 44100.0f, input), 0, length));
}

TEST(Dispatcher, DestroyAnswersOneWithoutCallingTheHost) {
    for (const bool initialised : {false, true}) {
        SCOPED_TRACE(initialised ? "after initialise" : "straight after creation");
        ModuleInstance instance(loadedModule());
        instance.bindPins(16);
        if (initialised) instance.initialise();
        // Drops what initialise told the host, so that an empty list afterwards speaks for destroy
        // alone.
        instance.clearCalls();
        EXPECT_EQ(instance.destroy(), 1);
        EXPECT_TRUE(instance.destroyed());
        EXPECT_TRUE(instance.calls().empty());
    }
}
