#include "HostedEqualiser.h"

#include <stdexcept>
#include <string>

namespace orvane::bench {

HostedEqualiser::HostedEqualiser(const host::ModuleLibrary &library, int32_t blockSize)
    : instance(library), capacity(blockSize) {
    instance.setSampleRate(sampleRate);
    instance.setBlockSize(blockSize);
    instance.bindPins(blockSize);
    instance.initialise();
    if (instance.boundPinCount() != static_cast<int32_t>(streamVariables.size())) {
        throw std::runtime_error("the module describes " + std::to_string(instance.boundPinCount()) +
                                 " pins, not the equaliser's 22");
    }
    for (int32_t band = 0; band < bands; ++band) {
        const std::string number = std::to_string(band + 1);
        const std::string expected[pinsPerBand] = {"Freq" + number, "Gain" + number, "BW" + number, "Type" + number};
        for (int32_t control = 0; control < pinsPerBand; ++control) {
            const int32_t pin = firstBandPin + pinsPerBand * band + control;
            const char *name = instance.pinDescriptor(pin).name;
            if (name == nullptr || expected[control] != name) {
                throw std::runtime_error("pin " + std::to_string(pin) + " is not " + expected[control]);
            }
        }
    }
    for (int32_t pin = 0; pin < instance.boundPinCount(); ++pin) {
        const PinDescriptor &descriptor = instance.pinDescriptor(pin);
        if (descriptor.dataKind == PIN_KIND_STREAM) streamVariables[static_cast<size_t>(pin)] = descriptor.variable;
    }
    if (streamVariables[inputPin] == nullptr || streamVariables[outputPin] == nullptr) {
        throw std::runtime_error("the module's input or output pin names no variable");
    }
    outputBuffer = instance.buffer(outputPin);
}

int32_t HostedEqualiser::controlPin(int32_t band, BandControl control) {
    return firstBandPin + pinsPerBand * band + static_cast<int32_t>(control);
}

int32_t HostedEqualiser::typePin(int32_t band) { return firstBandPin + pinsPerBand * band + pinsPerBand - 1; }

void HostedEqualiser::setBand(int32_t band, const BandSetting &setting) {
    instance.fill(controlPin(band, BandControl::frequency), controlSample(setting.frequencyHz));
    instance.fill(controlPin(band, BandControl::gain), controlSample(setting.gainDb));
    instance.fill(controlPin(band, BandControl::bandwidth), controlSample(setting.bandwidthOctaves));
    instance.setChoice(typePin(band), setting.type);
}

void HostedEqualiser::setAll(const EqualiserSetting &setting) {
    for (int32_t band = 0; band < bands; ++band) setBand(band, setting[static_cast<size_t>(band)]);
}

float *HostedEqualiser::controlBuffer(int32_t band, BandControl control) {
    return instance.buffer(controlPin(band, control));
}

void HostedEqualiser::pointControl(int32_t band, BandControl control, const float *samples) {
    pointStream(controlPin(band, control), samples);
}

} // namespace orvane::bench
