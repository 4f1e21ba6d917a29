// The equaliser's pins as one table: pin 0 is the input, then four controls per
// band (frequency, gain, bandwidth, type), then the output.
#pragma once

#include "BandControls.h"

#include <cstdint>

struct PinDescriptor;

constexpr int32_t equaliserPinCount = 22;
constexpr int32_t inputPin = 0;
constexpr int32_t outputPin = 21;
constexpr int32_t firstBandPin = 1;
constexpr int32_t pinsPerBand = 4;

// The choice list of every Type pin, exactly as hosts show it.
extern const char bandTypeList[];

// The variables the pins feed: the input and output stream addresses and
// every band's pin variables.
struct PinVariables {
    float **input;
    BandPins *bands;
    float **output;
};

// Fills what the table gives for pin `index`, pointing it at its variable;
// false, writing nothing, outside 0..21.
bool describeEqualiserPin(const PinVariables &variables, int32_t index, PinDescriptor &descriptor);
