// One equaliser module inside the plug-in, driven the way the module's hosts
// drive it, through its C interface only: makeModule, the record's dispatch,
// process and event entries, pin variables written by address, and every
// control sent as a stream of a tenth of its value. The same code and the same
// calls as `orvane render`, so the same bits come out.
#pragma once

#include "EqualiserLayout.h"
#include "module_record.h"

#include <cstdint>

namespace orvane::lv2 {

// One band's controls as the plug-in's ports hold them, in user units.
struct BandControls {
    float frequencyHz;
    float gainDb;
    float bandwidthOctaves;
    float type; // a choice value of the module's type list
};

class EmbeddedEqualiser {
public:
    // Samples per process call: longer runs are split, so the control streams
    // can be allocated once, here, for any block size a host will ever use.
    // Short, so that the fifteen streams take 15 KB an instance; 1024 ran no
    // faster at blocks of 256, and longer runs cost one call per chunk.
    static constexpr int32_t chunkSamples = 256;

    // Makes and initialises the module at this rate; null when that fails
    // (allocation, or a module that is not the 22-pin equaliser). Never throws.
    static EmbeddedEqualiser *create(double sampleRate) noexcept;
    ~EmbeddedEqualiser();
    EmbeddedEqualiser(const EmbeddedEqualiser &) = delete;
    EmbeddedEqualiser &operator=(const EmbeddedEqualiser &) = delete;

    // Initialises the module again, back to the state of a new instance.
    // Allocates: not for the audio thread.
    void restart() noexcept;

    // Real-time safe: no allocation, lock or system call. A control stream is
    // rewritten only when its value changed since the last call.
    void setBand(int32_t band, const BandControls &controls) noexcept;
    // The controls last set, the module's defaults before that.
    const BandControls &band(int32_t band) const noexcept { return controls[band]; }

    // Filters count samples; input and output may be the same array. Real-time
    // safe. Writes silence if the module could not be initialised.
    void process(const float *input, float *output, uint32_t count) noexcept;

private:
    static constexpr int32_t streamsPerBand = 3;

    EmbeddedEqualiser() noexcept = default;
    bool bindPins() noexcept;
    void initialise() noexcept;
    void fillStream(int32_t band, int32_t stream) noexcept;

    ModuleRecord *record = nullptr;
    ProcessEntry idleEntry = nullptr; // the module's entry before initialise
    bool filtering = false;
    float **inputVariable = nullptr;
    float **outputVariable = nullptr;
    int16_t *typeVariables[host::equaliserBandCount] = {};
    BandControls controls[host::equaliserBandCount] = {};
    float streams[host::equaliserBandCount][streamsPerBand][chunkSamples];
};

} // namespace orvane::lv2
