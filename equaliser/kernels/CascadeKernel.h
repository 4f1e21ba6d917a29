// The five bands in series over a stretch of samples, written once and
// compiled for each arithmetic the library carries. The histories go into
// locals for the stretch and back into the bands at its end; nothing is tested
// per sample but what the stretch is for.
#pragma once

#include "BandFilter.h"
#include "PollSchedule.h"

#include <cstddef>

struct CascadeKernel {
    using Stretch = std::ptrdiff_t (*)(BandFilter *const bands[], PollSchedule &polls, const float *input,
                                       float *output, std::ptrdiff_t count) noexcept;
    // Filters `count` samples from `input` into `output`, polling as due.
    Stretch filter;
    // Filters zero input samples the same way until the bands come to rest;
    // answers how many it filtered, at least one. The sample at which they
    // are at rest is not filtered.
    Stretch filterUntilRest;
};

// A rounded multiply and a rounded add per term: any SSE2 processor.
extern const CascadeKernel separateCascade;

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ORVANE_HAS_FUSED_CASCADE 1
// Fused multiply-adds: only on processors with AVX2 and FMA.
extern const CascadeKernel fusedCascade;
#else
#define ORVANE_HAS_FUSED_CASCADE 0
#endif

bool processorRunsFusedCascade() noexcept;
