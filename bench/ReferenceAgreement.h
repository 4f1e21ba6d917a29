// Whether the library and the in-binary reference compute the same filter:
// the same noise through both, outputs compared sample by sample.
#pragma once

#include "ModuleLibrary.h"

#include <cstdint>

namespace orvane::bench {

// Of the reference's peak: far above rounding, far below any design error.
constexpr double referenceTolerance = 1e-5;

struct ReferenceAgreement {
    int64_t samples = 0;
    double largestDifference = 0.0; // of |library - reference|, over the reference's peak
    bool withinTolerance = false;
};

ReferenceAgreement compareWithReference(const host::ModuleLibrary &library, int32_t blocks);

} // namespace orvane::bench
