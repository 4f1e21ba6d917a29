// A module's pin variables found as a host finds them, through describePin,
// for the tests that drive a Module linked in.
#pragma once

#include "BandControls.h"
#include "Module.h"
#include "PinTable.h"
#include "pin_descriptor.h"

#include <array>

template <class Variable> Variable &pinVariable(Module &module, int32_t pin) {
    PinDescriptor descriptor = {};
    module.describePin(pin, &descriptor);
    return *static_cast<Variable *>(descriptor.variable);
}

inline float *&inputStream(Module &module) { return pinVariable<float *>(module, inputPin); }
inline float *&outputStream(Module &module) { return pinVariable<float *>(module, outputPin); }

// Band k's four pin variables, in pin order.
struct BandPinVariables {
    float *&freqBuffer;
    float *&gainBuffer;
    float *&bwBuffer;
    int16_t &type;
};

inline BandPinVariables bandPins(Module &module, int32_t k) {
    const int32_t first = firstBandPin + pinsPerBand * k;
    return {pinVariable<float *>(module, first), pinVariable<float *>(module, first + 1),
            pinVariable<float *>(module, first + 2), pinVariable<int16_t>(module, first + 3)};
}

// What every band's pin variables hold now.
inline std::array<BandPins, bandCount> bandPinValues(Module &module) {
    std::array<BandPins, bandCount> values;
    for (int32_t k = 0; k < bandCount; ++k) {
        const BandPinVariables pins = bandPins(module, k);
        values[k] = {pins.freqBuffer, pins.gainBuffer, pins.bwBuffer, pins.type};
    }
    return values;
}
