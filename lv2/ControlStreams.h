// The control streams the module reads, written from the plug-in's ports:
// each band's type as the module's choice (Off as a type the module passes
// through), and its frequency, gain and bandwidth streams, gliding to a
// port's new value sample by sample. One set serves every channel's module.
#pragma once

#include "EqualiserLayout.h"
#include "Glide.h"

#include <cstdint>

namespace orvane::lv2 {

// One band's ports as the host set them, in port units.
struct BandPorts {
    float type;
    float frequencyHz;
    float gainDb;
    float bandwidthOctaves;
    float slope;
};

class ControlStreams {
public:
    // Samples per module call: longer runs are split, so the streams are
    // allocated once, with the plug-in, for any block a host will use.
    static constexpr int32_t chunkSamples = 256;
    // Long enough that a +12 dB peak thrown across the spectrum does not ring
    // up, short enough to follow automation.
    static constexpr double glideSeconds = 0.03;

    explicit ControlStreams(double sampleRate) noexcept;
    ControlStreams(const ControlStreams &) = delete;
    ControlStreams &operator=(const ControlStreams &) = delete;

    // The next setPorts goes straight to the ports' values, without a glide.
    void restart() noexcept { jumpNext = true; }

    // Values outside a port's range are limited to it; NaN keeps the last value.
    void setPorts(int32_t band, const BandPorts &ports) noexcept;
    // After every band's setPorts for the run.
    void finishSetting() noexcept { jumpNext = false; }

    // Writes the next count (at most chunkSamples) samples of every stream.
    void advance(int32_t count) noexcept;

    // For the module's pins: frequency, gain and bandwidth in pin order.
    float *stream(int32_t band, int32_t index) noexcept { return bands[band].streams[index]; }
    int16_t moduleType(int32_t band) const noexcept { return bands[band].moduleType; }

private:
    struct Band {
        int32_t typePort = 0;
        int16_t moduleType = 0;
        Glide frequency{true};
        Glide gain{false};
        Glide bandwidth{true};
        Glide slope{false};
        bool settled = false; // every stream holds its value over the whole chunk
        float streams[3][chunkSamples];

        bool moving() const noexcept;
        void write(int32_t sample) noexcept;
        bool shelf() const noexcept;
    };

    Band bands[host::equaliserBandCount];
    int32_t glideSamples;
    bool jumpNext = true;
};

} // namespace orvane::lv2
