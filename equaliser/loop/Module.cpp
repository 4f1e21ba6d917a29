#include "Module.h"

#include "ArithmeticChoice.h"
#include "PinTable.h"
#include "module_factory.h"

#include <new>

namespace {

constexpr double twoPi = 6.283185307179586;

} // namespace

const ModuleIdentity moduleIdentity = {"Orvane", "Orvane: mono five-band parametric equaliser"};

ModuleBase *createModule(HostCallback callback, int32_t hostValue) noexcept {
    return new (std::nothrow) Module(callback, hostValue);
}

Module::Module(HostCallback callback, int32_t hostValue) noexcept : ModuleBase(callback, hostValue) {}

Module::~Module() { deleteBands(); }

bool Module::describePin(int32_t index, PinDescriptor *descriptor) {
    return describeEqualiserPin({&loop.inputBuffer, bandControls.pins, &loop.outputBuffer}, index, *descriptor);
}

// The five bands are one array: the sample loop reads all of them in every
// call, and with hundreds of instances they come from memory in one stretch.
void Module::deleteBands() noexcept {
    delete[] loop.bands[0];
    for (BandFilter *&band : loop.bands) band = nullptr;
}

bool Module::createBands() noexcept {
    BandFilter *const array = new (std::nothrow) BandFilter[bandCount];
    if (array == nullptr) return false;
    for (int32_t k = 0; k < bandCount; ++k) loop.bands[k] = &array[k];
    return true;
}

void Module::initialise() {
    rateAtInitialise = sampleRate();
    ModuleBase::initialise();

    // A second initialise starts the bands afresh instead of leaking the first set.
    deleteBands();
    if (!createBands()) {
        // The sample loop needs all five bands; without them stay idle.
        installProcessFunction(idleProcessEntry);
        return;
    }
    bandControls.start(twoPi / static_cast<double>(rateAtInitialise));
    loop.pollCounter = pollInterval;
    cascade = &chosenCascade();
    installProcessFunction(&processEntryOf<Module, &Module::processBlock>);
}

void Module::processBlock(int32_t startOffset, int32_t sampleCount) {
    processWith(startOffset, sampleCount, *cascade);
}

void Module::processWith(int32_t startOffset, int32_t sampleCount, const CascadeKernel &kernel) noexcept {
    kernel.process(loop, bandControls, startOffset, sampleCount);
}

void Module::pinStatusChanged(Pin *) {
    Pin *input = pinAt(inputPin);
    Pin *output = pinAt(outputPin);
    if (input == nullptr || output == nullptr) return; // a host with fewer pins hears nothing

    int32_t status = input->status;
    // A settled or single-step input that is silent right now goes out as one step.
    if (status < PIN_STATUS_STREAMING && input->currentValue() == 0.0f) status = PIN_STATUS_SINGLE_STEP;
    const intptr_t clock = callHost(HOST_GET_SAMPLE_CLOCK, 0, 0, nullptr);
    output->owner->callHost(HOST_TRANSMIT_PIN_STATUS, output->pinNumber, status,
                            reinterpret_cast<void *>(static_cast<intptr_t>(static_cast<int32_t>(clock))));
}
