// Comparison of the library's output with the reference's.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace orvane::conformance {

// The reference and the library may order their double-precision sums
// differently; that shows only as the float output rounding the other way, far
// below this. A genuine fault (wrong coefficients, a design at the wrong
// sample, a sample skipped or not) is orders of magnitude larger.
constexpr double sampleTolerance = 2e-6;

// Every sample in [from, to): |actual − expected| ≤ sampleTolerance · max(|expected|, scaleFloor).
// A small scaleFloor makes the test relative, for signals far below 1.
::testing::AssertionResult samplesMatch(const float *actual, const std::vector<float> &expected, size_t from,
                                        size_t to, double scaleFloor = 1.0);

// Bit for bit, so that a sign of zero counts.
::testing::AssertionResult samplesIdentical(const float *actual, const std::vector<float> &expected, size_t from,
                                            size_t to);

} // namespace orvane::conformance
