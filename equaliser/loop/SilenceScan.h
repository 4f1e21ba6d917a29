// Finds where the input turns from zero to signal and back.
#pragma once

#include <cstddef>

// The number of samples from `i` (before `end`) that are exactly zero.
std::ptrdiff_t zeroRunLength(const float *input, std::ptrdiff_t i, std::ptrdiff_t end) noexcept;

// The number of samples from `i` (before `end`) that are not zero.
std::ptrdiff_t signalRunLength(const float *input, std::ptrdiff_t i, std::ptrdiff_t end) noexcept;
