/*
 * Implements a module that writes a line to a journal for each operation called on it, so that
 * tests can compare the order and the arguments of calls as plain strings. Operations with real
 * work in the base note the call first and then pass it on, while the others only note it and,
 * where an answer is due, give a fixed one. Pins come from the descriptor table given at
 * construction, which describePin() looks up by index. The end of the code supplies the factory
 * function, whose modules share a single journal because no test hands them one.
 */
#include "TestModule.h"

#include "module_factory.h"

#include <cstring>

// Wraps the member run() in a plain function pointer, which a module record can carry and tests
// can compare by address.
const ProcessEntry TestModule::runEntry = &processEntryOf<TestModule, &TestModule::run>;

// The table is taken by value and moved in, but the journal is only referred to, so it must
// outlive the module, destructor included.
TestModule::TestModule(HostCallback callback, std::vector<DescriptorRow> table, Journal &log, int32_t hostValue)
    : ModuleBase(callback, hostValue), descriptors(std::move(table)), journal(log) {
    // With this room set aside, the first 256 questions to describePin() do not make this vector
    // reallocate.
    describeAsks.reserve(256);
}

TestModule::~TestModule() { journal.push_back("destroyed"); }

void TestModule::pinStatusChanged(Pin *pin) {
    journal.push_back("pinStatusChanged " + std::to_string(pin->pinNumber) + " status " + std::to_string(pin->status));
}

// The note comes before the base call, so it stands ahead of any lines that the base's own work
// causes. The two assign methods below keep the same order.
void TestModule::initialise() {
    journal.push_back("initialise");
    ModuleBase::initialise();
}

void TestModule::aboutToDestroy() { journal.push_back("aboutToDestroy"); }
void TestModule::spareHook(int32_t, int32_t) { journal.push_back("spareHook"); }

// std::to_string writes a float with six decimals: 44100 is noted as "assignSampleRate
// 44100.000000".
void TestModule::assignSampleRate(float rate) {
    journal.push_back("assignSampleRate " + std::to_string(rate));
    ModuleBase::assignSampleRate(rate);
}

void TestModule::assignBlockSize(int32_t size) {
    journal.push_back("assignBlockSize " + std::to_string(size));
    ModuleBase::assignBlockSize(size);
}

// Notes every index asked for, even one outside the table, before deciding on the answer. With
// three rows, 0 to 2 are filled in and return true, while -1 and 3 return false and leave the
// descriptor untouched.
bool TestModule::describePin(int32_t index, PinDescriptor *descriptor) {
    describeAsks.push_back(index);
    journal.push_back("describePin " + std::to_string(index));
    // The descriptor should arrive cleared. The flag is not reset by this class, so a single
    // unclean one among many calls still shows at the end.
    const PinDescriptor cleared{};
    if (std::memcmp(descriptor, &cleared, sizeof cleared) != 0) sawUnclearedDescriptor = true;
    if (index < 0 || index >= static_cast<int32_t>(descriptors.size())) return false;
    const DescriptorRow &row = descriptors[static_cast<size_t>(index)];
    // A slot of -1 gives the pin no variable. Others must lie in 0 to 31, the size of the
    // variables array, as no check is made here.
    descriptor->variable = row.variableSlot >= 0 ? &variables[row.variableSlot] : nullptr;
    descriptor->direction = PIN_DIRECTION_IN;
    descriptor->dataKind = row.dataKind;
    descriptor->name = pinName;
    descriptor->flags = row.flags;
    return true;
}

bool TestModule::spareQuery1(int32_t) {
    journal.push_back("spareQuery1");
    return false;
}

bool TestModule::spareQuery2(int32_t) {
    journal.push_back("spareQuery2");
    return false;
}

void TestModule::onSignal() { journal.push_back("onSignal"); }
void TestModule::onIndexedSignal(int32_t index) { journal.push_back("onIndexedSignal " + std::to_string(index)); }

// The short is unsigned and widened before printing, so 0xFFFF is noted as 65535 and not as -1.
void TestModule::onEventMessage(int32_t param, int32_t intValue, uint16_t shortValue) {
    journal.push_back("onEventMessage " + std::to_string(param) + " " + std::to_string(intValue) + " " +
                      std::to_string(static_cast<int32_t>(shortValue)));
}

void TestModule::onHostMessage(int32_t value, int32_t index, void *pointer) {
    journal.push_back("onHostMessage " + std::to_string(value) + " " + std::to_string(index) + " " +
                      std::to_string(reinterpret_cast<uintptr_t>(pointer)));
}

void TestModule::run(int32_t startOffset, int32_t sampleCount) {
    journal.push_back("run " + std::to_string(startOffset) + " " + std::to_string(sampleCount));
}

// The journal is built on first use and lasts until the program ends. Lines from earlier factory
// modules stay in it until somebody clears it.
Journal &factoryJournal() {
    static Journal journal;
    return journal;
}

const ModuleIdentity moduleIdentity = {"Test module", "A module for the framework's own tests"};

// No exception may leave this noexcept function, so a failed allocation or constructor becomes a
// null pointer. The module has one stream pin, with flags 0 and no variable.
ModuleBase *createModule(HostCallback callback, int32_t hostValue) noexcept {
    try {
        return new TestModule(callback, {{PIN_KIND_STREAM}}, factoryJournal(), hostValue);
    } catch (...) {
        return nullptr;
    }
}
