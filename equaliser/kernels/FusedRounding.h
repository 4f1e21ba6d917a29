// One band's output with fused multiply-adds, in the order every fused kernel
// sums it. Only ever inlined into code compiled for FMA, where the builtin is
// one instruction.
//
// The sum is written as two steps, so that a kernel can sum the early terms,
// which wait on neither the band before nor the band's newest output, ahead
// of the late ones: the lanes' vector forms are written from these two and
// tested against them.
#pragma once

#include "AlwaysInline.h"

struct FusedRounding {
    // The terms of the input two back, the output two back and the input one back.
    static ORVANE_ALWAYS_INLINE double earlyTerms(double b1, double b2, double a2, double x1, double x2,
                                                  double y2) noexcept {
        double sum = b2 * x2;
        sum = __builtin_fma(-a2, y2, sum);
        return __builtin_fma(b1, x1, sum);
    }

    // The newest output's term, then the input's: the input last, as in the
    // separate sum.
    static ORVANE_ALWAYS_INLINE double lateTerms(double early, double b0, double a1, double x, double y1) noexcept {
        return __builtin_fma(b0, x, __builtin_fma(-a1, y1, early));
    }

    static ORVANE_ALWAYS_INLINE double output(double b0, double b1, double b2, double a1, double a2, double x,
                                              double x1, double x2, double y1, double y2) noexcept {
        return lateTerms(earlyTerms(b1, b2, a2, x1, x2, y2), b0, a1, x, y1);
    }
};
