// One control moving to a new value over a fixed number of samples, sample by
// sample: in equal steps, or in equal ratios for the controls heard on a
// logarithmic scale (frequency, bandwidth). A control that reached its value
// costs one comparison a sample it is asked for, and is not asked while the
// whole band rests.
#pragma once

#include <cmath>
#include <cstdint>

namespace orvane::lv2 {

class Glide {
public:
    explicit Glide(bool logarithmic) noexcept : ratio(logarithmic) {}

    // Straight to the value, as on the first run after activation.
    void jumpTo(double value) noexcept {
        current = target = value;
        remaining = 0;
    }

    // A new target starts a glide from wherever the control is now; the same
    // target again changes nothing. Logarithmic values must be positive.
    void glideTo(double value, int32_t samples) noexcept {
        if (value == target) return;
        target = value;
        remaining = samples;
        step = ratio ? std::pow(target / current, 1.0 / samples) : (target - current) / samples;
    }

    bool moving() const noexcept { return remaining > 0; }
    double value() const noexcept { return current; }

    // The value for the next sample; lands exactly on the target.
    double next() noexcept {
        if (remaining > 0) current = --remaining == 0 ? target : ratio ? current * step : current + step;
        return current;
    }

private:
    bool ratio;
    double current = 1.0;
    double target = 1.0;
    double step = 0.0;
    int32_t remaining = 0;
};

} // namespace orvane::lv2
