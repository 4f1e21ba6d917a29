// The cascade kernel the module filters with: the fastest the processor runs,
// chosen once, at first use.
#pragma once

#include "CascadeKernel.h"

const CascadeKernel &chosenCascade() noexcept;
