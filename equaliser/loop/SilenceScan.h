// Finds where the input turns from zero to signal and back. Inline: a short
// call's whole scan is a sample or a few, and would cost less than the call.
#pragma once

#include <cstddef>

#include <emmintrin.h>

// The number of samples from `i` (before `end`) that are exactly zero.
inline std::ptrdiff_t zeroRunLength(const float *input, std::ptrdiff_t i, std::ptrdiff_t end) noexcept {
    const std::ptrdiff_t start = i;
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= end; i += 4) {
        if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(input + i), zero)) != 0xf) break;
    }
    while (i < end && input[i] == 0.0f) ++i;
    return i - start;
}

// The number of samples from `i` (before `end`) that are not zero.
inline std::ptrdiff_t signalRunLength(const float *input, std::ptrdiff_t i, std::ptrdiff_t end) noexcept {
    const std::ptrdiff_t start = i;
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= end; i += 4) {
        if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(input + i), zero)) != 0) break;
    }
    while (i < end && input[i] != 0.0f) ++i;
    return i - start;
}
