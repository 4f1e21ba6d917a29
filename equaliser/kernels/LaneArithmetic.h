// The rules the lane kernel applies four bands at a time (and to band 4 in a
// low lane), each written from its scalar form and unit-tested against it on
// edge values: the fused sum's early and late terms (FusedRounding).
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

} // namespace laneArithmetic

ORVANE_END_FUSED_CODE

#endif
