/*
 * Judges each block by state carried over from earlier process calls, which lasts until
 * initialised() starts it afresh.
 */
#include "FiniteOutputCondition.h"

#include <algorithm>
#include <cmath>

namespace orvane::fuzz {

void FiniteOutputCondition::initialised(bool rateUsable) {
    holds = rateUsable;
    sinceAbnormal = recoverySamples;
    largestInput = 0.0;
}

std::vector<bool> FiniteOutputCondition::beforeProcess(const ProcessBuffers &buffers, int32_t start, int32_t count) {
    for (int32_t k = 0; k < host::equaliserBandCount; ++k) {
        if (buffers.output == buffers.freq[k] || buffers.output == buffers.gain[k] || buffers.output == buffers.bw[k]) {
            // Stays false for later calls too, even once the output is bound elsewhere, until the
            // next initialise.
            holds = false;
        }
    }
    const int64_t end = static_cast<int64_t>(start) + count;
    std::vector<bool> mustBeFinite(static_cast<size_t>(count));
    for (int64_t i = start; i < end; ++i) {
        const float x = buffers.input[i];
        if (std::isfinite(x)) largestInput = std::max(largestInput, static_cast<double>(std::fabs(x)));
        // Negated so that NaN, which fails every ordered comparison, counts as abnormal along with
        // infinities and loud samples.
        if (!(std::fabs(x) <= normalInputMagnitude)) {
            sinceAbnormal = 0;
        } else if (sinceAbnormal < recoverySamples) {
            ++sinceAbnormal;
        }
        // If the only abnormal input is at position 10, flags 10 to 73 are false; position 74
        // brings the count to 64 and is the first that must be finite.
        mustBeFinite[static_cast<size_t>(i - start)] = holds && sinceAbnormal >= recoverySamples;
    }
    return mustBeFinite;
}

double FiniteOutputCondition::outputBound() const {
    // A floor for silence: the rest bound's tails and the denormal offsets.
    return std::max(outputBoundPerInput * largestInput, 1e-6);
}

} // namespace orvane::fuzz
