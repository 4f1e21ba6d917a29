// The bypass switch as a crossfade between the filtered and the dry signal
// over a few milliseconds. Linear and equal-gain, as the two are correlated:
// their sum never rises above the louder of them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane::lv2 {

class BypassFade {
public:
    static constexpr double fadeSeconds = 0.005;

    enum class Mode { dry, filtered, mixed };

    explicit BypassFade(double sampleRate) noexcept
        : fadeSamples(std::max(1, static_cast<int32_t>(std::lround(std::min(fadeSeconds * sampleRate, 1e7))))) {}

    // The next set takes the port's state at once, as on the first run.
    void restart() noexcept { jumpNext = true; }

    // The lv2:enabled port: on from 0.5 up; NaN keeps the state.
    void set(float enabledPort) noexcept {
        if (std::isnan(enabledPort)) {
            jumpNext = false;
            return;
        }
        target = enabledPort >= 0.5f ? fadeSamples : 0;
        if (jumpNext) position = target;
        jumpNext = false;
    }

    // What the next count samples are; when mixed, the filtered signal's
    // weight for each of them in weights.
    Mode advance(int32_t count, float *weights) noexcept {
        if (position == target) return target == 0 ? Mode::dry : Mode::filtered;
        const int32_t direction = target > position ? 1 : -1;
        for (int32_t i = 0; i < count; ++i) {
            if (position != target) position += direction;
            weights[i] = static_cast<float>(position) / static_cast<float>(fadeSamples);
        }
        return Mode::mixed;
    }

private:
    int32_t fadeSamples;
    int32_t position = 0; // 0 dry, fadeSamples filtered
    int32_t target = 0;
    bool jumpNext = true;
};

} // namespace orvane::lv2
