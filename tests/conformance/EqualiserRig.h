// An equaliser instance in the emulated host with its pins bound to host-owned
// buffers, so that a test only sets controls and input and runs it.
#pragma once

#include "ModuleInstance.h"
#include "ReferenceCascade.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::conformance {

class EqualiserRig {
public:
    // Sets the sample rate and binds the pins; does not initialise.
    explicit EqualiserRig(int32_t capacity, float sampleRate = 44100.0f,
                          const host::ModuleInstance::Options &options = {},
                          std::optional<int32_t> pinCount = std::nullopt);

    // Fills every sample of the band's control streams and sets its type.
    void setBand(int32_t band, const BandControls &controls);
    void setBands(const EqualiserControls &controls);
    // One control stream from sample `from` to the end.
    void setControlFrom(int32_t pin, int32_t from, float value);
    void setInput(const std::vector<float> &samples, int32_t at = 0);

    float *input() { return instance.buffer(inputPin); }
    float *output() { return instance.buffer(outputPin); }
    std::vector<float> outputCopy();

    host::ModuleInstance instance;
    const int32_t capacity;
};

// Controls that exercise every band: a boost, two shelves, a cut and a low-pass.
EqualiserControls typicalControls();

} // namespace orvane::conformance
