// The equaliser's module object linked into the benchmark and driven without a
// host: no callback, so it builds no pins; its pin variables are bound where
// its pin descriptors say, as a host binds them. For what the library cannot
// show through its ABI: band state, and the sample loop with each cascade
// kernel in turn.
#pragma once

#include "BenchSettings.h"

#include "ArithmeticChoice.h"
#include "CascadeKernel.h"
#include "Module.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane::bench {

class DirectEqualiser {
public:
    // Filters with `kernel`; the default is the one the library picks here.
    explicit DirectEqualiser(int32_t blockSize, const CascadeKernel &kernel = chosenCascade());

    // Control streams by band and control: 0 frequency, 1 gain, 2 bandwidth.
    // Replacing a stream's samples keeps the module pointed at them.
    void setStream(int32_t band, int32_t control, std::vector<float> samples);
    void setAll(const EqualiserSetting &setting);

    // Filters the own input buffer into the own output buffer.
    void processOwnInput(int32_t startOffset, int32_t count);
    // Filters `count` samples of `samples` into the own output buffer.
    void process(const float *samples, int32_t count);

    // Every value of every band's history exactly zero: where the sample loop
    // leaves them when it finds the filter at rest, and while it passes
    // silence through.
    bool historiesZero() const;

    // Sets band `band`'s Type pin.
    void setType(int32_t band, int16_t type);

    // Band k's section, to read its state.
    const BandFilter &band(int32_t k) const;

    std::vector<float> &input() { return inputSamples; }
    const std::vector<float> &output() const { return outputSamples; }

private:
    // The variable behind pin `pin`.
    void *variableOf(int32_t pin);

    std::unique_ptr<Module> module;
    const CascadeKernel *kernel;
    std::vector<float> inputSamples, outputSamples;
    std::vector<std::vector<float>> streams;
};

} // namespace orvane::bench
