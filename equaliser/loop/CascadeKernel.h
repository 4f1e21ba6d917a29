// The process call compiled for each cascade arithmetic the library carries:
// the sample loop with that arithmetic's stretch filters inline, so that a
// short call runs through one function.
#pragma once

#include "FusedTarget.h"

#include <cstdint>

struct LoopState;
class BandControls;

struct CascadeKernel {
    // Filters [startOffset, startOffset + sampleCount) of the state's input
    // into its output, polling `controls` as due. Never allocates, locks or
    // calls the host.
    using Process = void (*)(LoopState &state, BandControls &controls, int32_t startOffset,
                             int32_t sampleCount) noexcept;
    Process process;
};

// A rounded multiply and a rounded add per term: any SSE2 processor.
extern const CascadeKernel separateCascade;

#if ORVANE_HAS_FUSED_CASCADE
// Fused multiply-adds: only on processors with AVX2 and FMA.
extern const CascadeKernel fusedCascade;
#endif

bool processorRunsFusedCascade() noexcept;
