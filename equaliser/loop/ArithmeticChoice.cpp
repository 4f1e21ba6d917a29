#include "ArithmeticChoice.h"

namespace {

const CascadeKernel &fastestCascade() noexcept {
#if ORVANE_HAS_FUSED_CASCADE
    if (processorRunsFusedCascade()) return fusedCascade;
#endif
    return separateCascade;
}

} // namespace

// Chosen at the first process call rather than while the library loads, so
// that loading runs no code of ours; once, and safely from any thread.
const CascadeKernel &chosenCascade() noexcept {
    static const CascadeKernel &chosen = fastestCascade();
    return chosen;
}
