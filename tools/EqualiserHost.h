// One equaliser instance driven the way a host drives it: sample rate and
// block size by opcode, pins bound through the descriptors' variables, the
// controls as streams of a tenth of the design value, the input announced as
// streaming, and blocks through the record's process entry.
#pragma once

#include "BandLimits.h"
#include "BandSettings.h"
#include "EqualiserPins.h"
#include "ModuleInstance.h"
#include "ModuleLibrary.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace orvane::tool {

class EqualiserHost {
public:
    // Throws ToolError when the library refuses to make a module, describes
    // pins the tool cannot drive, a band type is not in its list, or a value
    // lies outside what the module takes and clamp is false.
    EqualiserHost(const host::ModuleLibrary &library, double sampleRate, int32_t blockSize,
                  const EqualiserSettings &settings, bool clamp = false);

    // The values the bands are designed with, after any limiting.
    const EqualiserDesign &design() const { return bandDesign; }
    // One line per value that clamp limited.
    const LimitNotes &limitNotes() const { return notes; }
    const EqualiserPins &pinNumbers() const { return *pins; }
    host::ModuleInstance &module() { return *instance; }
    int32_t blockSize() const { return capacity; }

    // The module passes a zero input sample straight through when the output
    // buffer already holds near-silence there. A host normally leaves the
    // buffer as the last block wrote it; an impulse measurement needs every
    // zero after the impulse filtered, so it has the buffer refilled with a
    // non-silent value before each block.
    void fillOutputBeforeEachBlock(float value) { outputFill = value; }

    // Filters count samples, 0 < count <= blockSize(). input and output may be
    // the same array.
    void process(const float *input, float *output, int32_t count);

private:
    std::unique_ptr<host::ModuleInstance> instance;
    std::optional<EqualiserPins> pins;
    EqualiserDesign bandDesign;
    LimitNotes notes;
    int32_t capacity;
    float *inputBuffer = nullptr;
    float *outputBuffer = nullptr;
    std::optional<float> outputFill;
};

} // namespace orvane::tool
