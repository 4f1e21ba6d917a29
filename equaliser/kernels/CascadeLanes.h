// The fused cascade's stretch filter with the bands in vector lanes: the same
// bits as the scalar fused kernel, for processors with AVX2 and FMA.
#pragma once

#include "BandFilter.h"
#include "FusedTarget.h"
#include "PollSchedule.h"

#include <cstddef>

#if ORVANE_HAS_FUSED_CASCADE
// Filters `count` samples from `input` into `output` (which may be the input),
// polling as due; answers `count`.
std::ptrdiff_t filterLanes(BandFilter *const bands[], PollSchedule &polls, const float *input, float *output,
                           std::ptrdiff_t count) noexcept;
#endif
