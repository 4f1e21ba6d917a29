/*
 * Runs one stretch of noise block by block through a library equaliser and the in-binary cascade,
 * both at the same steady setting, and reduces the two outputs to a relative error and a verdict.
 */
#include "ReferenceAgreement.h"

#include "HostedEqualiser.h"
#include "ReferenceCascade.h"
#include "Signals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane::bench {

ReferenceAgreement compareWithReference(const host::ModuleLibrary &library, int32_t blocks) {
    HostedEqualiser equaliser(library, steadyBlockSize);
    equaliser.setAll(steadySetting);
    ReferenceCascade reference(steadySetting);
    const std::vector<float> noise = whiteNoise(blocks * steadyBlockSize, 0.5f, 3);
    std::vector<float> expected(static_cast<size_t>(steadyBlockSize));

    ReferenceAgreement agreement;
    double peak = 0.0, largest = 0.0;
    bool allFinite = true;
    for (int32_t b = 0; b < blocks; ++b) {
        const float *input = noise.data() + static_cast<size_t>(b) * steadyBlockSize;
        equaliser.process(input, steadyBlockSize);
        reference.process(input, expected.data(), steadyBlockSize);
        for (int32_t i = 0; i < steadyBlockSize; ++i) {
            const double want = expected[static_cast<size_t>(i)];
            peak = std::max(peak, std::fabs(want));
            const double difference = std::fabs(static_cast<double>(equaliser.output()[i]) - want);
            // A NaN would slip past std::max, whose comparison with it is false, so non-finite
            // differences go to a flag of their own.
            if (!std::isfinite(difference)) allFinite = false;
            else largest = std::max(largest, difference);
            ++agreement.samples;
        }
    }
    // With a peak of 0.5, a difference of 2e-6 becomes 4e-6, within 1e-5. A zero peak fails
    // whatever the difference.
    agreement.largestDifference = peak > 0.0 ? largest / peak : largest;
    agreement.withinTolerance = allFinite && peak > 0.0 && agreement.largestDifference <= referenceTolerance;
    return agreement;
}

} // namespace orvane::bench
