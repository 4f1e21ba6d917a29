/*
 * Compares two runs of samples and reports the result as a test assertion. One loop serves both
 * kinds of comparison; each supplies its own rule for when a pair differs. A failure gives the
 * number of differing samples and the first of them, which helps to tell a single stray sample
 * from a fault that starts at some point and stays.
 */
#include "SampleMatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane::conformance {

namespace {

// The range is not checked against either buffer, so `to` must not exceed the length of both. An
// empty range succeeds.
template <class Mismatch>
::testing::AssertionResult compare(const float *actual, const std::vector<float> &expected, size_t from, size_t to,
                                   Mismatch mismatch, const char *how) {
    if (actual == nullptr) return ::testing::AssertionFailure() << "no output buffer";
    size_t count = 0;
    // Only a placeholder: it is read below only after a mismatch has replaced it.
    size_t first = to;
    for (size_t i = from; i < to; ++i) {
        if (mismatch(actual[i], expected[i])) {
            if (count == 0) first = i;
            ++count;
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " of " << (to - from) << " samples in [" << from << ", " << to
                                         << ") not " << how << "; first at " << first << ": "
                                         << ::testing::PrintToString(actual[first]) << " against "
                                         << ::testing::PrintToString(expected[first]);
}

} // namespace

::testing::AssertionResult samplesMatch(const float *actual, const std::vector<float> &expected, size_t from,
                                        size_t to, double scaleFloor) {
    return compare(
        actual, expected, from, to,
        [scaleFloor](float a, float e) {
            // With a floor of 1, an expected 0.5 may be off by 2e-6 and an expected 4 by 8e-6. Two
            // equal infinities still mismatch, because their difference is NaN.
            const double bound = sampleTolerance * std::max(std::fabs(static_cast<double>(e)), scaleFloor);
            // Written so that a NaN on either side is a mismatch.
            return !(std::fabs(static_cast<double>(a) - static_cast<double>(e)) <= bound);
        },
        "within tolerance");
}

::testing::AssertionResult samplesIdentical(const float *actual, const std::vector<float> &expected, size_t from,
                                            size_t to) {
    // Comparing bytes also lets a NaN match a NaN with the same bits, which == would reject.
    return compare(
        actual, expected, from, to, [](float a, float e) { return std::memcmp(&a, &e, sizeof a) != 0; },
        "bit-identical");
}

} // namespace orvane::conformance
