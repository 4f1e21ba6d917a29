// Values that sit on the edges a host can push the module to, picked or
// built from the fuzz input.
#pragma once

#include "EqualiserLayout.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace orvane::fuzz {

inline float floatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Samples for the audio and control streams, in control units where they
// mean something to a band (a tenth of the design value).
inline float interestingSample(FuzzedDataProvider &input) {
    using limits = std::numeric_limits<float>;
    static const float values[] = {
        0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.25f, 1e-3f, -1e-5f,
        1.0f, 2000.0f, 4000.0f, 0.5f, 100.0f, 2399.0f,         // frequency: 10 Hz, 20 kHz, beyond, ...
        2.0f, -2.0f, 3.0f, -3.0f,                               // gain and bandwidth bounds, and beyond
        1e-4f, 1e-5f, 0.3f,                                     // bandwidth: 0.001 octaves, below, 3 octaves
        -10.0f, -1000.0f, -5.0f, -0.5f,                         // the module's and the band's starting values
        1e-12f, -1e-12f, 9.9e-13f, 1.1e-12f,                    // around the bound below which the filter rests
        limits::min(), -limits::min(), limits::denorm_min(), -limits::denorm_min(),
        limits::max(), -limits::max(), 3.5e37f, 1e30f,          // 10 times 3.5e37 is beyond float
        limits::infinity(), -limits::infinity(), limits::quiet_NaN(), -limits::quiet_NaN(),
        floatFromBits(0x7F800001u),                             // a signalling NaN
    };
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return floatFromBits(input.ConsumeIntegral<uint32_t>());
    case 1: return input.ConsumeFloatingPointInRange<float>(-1.0f, 1.0f);
    default: return input.PickValueInArray(values);
    }
}

inline float interestingSampleRate(FuzzedDataProvider &input) {
    using limits = std::numeric_limits<float>;
    static const float values[] = {
        44100.0f, 48000.0f, 96000.0f, 768000.0f, 1000.0f, 8000.0f, 40000.0f, 1.0f, 0.5f, 1e-30f,
        0.0f, -0.0f, -44100.0f, limits::max(), limits::min(), limits::denorm_min(), 2.0f * limits::denorm_min(),
        limits::infinity(), -limits::infinity(), limits::quiet_NaN(),
    };
    if (input.ConsumeIntegralInRange<int>(0, 3) == 0) return floatFromBits(input.ConsumeIntegral<uint32_t>());
    return input.PickValueInArray(values);
}

inline int16_t interestingType(FuzzedDataProvider &input) {
    static const int16_t values[] = {-6, -1, host::HiShelf + 1, host::Peak, INT16_MAX, INT16_MIN};
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return input.ConsumeIntegral<int16_t>();
    case 1: return input.PickValueInArray(values);
    default: return input.ConsumeIntegralInRange<int16_t>(host::LoPass, host::HiShelf);
    }
}

inline int32_t interestingInt(FuzzedDataProvider &input, int32_t low, int32_t high) {
    static const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
    switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return input.ConsumeIntegral<int32_t>();
    case 1: return input.PickValueInArray(values);
    default: return input.ConsumeIntegralInRange<int32_t>(low, high);
    }
}

} // namespace orvane::fuzz
