/*
 * Sets up one module instance with constant band controls and then runs audio through it block by
 * block. The constructor reads the pin descriptors, turns the settings into a design, limits it,
 * and writes it into the bound pin buffers before initialising the module. After that, process()
 * only moves samples in and out of the two audio buffers.
 */
#include "EqualiserHost.h"

#include "ToolError.h"

#include <algorithm>

namespace orvane::tool {

namespace {

std::unique_ptr<host::ModuleInstance> makeInstance(const host::ModuleLibrary &library) {
    try {
        // A LoadError becomes a ToolError here, so callers of the constructor have one exception
        // type to handle for a refused instance.
        return std::make_unique<host::ModuleInstance>(library);
    } catch (const host::LoadError &) {
        throw ToolError("module library " + library.path() + " is not an Orvane module (makeModule answered null)");
    }
}


} // namespace

EqualiserHost::EqualiserHost(const host::ModuleLibrary &library, double sampleRate, int32_t blockSize,
                             const EqualiserSettings &settings, bool clamp)
    : instance(makeInstance(library)), capacity(blockSize) {
    instance->setSampleRate(static_cast<float>(sampleRate));
    instance->setBlockSize(blockSize);

    pins.emplace(instance->describeAllPins());
    bandDesign = pins->resolve(settings);
    // Runs before the control buffers are filled, so the module receives the limited values and
    // design() reports the same ones.
    limitDesign(bandDesign, sampleRate, clamp, notes);

    instance->bindPins(blockSize);
    // The controls stay constant for the whole run, so their buffers are
    // filled once; the module only reads them.
    for (int band = 0; band < equaliserBandCount; ++band) {
        const auto &numbers = pins->band(band);
        const BandDesign &design = bandDesign[band];
        instance->fill(numbers.frequency, host::controlSample(design.frequencyHz));
        instance->fill(numbers.gain, host::controlSample(design.gainDb));
        instance->fill(numbers.bandwidth, host::controlSample(design.bandwidthOctaves));
        instance->setChoice(numbers.type, design.typeValue);
    }
    // Fetched once and kept, so process() needs no pin lookup per block. The pins have to be bound
    // first.
    inputBuffer = instance->buffer(pins->input());
    outputBuffer = instance->buffer(pins->output());

    instance->initialise();
    instance->sendPinStatus(pins->input(), PIN_STATUS_STREAMING);
}

void EqualiserHost::process(const float *input, float *output, int32_t count) {
    // The whole block is copied in before output is touched, which is what lets input and output
    // be the same array.
    std::copy(input, input + count, inputBuffer);
    if (outputFill)
        std::fill(outputBuffer, outputBuffer + count, *outputFill);
    instance->process(0, count);
    std::copy(outputBuffer, outputBuffer + count, output);
}

} // namespace orvane::tool
