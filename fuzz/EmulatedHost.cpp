/*
 * Plays the host to module instances and checks every answer they give. An instance sits in a
 * slot; its record's dispatch, process and event entries are called from here, and its calls back
 * arrive at one static function that finds the slot through hostValue. The slot mirrors what the
 * module should hold (bound buffers, types, statuses, entries), and the checks after a call
 * compare the module with that mirror. The sample pool is poisoned while the module runs, heard
 * keeps the callbacks of the current call, and log gathers results across calls. create has to
 * fill a slot before the other operations can drive an instance in it.
 */
#include "EmulatedHost.h"

#include "FuzzCheck.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace orvane::fuzz {

namespace {

// A world number indexes hosts and fills bits 8 to 15 of the host value.
constexpr int32_t maxWorlds = 2;

// The host callback finds its host and instance from the record's hostValue,
// which the host chose at makeModule.
constexpr int32_t hostValueTag = 0x4F560000;
// The callback is a plain function without an object, so living hosts are found here. The pointers
// are not owned: the constructor enters its host and the destructor takes it out.
EmulatedHost *hosts[maxWorlds] = {};

// World 1, slot 2 gives 0x4F560102. hostCallback takes it apart again: bits 8 to 15 give world 1,
// the low byte gives slot 2, and the upper half must equal the tag.
int32_t hostValueOf(int32_t world, int slot) { return hostValueTag | (world << 8) | slot; }

// The twin whose output blocks come full of garbage, and the garbage: a NaN
// with a payload no filter makes.
constexpr int32_t garbageWorld = 1;
// The bits are copied, not converted: converting the number 0x7FC0DEAD would give an ordinary
// large float instead of this NaN.
const float staleOutput = [] {
    constexpr uint32_t bits = 0x7FC0DEADu;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}();

// The output buffer is neither the input nor a control stream, so nothing but
// the output can come of what it held.
bool isOnlyOutput(const ProcessBuffers &buffers) {
    // Sharing is judged by address. The in-place layout fails here, the output-is-control layout
    // fails on bw; unconnected control streams are null and never match a connected output.
    if (buffers.output == buffers.input) return false;
    for (int32_t k = 0; k < host::equaliserBandCount; ++k) {
        if (buffers.output == buffers.freq[k] || buffers.output == buffers.gain[k] || buffers.output == buffers.bw[k]) {
            return false;
        }
    }
    return true;
}

bool isZero(const void *bytes, size_t size) {
    const auto *byte = static_cast<const uint8_t *>(bytes);
    return std::all_of(byte, byte + size, [](uint8_t b) { return b == 0; });
}

} // namespace

// The pool vectors get their full size here and are only written in place afterwards, so buffer
// addresses handed to a module stay valid.
EmulatedHost::EmulatedHost(int32_t worldIndex) : world(worldIndex) {
    require(world >= 0 && world < maxWorlds && hosts[world] == nullptr, "one host per world");
    hosts[world] = this;
    for (std::vector<float> &samples : pool) samples.assign(static_cast<size_t>(bufferCapacity), 0.0f);
}

EmulatedHost::~EmulatedHost() {
    // The instances go first: a callback made during MODULE_DESTROY still looks this host up in
    // hosts and would fail its check if the entry were already null.
    destroyAll();
    hosts[world] = nullptr;
}

void EmulatedHost::getProperties(int32_t moduleIndex) {
    constexpr uint8_t untouched = 0xA5;
    // On the heap and exactly one record long, so a write past its end is caught.
    auto info = std::make_unique<ModuleInfo>();
    std::memset(info.get(), untouched, sizeof *info);
    const int32_t result = ::getModuleProperties(moduleIndex, info.get());
    require(info->frameworkNumber == MODULE_FRAMEWORK_NUMBER, "getModuleProperties writes the framework number");
    if (moduleIndex == 0) {
        require(result == 1, "getModuleProperties(0) answers 1");
        require(info->identifier != nullptr && std::strcmp(info->identifier, "Orvane") == 0, "identifier Orvane");
        require(info->displayName == info->identifier, "display name is the identifier's storage");
        require(info->aboutText != nullptr, "an about text");
    } else {
        require(result == 0, "getModuleProperties refuses other modules");
        ModuleInfo expected;
        // Both records start from the same fill, so comparing them whole also covers the unwritten
        // bytes and any padding.
        std::memset(&expected, untouched, sizeof expected);
        expected.frameworkNumber = MODULE_FRAMEWORK_NUMBER;
        require(std::memcmp(&expected, info.get(), sizeof expected) == 0, "a refused info keeps all but the number");
    }
    log.push_back(result);
}

void EmulatedHost::create(int slotIndex, int32_t moduleIndex, int32_t kind, bool withCallback) {
    Slot &slot = slots[static_cast<size_t>(slotIndex)];
    // An occupied slot is left alone; its instance has to be destroyed before a new one can take
    // its place.
    if (slot.record != nullptr) return;
    const int32_t hostValue = hostValueOf(world, slotIndex);
    // The slot has no record yet, so a callback made from inside makeModule would fail
    // hostCallback's check that the record is the slot's own.
    ModuleRecord *record = ::makeModule(moduleIndex, kind, withCallback ? &hostCallback : nullptr, hostValue);
    log.push_back(record != nullptr);
    if (moduleIndex != 0 || kind != 1) {
        require(record == nullptr, "makeModule refuses other modules and kinds");
        return;
    }
    require(record != nullptr, "makeModule(0, 1) creates a module");
    require(record->recordSignature == MODULE_RECORD_SIGNATURE && record->recordRevision == MODULE_RECORD_REVISION,
            "record signature and revision");
    require(record->hostValue == hostValue, "record keeps the host value");
    require(record->moduleObject != nullptr && record->dispatchEntry != nullptr && record->processEntry != nullptr &&
                record->eventEntry != nullptr,
            "record carries the object and three entries");

    // The reset also drops an earlier pin count answer, so setPinCount has to come after create to
    // have an effect.
    slot = Slot{};
    slot.record = record;
    slot.hostValue = hostValue;
    slot.withCallback = withCallback;
    // The entries are remembered from the fresh record. checkRecord holds later states against
    // them, and only HOST_SET_PROCESS_FUNCTION may replace the process entry.
    slot.dispatchEntry = record->dispatchEntry;
    slot.eventEntry = record->eventEntry;
    slot.processEntry = record->processEntry;
    checkRecord(slot);

    // What a host does before it runs an instance: read the pins, give the
    // choice pins their default and connect the streams.
    for (int32_t pin = 0; pin < host::equaliserPinCount; ++pin) {
        PinDescriptor descriptor{};
        require(record->dispatchEntry(record, MODULE_DESCRIBE_PIN, pin, 0, &descriptor, 0.0f) == 1,
                "the module describes 22 pins");
        require(descriptor.variable != nullptr, "every pin names a module member");
        require(descriptor.dataKind == PIN_KIND_STREAM || descriptor.dataKind == PIN_KIND_CHOICE,
                "pins are streams and choices");
        slot.variables[pin] = descriptor.variable;
        slot.dataKinds[pin] = descriptor.dataKind;
        slot.boundBuffer[pin] = noBuffer;
        // The offset is logged rather than the address, because the address depends on where this
        // instance was allocated.
        log.push_back(offsetInModule(slot, descriptor.variable));
    }
    // Types and streams are written straight through the member addresses collected above, so this
    // must follow the describe loop.
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) setType(slotIndex, band, host::Peak);
    bindLayout(slotIndex, Separate);
}

void EmulatedHost::dispatch(int slotIndex, int32_t opcode, int32_t index, int32_t value, float floatValue,
                            uint8_t descriptorFill) {
    Slot &slot = slots[static_cast<size_t>(slotIndex)];
    if (slot.record == nullptr) return;
    // On the heap and exactly one record long, so that a write past it is caught.
    auto descriptor = std::make_unique<PinDescriptor>();
    // The caller chooses the fill, so the module meets arbitrary old contents in the descriptor.
    // The copy taken next shows whether anything was written.
    std::memset(descriptor.get(), descriptorFill, sizeof *descriptor);
    const PinDescriptor before = *descriptor;

    heard.clear();
    poisonPoolOutside(0, 0); // no dispatch has business in the sample buffers
    const intptr_t result = slot.record->dispatchEntry(slot.record, opcode, index, value, descriptor.get(), floatValue);
    unpoisonPool();

    // Opcodes are compared unsigned, as the dispatcher does it: -1 becomes 0xFFFFFFFF and must be
    // answered like any unknown opcode, with 0.
    const auto unsignedOpcode = static_cast<uint32_t>(opcode);
    if (unsignedOpcode == MODULE_DESTROY) {
        require(result == 1, "MODULE_DESTROY answers 1");
        // The record is gone once destroy returns, so the slot is emptied and the function leaves
        // before checkRecord could read freed memory.
        slot = Slot{};
        log.push_back(result);
        return;
    }
    if (unsignedOpcode != MODULE_DESCRIBE_PIN || result == 0) {
        require(std::memcmp(&before, descriptor.get(), sizeof before) == 0,
                "the descriptor is written only when described");
    }
    switch (unsignedOpcode) {
    case MODULE_INITIALISE:
        require(result == 0, "MODULE_INITIALISE answers 0");
        // The expectations are renewed only after the module has initialised, from the pin count
        // answer and sample rate that held during the call.
        initialised(slot);
        break;
    case MODULE_SET_SAMPLE_RATE:
        require(result == 0, "MODULE_SET_SAMPLE_RATE answers 0");
        // Only noted here; the finite-output check takes it into account at the next
        // MODULE_INITIALISE.
        slot.sampleRate = floatValue;
        break;
    case MODULE_DESCRIBE_PIN:
        require(result == (index >= 0 && index < host::equaliserPinCount ? 1 : 0),
                "pins 0 to 21 are described, no others");
        if (result == 1) {
            require(descriptor->variable == slot.variables[index], "a pin's member stays where it was");
            log.push_back(descriptor->direction);
            log.push_back(descriptor->dataKind);
            log.push_back(reinterpret_cast<intptr_t>(descriptor->name));
            log.push_back(reinterpret_cast<intptr_t>(descriptor->defaultText));
            log.push_back(reinterpret_cast<intptr_t>(descriptor->choiceList));
            log.push_back(descriptor->flags);
        }
        break;
    case MODULE_GET_PROCESS_REFERENCE: checkProcessReference(slot, result); break;
    default: require(result == 0, "every other opcode answers 0"); break;
    }
    // The process reference answer is an address that differs between instances;
    // checkProcessReference logs its offset instead.
    if (unsignedOpcode != MODULE_GET_PROCESS_REFERENCE) log.push_back(result);
    checkRecord(slot);
}

void EmulatedHost::bindStream(int slotIndex, int32_t pin, int32_t buffer) {
    Slot &slot = slots[static_cast<size_t>(slotIndex)];
    // Choice pins are skipped, since writing a pointer into their int16 member would overwrite its
    // neighbours.
    if (slot.record == nullptr || slot.dataKinds[pin] != PIN_KIND_STREAM) return;
    float *address = bufferAddress(buffer);
    // The module's member receives the buffer address itself, or null for noBuffer. boundBuffer
    // keeps the same choice as an index, from which the later checks work out what the module
    // sees.
    std::memcpy(slot.variables[pin], &address, sizeof address);
    slot.boundBuffer[pin] = buffer;
}

void EmulatedHost::bindLayout(int slotIndex, int32_t layout) {
    // All bands share one frequency, one gain and one bandwidth buffer, so five buffers serve
    // every layout.
    constexpr int32_t inputBuffer = 0, outputBuffer = 1, freqBuffer = 2, gainBuffer = 3, bwBuffer = 4;
    const bool connected = layout != Unconnected;
    const auto connect = [&](int32_t pin, int32_t buffer) {
        bindStream(slotIndex, pin, connected ? buffer : noBuffer);
    };
    connect(host::inputPin, inputBuffer);
    // In place, the output is buffer 0, the input itself; as a control, it is buffer 4, which the
    // bands also read as bandwidth; otherwise it is buffer 1.
    connect(host::outputPin, layout == InPlace ? inputBuffer : layout == OutputIsControl ? bwBuffer : outputBuffer);
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        connect(host::frequencyPin(band), freqBuffer);
        connect(host::gainPin(band), gainBuffer);
        connect(host::bandwidthPin(band), bwBuffer);
    }
}

void EmulatedHost::setType(int slotIndex, int32_t band, int16_t type) {
    Slot &slot = slots[static_cast<size_t>(slotIndex)];
    if (slot.record == nullptr) return;
    // Exactly two bytes are written, the width of a choice value. types keeps a copy that
    // boundBuffers passes on to the output check.
    std::memcpy(slot.variables[host::typePin(band)], &type, sizeof type);
    slot.types[band] = type;
}

void EmulatedHost::setPinCount(int slotIndex, int32_t count) {
    // Takes effect at the next MODULE_INITIALISE, when the module asks for the count. Zero or a
    // negative count means no pins.
    slots[static_cast<size_t>(slotIndex)].pinCountAnswer = count;
}

void EmulatedHost::fill(int32_t buffer, int32_t start, const std::vector<float> &samples) {
    std::vector<float> &target = pool[static_cast<size_t>(buffer)];
    // start must not lie beyond the buffer's end, or this unsigned difference wraps. Samples that
    // do not fit are dropped: 64 samples offered 10 before the end store 10.
    const size_t room = target.size() - static_cast<size_t>(start);
    std::copy_n(samples.begin(), std::min(samples.size(), room), target.begin() + start);
}

void EmulatedHost::process(int slotIndex, int32_t start, int32_t count) {
    Slot &slot = slots[static_cast<size_t>(slotIndex)];
    if (slot.record == nullptr) return;
    const ProcessBuffers buffers = boundBuffers(slot);
    // Output is judged only when there is something to compute: an initialised instance, both
    // audio ends connected and a positive count. Otherwise mustBeFinite stays empty and only the
    // write checks apply.
    const bool processes = slot.initialised && buffers.input != nullptr && buffers.output != nullptr && count > 0;
    // Asked before the call, because with a shared buffer the module overwrites the very input or
    // control samples this judgement needs.
    const std::vector<bool> mustBeFinite =
        processes ? slot.finiteOutput.beforeProcess(buffers, start, count) : std::vector<bool>();
    if (processes && world == garbageWorld && isOnlyOutput(buffers)) {
        // What the output block held must not matter: this twin hands it over
        // full of garbage, the other as it stands.
        std::vector<float> &output = pool[static_cast<size_t>(slot.boundBuffer[host::outputPin])];
        std::fill(output.begin() + start, output.begin() + start + count, staleOutput);
    }
    // Copied after the garbage went in, so that the garbage itself does not count as a change made
    // by the module.
    const std::array<std::vector<float>, bufferCount> before = pool;

    heard.clear();
    // The block is all the module may read; ASan reports a touch outside it.
    poisonPoolOutside(start, count);
    slot.record->processEntry(slot.record->moduleObject, start, count);
    // Must come before the comparisons below, which read the whole pool themselves.
    unpoisonPool();

    require(heard.empty(), "the process function never calls the host");
    // Widened so that start + count cannot overflow int32.
    const int64_t end = static_cast<int64_t>(start) + count;
    for (int32_t b = 0; b < bufferCount; ++b) {
        // A null output matches no buffer, so with the output unconnected nothing in the pool may
        // change.
        const bool isOutput = pool[static_cast<size_t>(b)].data() == buffers.output;
        for (int64_t i = 0; i < bufferCapacity; ++i) {
            const bool writable = isOutput && count > 0 && i >= start && i < end;
            if (writable) continue;
            // Bits are compared, not values: an untouched NaN counts as equal, while 0.0 turned
            // into -0.0 counts as a write.
            require(std::memcmp(&before[b][i], &pool[b][i], sizeof(float)) == 0,
                    "the module writes only the output buffer, and only inside the block");
        }
    }
    const double bound = processes ? slot.finiteOutput.outputBound() : 0.0;
    for (size_t i = 0; i < mustBeFinite.size(); ++i) {
        const double y = buffers.output[start + static_cast<int64_t>(i)];
        // A NaN fails this comparison as well, since NaN <= bound is false; no separate test is
        // needed.
        require(!mustBeFinite[i] || std::fabs(y) <= bound,
                "finite output within the bands' bound from 64 samples after the last non-finite or huge input");
    }
    checkRecord(slot);
}

void EmulatedHost::sendEvent(int slotIndex, const HostEvent &event, int32_t sampleClock, int32_t position) {
    Slot &slot = slots[static_cast<size_t>(slotIndex)];
    if (slot.record == nullptr) return;
    // Both clocks are set before delivery because the module asks for them while it handles the
    // event, and answer reads them from the slot.
    slot.sampleClock = sampleClock;
    // The clock may have wrapped since the block began; the difference still holds.
    slot.blockStartClock = static_cast<int32_t>(static_cast<uint32_t>(sampleClock) - static_cast<uint32_t>(position));
    auto delivered = std::make_unique<HostEvent>(event); // exactly one record long

    // Targets outside the pins built at the last initialise are sent all the same; the module must
    // then stay silent.
    const bool forPinSetUp = event.eventType == EVENT_PIN_STATUS && event.target >= 0 && event.target < slot.pinsSetUp;
    if (forPinSetUp) slot.pinStatus[event.target] = event.intValue;

    heard.clear();
    // Only the input's present sample may be read.
    const float *input = bufferAddress(slot.boundBuffer[host::inputPin]);
    // Without an input buffer the count is 0, which closes the whole pool.
    poisonPoolOutside(position, input != nullptr ? 1 : 0, input);
    slot.eventEntry(slot.record->moduleObject, delivered.get());
    unpoisonPool();

    if (forPinSetUp) {
        checkStatusForwarding(slot, position);
        // A single step holds for one event only. The check above has seen status 1; later events
        // to other pins find this pin settled again.
        if (event.intValue == PIN_STATUS_SINGLE_STEP) slot.pinStatus[event.target] = PIN_STATUS_SETTLED;
    } else {
        require(heard.empty(), "an event for no pin, or of another type, calls nothing in the host");
    }
    checkRecord(slot);
}

void EmulatedHost::destroyAll() {
    for (int s = 0; s < slotCount; ++s) {
        // Goes through dispatch, so the destroy answer is checked and the slot emptied as for any
        // other destroy.
        if (slots[static_cast<size_t>(s)].record != nullptr) dispatch(s, MODULE_DESTROY, 0, 0, 0.0f, 0);
    }
}

intptr_t ORVANE_CDECL EmulatedHost::hostCallback(ModuleRecord *record, int32_t opcode, int32_t index, int32_t value,
                                                 void *pointer, float floatValue) {
    require(record != nullptr, "the module passes its record");
    const int32_t hostValue = record->hostValue;
    const int32_t worldIndex = (hostValue >> 8) & 0xFF;
    const int slotIndex = hostValue & 0xFF;
    // The tests run left to right, so hosts is indexed only with a world number already known to
    // be in range.
    require((hostValue & ~0xFFFF) == hostValueTag && worldIndex < maxWorlds && hosts[worldIndex] != nullptr &&
                slotIndex < slotCount,
            "the module calls back with a record this host made");
    EmulatedHost &host = *hosts[worldIndex];
    Slot &slot = host.slots[static_cast<size_t>(slotIndex)];
    require(slot.record == record, "the module calls the host only once made, with its own record");
    require(floatValue == 0.0f, "the module passes 0.0 as the float");
    return host.answer(slot, record, opcode, index, value, pointer);
}

intptr_t EmulatedHost::answer(Slot &slot, ModuleRecord *record, int32_t opcode, int32_t index, int32_t value,
                              void *pointer) {
    // heard is cleared before a driven call and serves that call's checks; log keeps the same
    // callback for good.
    heard.push_back({opcode, index, value, reinterpret_cast<intptr_t>(pointer)});
    log.push_back(opcode);
    log.push_back(index);
    log.push_back(value);
    // The pointer argument is cut to 32 bits: for a pin status it carries an int32 sample clock,
    // not an address.
    log.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer)));
    switch (opcode) {
    case HOST_GET_PIN_COUNT: return slot.pinCountAnswer;
    case HOST_GET_SAMPLE_CLOCK: return slot.sampleClock;
    case HOST_GET_BLOCK_START_CLOCK: return slot.blockStartClock;
    case HOST_GET_PIN_BUFFER:
        return index >= 0 && index < host::equaliserPinCount
                   ? reinterpret_cast<intptr_t>(bufferAddress(slot.boundBuffer[index]))
                   : 0;
    case HOST_SET_PROCESS_FUNCTION:
        // A notice without a change fails here, and a change without a notice fails in
        // checkRecord. Storing the new entry below keeps both tests valid for the next change.
        require(record->processEntry != slot.processEntry,
                "the host is told of a new process function, after the change");
        slot.processEntry = record->processEntry;
        return 0;
    case HOST_TRANSMIT_PIN_STATUS: return 0;
    default: require(false, "the module calls only the host opcodes it is given"); return 0;
    }
}

void EmulatedHost::initialised(Slot &slot) {
    slot.initialised = true;
    // Each instance designs at the rate its own initialise read: a neighbour's
    // unusable rate must not touch this one.
    const bool rateUsable = slot.sampleRate > 0.0f && std::isfinite(slot.sampleRate);
    slot.finiteOutput.initialised(rateUsable);
    // Without a callback the module cannot ask and gets 0 pins. Negative answers count as none
    // too, so -3 gives 0 pins and 30 is limited to 22 in the next step.
    const int32_t hostPins = slot.withCallback ? std::max(slot.pinCountAnswer, 0) : 0;
    slot.pinsSetUp = std::min(hostPins, host::equaliserPinCount); // no descriptor repeats
    // Building the pins sets each one's status to settled, so statuses from before the initialise
    // no longer count.
    std::fill(std::begin(slot.pinStatus), std::end(slot.pinStatus), PIN_STATUS_SETTLED);
}

void EmulatedHost::checkRecord(const Slot &slot) const {
    const ModuleRecord &record = *slot.record;
    require(record.recordSignature == MODULE_RECORD_SIGNATURE && record.recordRevision == MODULE_RECORD_REVISION &&
                record.hostValue == slot.hostValue,
            "the record's identity never changes");
    require(record.dispatchEntry == slot.dispatchEntry && record.eventEntry == slot.eventEntry,
            "the dispatch and event entries never change");
    require(record.reserved0 == 0 && isZero(record.reserved1, sizeof record.reserved1), "reserved bytes stay 0");
    // A module without a callback cannot announce a new process function, so its entry may differ
    // from the remembered one.
    if (slot.withCallback) {
        require(record.processEntry == slot.processEntry, "the process entry changes only with notice");
    }
}

void EmulatedHost::checkProcessReference(const Slot &slot, intptr_t answer) {
    // Each instance answers from a record of its own, inside the object, which
    // no other instance's call rewrites.
    const auto *reference = reinterpret_cast<const ProcessReferenceAnswer *>(answer);
    const int64_t answerOffset = offsetInModule(slot, reference);
    // A small positive offset from the object's start places the answer inside the instance rather
    // than in storage shared by several.
    require(answer != 0 && answerOffset > 0 && answerOffset < 4096, "the process reference answer is the instance's own");
    log.push_back(answerOffset);
    require(reference->one == 1 && reference->referenceSize == static_cast<int32_t>(sizeof(ProcessFunctionReference)) &&
                reference->zero == 0,
            "process reference answer");
    require(reference->reference->entry == slot.record->processEntry, "the reference names the current process entry");
    require(isZero(reference->reference->zero, sizeof reference->reference->zero), "the reference's other words are 0");
    log.push_back(offsetInModule(slot, reference->reference));
}

// Works out the status the output should have received and looks for it in heard. It reads the
// input sample itself, so the pool must be unpoisoned before the call.
void EmulatedHost::checkStatusForwarding(const Slot &slot, int32_t position) {
    const bool bothEndsSetUp = slot.pinsSetUp > host::outputPin;
    int32_t expected = slot.pinStatus[host::inputPin];
    // A settled input (0) at sample 0.0 is expected as a single step (1), at 0.5 it stays settled
    // (0), and a streaming input (2) stays streaming even when silent. A missing input counts as
    // 0.0.
    if (expected < PIN_STATUS_STREAMING) {
        const float *input = bufferAddress(slot.boundBuffer[host::inputPin]);
        const float present = input != nullptr ? input[position] : 0.0f;
        if (present == 0.0f) expected = PIN_STATUS_SINGLE_STEP;
    }
    int transmits = 0;
    for (const HeardCall &call : heard) {
        // The clock questions the module asks to find the present sample are in heard as well and
        // are passed over.
        if (call.opcode != HOST_TRANSMIT_PIN_STATUS) continue;
        ++transmits;
        require(call.index == host::outputPin, "the status goes to the output pin");
        require(call.value == expected, "the output's status follows the input's, a silent one as a single step");
        require(static_cast<int32_t>(call.pointer) == slot.sampleClock, "the status carries the sample clock");
    }
    require(transmits == (bothEndsSetUp ? 1 : 0), "one status per status event, when input and output pins exist");
}

// noBuffer becomes null, which is how an unconnected stream looks to the module.
float *EmulatedHost::bufferAddress(int32_t buffer) {
    return buffer == noBuffer ? nullptr : pool[static_cast<size_t>(buffer)].data();
}

// Built from the slot's own mirror, not read back from the module, so the expectations do not
// depend on what the module did to its members.
ProcessBuffers EmulatedHost::boundBuffers(const Slot &slot) {
    ProcessBuffers buffers{};
    buffers.input = bufferAddress(slot.boundBuffer[host::inputPin]);
    buffers.output = bufferAddress(slot.boundBuffer[host::outputPin]);
    for (int32_t k = 0; k < host::equaliserBandCount; ++k) {
        buffers.freq[k] = bufferAddress(slot.boundBuffer[host::frequencyPin(k)]);
        buffers.gain[k] = bufferAddress(slot.boundBuffer[host::gainPin(k)]);
        buffers.bw[k] = bufferAddress(slot.boundBuffer[host::bandwidthPin(k)]);
        buffers.type[k] = slot.types[k];
    }
    return buffers;
}

int64_t EmulatedHost::offsetInModule(const Slot &slot, const void *address) const {
    return static_cast<const char *>(address) - static_cast<const char *>(slot.record->moduleObject);
}

// Opens samples [start, start + count) in every buffer, or in just one when only names it, and
// closes the rest; a count of 0 or less closes everything. The block must fit the buffer, or the
// unsigned sizes wrap. The open part is left as it is, so the pool must be fully unpoisoned
// beforehand.
void EmulatedHost::poisonPoolOutside(int32_t start, int32_t count, const float *only) {
    for (std::vector<float> &samples : pool) {
        const bool kept = count > 0 && (only == nullptr || only == samples.data());
        if (!kept) {
            ASAN_POISON_MEMORY_REGION(samples.data(), samples.size() * sizeof(float));
            continue;
        }
        const auto begin = static_cast<size_t>(start);
        const size_t end = begin + static_cast<size_t>(count);
        ASAN_POISON_MEMORY_REGION(samples.data(), begin * sizeof(float));
        ASAN_POISON_MEMORY_REGION(samples.data() + end, (samples.size() - end) * sizeof(float));
    }
}

// Has to follow each guarded call before the host touches the pool again, because ASan would
// report the host's own reads and writes too.
void EmulatedHost::unpoisonPool() {
    for (std::vector<float> &samples : pool) {
        ASAN_UNPOISON_MEMORY_REGION(samples.data(), samples.size() * sizeof(float));
    }
}

} // namespace orvane::fuzz
