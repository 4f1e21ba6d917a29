// What the peer benchmark times and measures: anything that filters a mono
// block into an output buffer of its own.
#pragma once

#include <cstdint>

namespace orvane::bench {

class TimedEqualiser {
public:
    virtual ~TimedEqualiser() = default;
    // Filters count samples (at most the block size it was made for) and
    // answers its output, valid until the next call.
    virtual const float *process(const float *input, uint32_t count) = 0;
    // Channels filtered per input sample: a stereo-only peer filters the
    // input on both, and its time is counted per channel.
    virtual int32_t channels() const { return 1; }
};

} // namespace orvane::bench
