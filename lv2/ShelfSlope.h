// The shelves' slope port as the module's shelf parameter. The module's shelf
// term is β = √A / p for its parameter p; with the usual shelf slope S
// (1 the steepest shelf whose response rises monotonically) that term is
// √A · sqrt((A + 1/A)(1/S − 1) + 2), so p follows exactly from S and the gain.
#pragma once

#include <cmath>

namespace orvane::lv2 {

// 1/√2 at S = 1, whatever the gain.
inline double shelfParameter(double gainDb, double slope) noexcept {
    const double amplitude = std::pow(10.0, gainDb / 40.0);
    return 1.0 / std::sqrt((amplitude + 1.0 / amplitude) * (1.0 / slope - 1.0) + 2.0);
}

} // namespace orvane::lv2
