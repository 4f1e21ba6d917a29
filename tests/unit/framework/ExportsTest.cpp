// The two exports over this executable's own module factory.
#include "FakeHost.h"
#include "TestModule.h"
#include "exports.h"
#include "module_factory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ModuleProperties, DescribeModuleZeroOnly) {
    ModuleInfo info;
    // The fill makes every byte the export leaves alone recognisable.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(getModuleProperties(0, &info), 1);
    EXPECT_EQ(info.frameworkNumber, 2230);
    EXPECT_EQ(info.identifier, moduleIdentity.name);
    // Two char pointers compare by address, so both fields must point at the same string.
    EXPECT_EQ(info.displayName, info.identifier);
    EXPECT_EQ(info.aboutText, moduleIdentity.about);
    for (uint8_t byte : info.unwritten) EXPECT_EQ(byte, 0xAB);

    for (int32_t index : {1, -1, 2}) {
        std::memset(&info, 0xAB, sizeof info);
        // For any other index only the framework number is written. The copy taken before the call
        // gets that one field set by hand, and the memcmp then shows that nothing else changed.
        ModuleInfo untouched = info;
        EXPECT_EQ(getModuleProperties(index, &info), 0);
        EXPECT_EQ(info.frameworkNumber, 2230);
        untouched.frameworkNumber = 2230;
        EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0) << index;
    }
}

TEST(MakeModule, RefusesAnythingButModuleZeroOfKindOne) {
    // Each pair has one argument wrong, the index or the kind, so both have to be checked.
    for (auto [index, kind] : {std::pair{0, 2}, std::pair{1, 1}, std::pair{-1, 1}, std::pair{0, 0}})
        EXPECT_EQ(makeModule(index, kind, &FakeHost::callback, 1), nullptr) << index << ", " << kind;
}

TEST(MakeModule, ReturnsACompleteRecordThatDestroysItsModule) {
    // This journal is shared by the modules the factory makes, so lines from an earlier one must
    // go first.
    factoryJournal().clear();
    ModuleRecord *record = makeModule(0, 1, nullptr, 77);
    ASSERT_NE(record, nullptr);
    // The record and the module lead to each other: the object found here must name this same
    // record as its own.
    auto *module = static_cast<TestModule *>(record->moduleObject);
    EXPECT_EQ(module->moduleRecord(), record);
    EXPECT_NE(dynamic_cast<TestModule *>(module), nullptr);
    EXPECT_EQ(record->recordSignature, 0x37913770);
    EXPECT_EQ(record->recordRevision, 1);
    EXPECT_EQ(record->hostValue, 77);
    EXPECT_EQ(record->reserved0, 0);
    EXPECT_NE(record->dispatchEntry, nullptr);
    EXPECT_EQ(record->processEntry, ModuleBase::idleProcessEntry);
    EXPECT_NE(record->eventEntry, nullptr);
    for (uint8_t byte : record->reserved1) EXPECT_EQ(byte, 0);

    // Without a callback, initialise makes no host call and builds no pins.
    EXPECT_EQ(record->dispatchEntry(record, MODULE_INITIALISE, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(module->builtPinCount(), 0);
    // Destroying through the record frees the module, and the record must not be used again. The
    // factory's journal outlives both.
    EXPECT_EQ(record->dispatchEntry(record, MODULE_DESTROY, 0, 0, nullptr, 0.0f), 1);
    EXPECT_EQ(factoryJournal(), (Journal{"initialise", "describePin 0", "aboutToDestroy", "destroyed"}));
}

} // namespace
