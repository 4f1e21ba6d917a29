// The fuzzer's choice of cascade for its second module library: the fused
// multiply-add, whatever the processor.
#include "ArithmeticChoice.h"

#include <cstdio>
#include <cstdlib>

#if !ORVANE_HAS_FUSED_CASCADE
#error "this target carries no fused cascade"
#endif

namespace {

// Without AVX2 and FMA the first process call would die of an illegal
// instruction, which reads like a finding. Say why at load, before the fuzzer
// starts. QEMU 7.2's user mode, which runs AVX2 and FMA, cannot stand in: it
// runs out of memory mapping AddressSanitizer's shadow.
__attribute__((constructor)) void requireFusedProcessor() {
    if (processorRunsFusedCascade()) return;
    std::fputs("orvane fuzz: this processor lacks AVX2 or FMA, so the fused-arithmetic fuzzer cannot run here "
               "(and QEMU 7.2's qemu-x86_64 cannot run AddressSanitizer binaries)\n",
               stderr);
    std::_Exit(2);
}

} // namespace

const CascadeKernel &chosenCascade() noexcept { return fusedCascade; }
