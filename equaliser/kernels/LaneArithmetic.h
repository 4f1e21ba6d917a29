// The rules the lane kernel applies four bands at a time (and to band 4 in a
// low lane), each written from its scalar form and unit-tested against it on
// edge values: the fused sum's early and late terms (FusedRounding), a band's
// input peak (cascade::notePeak) and a history within a bound (within).
#pragma once

#include "AlwaysInline.h"
#include "FusedTarget.h"

#include <immintrin.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

ORVANE_BEGIN_FUSED_CODE

namespace laneArithmetic {

// FusedRounding::earlyTerms lane by lane: a negated multiply-add is the
// multiply-add of the negated coefficient, as negation is exact.
ORVANE_ALWAYS_INLINE __m256d earlyTerms(__m256d b1, __m256d b2, __m256d a2, __m256d x1, __m256d x2,
                                        __m256d y2) noexcept {
    __m256d sum = _mm256_mul_pd(b2, x2);
    sum = _mm256_fnmadd_pd(a2, y2, sum);
    return _mm256_fmadd_pd(b1, x1, sum);
}

ORVANE_ALWAYS_INLINE __m128d earlyTerms(__m128d b1, __m128d b2, __m128d a2, __m128d x1, __m128d x2,
                                        __m128d y2) noexcept {
    __m128d sum = _mm_mul_sd(b2, x2);
    sum = _mm_fnmadd_sd(a2, y2, sum);
    return _mm_fmadd_sd(b1, x1, sum);
}

// FusedRounding::lateTerms lane by lane.
ORVANE_ALWAYS_INLINE __m256d lateTerms(__m256d early, __m256d b0, __m256d a1, __m256d x, __m256d y1) noexcept {
    return _mm256_fmadd_pd(b0, x, _mm256_fnmadd_pd(a1, y1, early));
}

ORVANE_ALWAYS_INLINE __m128d lateTerms(__m128d early, __m128d b0, __m128d a1, __m128d x, __m128d y1) noexcept {
    return _mm_fmadd_sd(b0, x, _mm_fnmadd_sd(a1, y1, early));
}

ORVANE_ALWAYS_INLINE __m256d magnitude(__m256d v) noexcept { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }
ORVANE_ALWAYS_INLINE __m128d magnitude(__m128d v) noexcept { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }

// cascade::notePeak lane by lane: maxpd keeps its second operand where the
// first is a NaN, as the scalar comparison does.
ORVANE_ALWAYS_INLINE __m256d notePeaks(__m256d peak, __m256d x) noexcept { return _mm256_max_pd(magnitude(x), peak); }
ORVANE_ALWAYS_INLINE __m128d notePeak(__m128d peak, __m128d x) noexcept { return _mm_max_sd(magnitude(x), peak); }

// within(value, limit) for all four history values of lane `lane` (a NaN is
// not within). First by the sum of the squares, which is below the square of
// the limit only if every value is within it (each rounding keeps the order);
// then, where it is not, value by value.
template <int lane>
ORVANE_ALWAYS_INLINE bool laneWithin(__m256d x1, __m256d x2, __m256d y1, __m256d y2, double limit) noexcept {
    __m256d squares = _mm256_mul_pd(x1, x1);
    squares = _mm256_fmadd_pd(x2, x2, squares);
    squares = _mm256_fmadd_pd(y1, y1, squares);
    squares = _mm256_fmadd_pd(y2, y2, squares);
    const __m256d surely = _mm256_cmp_pd(squares, _mm256_set1_pd(limit * limit), _CMP_LT_OQ);
    if ((_mm256_movemask_pd(surely) >> lane) & 1) return true;
    const __m256d bound = _mm256_set1_pd(limit);
    const __m256d x = _mm256_and_pd(_mm256_cmp_pd(magnitude(x1), bound, _CMP_LE_OQ),
                                    _mm256_cmp_pd(magnitude(x2), bound, _CMP_LE_OQ));
    const __m256d y = _mm256_and_pd(_mm256_cmp_pd(magnitude(y1), bound, _CMP_LE_OQ),
                                    _mm256_cmp_pd(magnitude(y2), bound, _CMP_LE_OQ));
    return (_mm256_movemask_pd(_mm256_and_pd(x, y)) >> lane) & 1;
}

} // namespace laneArithmetic

ORVANE_END_FUSED_CODE

#endif
