// One equaliser module inside the plug-in, driven the way the module's hosts
// drive it, through its C interface only: makeModule, the record's dispatch,
// process and event entries, pin variables written by address, and every
// control sent as a stream of a tenth of its value. The same code and the same
// calls as `orvane render`, so the same bits come out.
#pragma once

#include "ControlStreams.h"
#include "EqualiserLayout.h"
#include "module_record.h"

#include <cstdint>

namespace orvane::lv2 {

class EmbeddedEqualiser {
public:
    // Makes and initialises the module at this rate, its control pins reading
    // the streams given (which must outlive it); null when that fails
    // (allocation, or a module that is not the 22-pin equaliser). Never throws.
    static EmbeddedEqualiser *create(double sampleRate, ControlStreams &streams) noexcept;
    ~EmbeddedEqualiser();
    EmbeddedEqualiser(const EmbeddedEqualiser &) = delete;
    EmbeddedEqualiser &operator=(const EmbeddedEqualiser &) = delete;

    // Initialises the module again, back to the state of a new instance.
    // Allocates: not for the audio thread.
    void restart() noexcept;

    // Filters count samples, at most ControlStreams::chunkSamples, with the
    // streams' first count samples and their band types; input and output may
    // be the same array. Real-time safe: no allocation, lock or system call.
    // Writes silence if the module could not be initialised.
    void process(const float *input, float *output, int32_t count) noexcept;

private:
    explicit EmbeddedEqualiser(ControlStreams &controls) noexcept : streams(controls) {}
    bool bindPins() noexcept;
    void initialise() noexcept;

    ControlStreams &streams;

    ModuleRecord *record = nullptr;
    ProcessEntry idleEntry = nullptr; // the module's entry before initialise
    bool filtering = false;
    float **inputVariable = nullptr;
    float **outputVariable = nullptr;
    int16_t *typeVariables[host::equaliserBandCount] = {};
};

} // namespace orvane::lv2
