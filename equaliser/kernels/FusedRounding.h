// One band's output with fused multiply-adds, in the order every fused kernel
// sums it. Only ever inlined into code compiled for FMA, where the builtin is
// one instruction.
#pragma once

#include "AlwaysInline.h"

struct FusedRounding {
    static ORVANE_ALWAYS_INLINE double output(double b0, double b1, double b2, double a1, double a2, double x,
                                              double x1, double x2, double y1, double y2) noexcept {
        double sum = b2 * x2;
        sum = __builtin_fma(-a2, y2, sum);
        sum = __builtin_fma(b1, x1, sum);
        sum = __builtin_fma(-a1, y1, sum);
        return __builtin_fma(b0, x, sum); // the input last, as in the separate sum
    }
};
