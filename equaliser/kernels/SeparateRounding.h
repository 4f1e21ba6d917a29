// One band's output with a rounded multiply and a rounded add per term, in
// the order the band's own step sums it.
#pragma once

#include "AlwaysInline.h"
#include "BandFilter.h"

struct SeparateRounding {
    static ORVANE_ALWAYS_INLINE double output(double b0, double b1, double b2, double a1, double a2, double x,
                                              double x1, double x2, double y1, double y2) noexcept {
        return BandFilter::directFormOutput(b0, b1, b2, a1, a2, x, x1, x2, y1, y2);
    }
};
