/*
 * Prepares a module instance up to the point of initialise and writes test values straight into
 * the buffers bound to its pins. The constructor binds those buffers, the setters fill them, and
 * outputCopy takes the result after the test has initialised and run the instance itself.
 */
#include "EqualiserRig.h"

#include "LoadedModule.h"

#include <algorithm>

namespace orvane::conformance {

EqualiserRig::EqualiserRig(int32_t bufferCapacity, float sampleRate, const host::ModuleInstance::Options &options,
                           std::optional<int32_t> pinCount)
    : instance(loadedModule(), options), capacity(bufferCapacity) {
    // Has to precede bindPins, so that only the pins this host is meant to hold get bound.
    instance.pinCount = pinCount;
    instance.setSampleRate(sampleRate);
    instance.bindPins(capacity);
}

void EqualiserRig::setBand(int32_t band, const BandControls &controls) {
    instance.fill(freqPin(band), controls.frequency);
    instance.fill(gainPin(band), controls.gain);
    instance.fill(bwPin(band), controls.bandwidth);
    instance.setChoice(typePin(band), controls.type);
}

void EqualiserRig::setBands(const EqualiserControls &controls) {
    for (int32_t band = 0; band < bandCount; ++band) setBand(band, controls[band]);
}

void EqualiserRig::setControlFrom(int32_t pin, int32_t from, float value) {
    float *samples = instance.buffer(pin);
    std::fill(samples + from, samples + capacity, value);
}

// The samples must fit, so at + samples.size() may not exceed capacity. Whatever lies outside the
// copied stretch keeps its old value.
void EqualiserRig::setInput(const std::vector<float> &samples, int32_t at) {
    std::copy(samples.begin(), samples.end(), input() + at);
}

std::vector<float> EqualiserRig::outputCopy() {
    const float *samples = output();
    return std::vector<float>(samples, samples + capacity);
}

// Each pin carries a tenth of its unit: 100 is 1000 Hz, 0.6 is 6 dB and 0.1 is one octave.
EqualiserControls typicalControls() {
    return {{
        {Peak, 100.0f, 0.6f, 0.1f},     // 1 kHz, +6 dB, 1 octave
        {LoShelf, 20.0f, 0.3f, 0.1f},   // 200 Hz, +3 dB
        {HiShelf, 600.0f, -0.3f, 0.1f}, // 6 kHz, -3 dB
        {Peak, 300.0f, -0.9f, 0.05f},   // 3 kHz, -9 dB, half an octave
        {LoPass, 1500.0f, 0.0f, 0.2f},  // 15 kHz, 2 octaves
    }};
}

} // namespace orvane::conformance
