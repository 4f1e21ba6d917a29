// One instance of the module library, driven as a host drives it: buffers the
// host owns bound to every pin, the input pin pointed at each block's samples,
// and one output buffer reused from block to block.
#pragma once

#include "BenchSettings.h"

#include "ModuleInstance.h"
#include "ModuleLibrary.h"

#include <array>
#include <cstdint>

namespace orvane::bench {

enum class BandControl { frequency, gain, bandwidth };

class HostedEqualiser {
public:
    HostedEqualiser(const host::ModuleLibrary &library, int32_t blockSize);

    void setBand(int32_t band, const BandSetting &setting);
    void setAll(const EqualiserSetting &setting);

    // The host's own buffer for a control, to write a moving stream into.
    float *controlBuffer(int32_t band, BandControl control);
    // Points a control pin at samples the caller owns, as a host does when it
    // switches buffers between blocks.
    void pointControl(int32_t band, BandControl control, const float *samples);

    // Filters `count` samples of `input` into the output buffer.
    void process(const float *input, int32_t count) {
        pointStream(host::inputPin, input);
        instance.process(0, count);
    }

    float *output() { return outputBuffer; }
    int32_t blockSize() const { return capacity; }

private:
    // The pins are taken by number; the constructor checks their names.
    static int32_t controlPin(int32_t band, BandControl control);

    void pointStream(int32_t pin, const float *samples) {
        // What a host does: write the buffer's address into the member the
        // pin's descriptor named.
        *static_cast<const float **>(streamVariables[static_cast<size_t>(pin)]) = samples;
    }

    host::ModuleInstance instance;
    int32_t capacity;
    float *outputBuffer = nullptr;
    std::array<void *, host::equaliserPinCount> streamVariables{};
};

} // namespace orvane::bench
