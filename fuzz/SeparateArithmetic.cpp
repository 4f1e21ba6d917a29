// The fuzzer's choice of cascade for its first module library: the separate
// multiply and add, which the product takes only on processors without AVX2
// and FMA.
#include "ArithmeticChoice.h"

const CascadeKernel &chosenCascade() noexcept { return separateCascade; }
