/*
 * Renders samples by driving the module with the host emulator directly. Band settings go onto
 * pins looked up by name, then the instance is initialised and the input passes block by block
 * through the pin buffers. One instance serves the whole signal, so whatever state it keeps
 * carries over from one block to the next.
 */
#include "DirectHost.h"

#include "ModuleInstance.h"
#include "ModuleLibrary.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace orvane::tooltest {

namespace {

// The position in the list is the pin number. Pins without a name are skipped, and a name that is
// not found throws.
int32_t pinNamed(const std::vector<PinDescriptor> &descriptors, const std::string &name) {
    for (std::size_t pin = 0; pin < descriptors.size(); ++pin)
        if (descriptors[pin].name != nullptr && name == descriptors[pin].name)
            return static_cast<int32_t>(pin);
    throw std::runtime_error("no pin " + name);
}

} // namespace

std::vector<float> renderThroughEmulator(const std::vector<float> &input, double sampleRate, int32_t blockSize,
                                         const DirectBands &bands) {
    const host::ModuleLibrary library(ORVANE_MODULE_PATH);
    host::ModuleInstance instance(library);
    instance.setSampleRate(static_cast<float>(sampleRate));
    instance.setBlockSize(blockSize);
    instance.bindPins(blockSize);
    const std::vector<PinDescriptor> pins = instance.describeAllPins();
    for (int band = 0; band < 5; ++band) {
        const std::string n = std::to_string(band + 1);
        // The pins take a tenth of the value: 1000 Hz goes in as 100 and 3 dB as 0.3.
        instance.fill(pinNamed(pins, "Freq" + n), static_cast<float>(bands[band].frequencyHz / 10.0));
        instance.fill(pinNamed(pins, "Gain" + n), static_cast<float>(bands[band].gainDb / 10.0));
        instance.fill(pinNamed(pins, "BW" + n), static_cast<float>(bands[band].bandwidthOctaves / 10.0));
        instance.setChoice(pinNamed(pins, "Type" + n), bands[band].type);
    }
    const int32_t inputPin = pinNamed(pins, "Input");
    const int32_t outputPin = pinNamed(pins, "Output");
    instance.initialise();
    instance.sendPinStatus(inputPin, PIN_STATUS_STREAMING);

    std::vector<float> output(input.size());
    // blockSize must be above 0, or start would never move on.
    for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(blockSize)) {
        // The last block may be short: 1000 samples in blocks of 300 give 300, 300, 300 and 100.
        const auto count = static_cast<int32_t>(std::min<std::size_t>(blockSize, input.size() - start));
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(start), count, instance.buffer(inputPin));
        instance.process(0, count);
        std::copy_n(instance.buffer(outputPin), count, output.begin() + static_cast<std::ptrdiff_t>(start));
    }
    return output;
}

} // namespace orvane::tooltest
