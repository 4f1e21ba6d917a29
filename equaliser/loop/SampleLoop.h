// The equaliser's process function, with the cascade kernel it filters with.
#pragma once

#include "CascadeKernel.h"

#include <cstdint>

class Module;

// Filters [startOffset, startOffset + sampleCount) of the module's streams.
// Never allocates, locks or calls the host.
void runSampleLoop(Module &module, int32_t startOffset, int32_t sampleCount, const CascadeKernel &kernel) noexcept;
