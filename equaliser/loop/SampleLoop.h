// The equaliser's process call, given the streams, the bands, their poll
// schedule and the cascade kernel to filter with.
#pragma once

#include "BandFilter.h"
#include "CascadeKernel.h"
#include "PollSchedule.h"

#include <cstdint>

// Filters [startOffset, startOffset + sampleCount) of `input` into `output`,
// for a sampleCount above zero. Never allocates, locks or calls the host.
void runSampleLoop(const float *input, float *output, int32_t startOffset, int32_t sampleCount,
                   BandFilter *const bands[], PollSchedule &polls, const CascadeKernel &kernel) noexcept;
