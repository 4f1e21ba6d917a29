// Input a validator feeds: noise at levels from full scale down to -80 dB,
// and stretches of digital silence (both signs of zero). Every sample is an
// exact zero or of normal magnitude.
#pragma once

#include <cstdint>
#include <random>

namespace orvane::robustness {

class SweepInput {
public:
    explicit SweepInput(uint32_t seed) : random(seed) {}

    // Starts a new stretch of input every so often, so that silence begins and
    // ends inside blocks as well as at their edges.
    float next() {
        if (remaining == 0) startStretch();
        --remaining;
        if (level == 0.0f) return negativeZero ? -0.0f : 0.0f;
        const float sample = level * std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
        return sample != 0.0f ? sample : level; // zero only where silence is meant
    }

private:
    void startStretch() {
        static constexpr float levels[] = {1.0f, 0.25f, 1e-2f, 1e-4f, 0.0f, 0.0f};
        level = levels[std::uniform_int_distribution<int>(0, 5)(random)];
        negativeZero = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        remaining = std::uniform_int_distribution<int>(1, 6000)(random);
    }

    std::mt19937 random;
    float level = 0.0f;
    bool negativeZero = false;
    int remaining = 0;
};

} // namespace orvane::robustness
