/*
 * Wraps one module instance from the library so that the benchmark can set bands and filter blocks
 * by band and control instead of by pin number. The constructor sets the rate and block size,
 * binds the pins, initialises, and then checks that the pin layout is the expected one before it
 * keeps any addresses. Afterwards the setters fill the host's buffers, while process and
 * pointControl write sample addresses straight into the module's variables through
 * streamVariables.
 */
#include "HostedEqualiser.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace orvane::bench {

HostedEqualiser::HostedEqualiser(const host::ModuleLibrary &library, int32_t blockSize)
    : instance(library), capacity(blockSize) {
    instance.setSampleRate(sampleRate);
    instance.setBlockSize(blockSize);
    instance.bindPins(blockSize);
    instance.initialise();
    // The count is checked first because the pin numbers below index an array of fixed size; a
    // module with more pins would overrun it.
    if (instance.boundPinCount() != static_cast<int32_t>(streamVariables.size())) {
        throw std::runtime_error("the module describes " + std::to_string(instance.boundPinCount()) +
                                 " pins, not the equaliser's " + std::to_string(host::equaliserPinCount));
    }
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        // Bands count from 0 here but from 1 in the pin names, so band 0 must have Freq1, Gain1,
        // BW1 and Type1.
        const std::string number = std::to_string(band + 1);
        const std::pair<int32_t, std::string> expected[] = {{host::frequencyPin(band), "Freq" + number},
                                                            {host::gainPin(band), "Gain" + number},
                                                            {host::bandwidthPin(band), "BW" + number},
                                                            {host::typePin(band), "Type" + number}};
        for (const auto &[pin, expectedName] : expected) {
            const char *name = instance.pinDescriptor(pin).name;
            // The null test comes first, since comparing a string with a null pointer is
            // undefined.
            if (name == nullptr || expectedName != name) {
                throw std::runtime_error("pin " + std::to_string(pin) + " is not " + expectedName);
            }
        }
    }
    for (int32_t pin = 0; pin < instance.boundPinCount(); ++pin) {
        const PinDescriptor &descriptor = instance.pinDescriptor(pin);
        // Only stream pins are recorded; the entry of any other pin stays null and must not be
        // passed to pointStream.
        if (descriptor.dataKind == PIN_KIND_STREAM) streamVariables[static_cast<size_t>(pin)] = descriptor.variable;
    }
    // process writes through the input entry without a test of its own, so a missing variable has
    // to stop construction here.
    if (streamVariables[host::inputPin] == nullptr || streamVariables[host::outputPin] == nullptr) {
        throw std::runtime_error("the module's input or output pin names no variable");
    }
    outputBuffer = instance.buffer(host::outputPin);
}

int32_t HostedEqualiser::controlPin(int32_t band, BandControl control) {
    switch (control) {
    case BandControl::frequency: return host::frequencyPin(band);
    case BandControl::gain: return host::gainPin(band);
    // Bandwidth leaves the switch for the final return, which gives every path a value.
    case BandControl::bandwidth: break;
    }
    return host::bandwidthPin(band);
}

// The three controls are streams and get their whole buffer filled with one value; the type is a
// single choice, set by its own call.
void HostedEqualiser::setBand(int32_t band, const BandSetting &setting) {
    instance.fill(controlPin(band, BandControl::frequency), controlSample(setting.frequencyHz));
    instance.fill(controlPin(band, BandControl::gain), controlSample(setting.gainDb));
    instance.fill(controlPin(band, BandControl::bandwidth), controlSample(setting.bandwidthOctaves));
    instance.setChoice(host::typePin(band), setting.type);
}

void HostedEqualiser::setAll(const EqualiserSetting &setting) {
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) setBand(band, setting[static_cast<size_t>(band)]);
}

float *HostedEqualiser::controlBuffer(int32_t band, BandControl control) {
    return instance.buffer(controlPin(band, control));
}

// The samples are not copied: they must stay alive, and long enough for the block, as long as
// process may run with the pin pointed at them.
void HostedEqualiser::pointControl(int32_t band, BandControl control, const float *samples) {
    pointStream(controlPin(band, control), samples);
}

} // namespace orvane::bench
