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

// Filters `count` samples of silence, 4 to a poll interval, from `input`
// into `output` (not the input), no poll falling among them. True where it
// finds a band none of whose outputs is within the rest bound: then the bands
// cannot come to rest (BandHistories.h) at any of the samples after the
// first, nor at the sample after the last. Otherwise the caller filters them
// again from where they began, as the bands might have.
bool filterSilenceLanes(BandFilter *const bands[], const float *input, float *output, std::ptrdiff_t count) noexcept;
#endif
