/*
 * Times BandFilter's design step alone, with no samples filtered, for four kinds of parameter
 * change. Each case is a lambda that runs a long batch of designs and answers their number, so the
 * interleaved timer's figure per sample is here a figure per design. The filters and the frequency
 * sweep are shared by reference with the lambdas and carry on from round to round.
 */
#include "DesignCost.h"

#include "BenchSettings.h"
#include "InterleavedRounds.h"

#include "BandFilter.h"

namespace orvane::bench {

DesignCost measureDesignCost(int32_t rounds) {
    constexpr int32_t designs = 4096;
    // Two pi over the sample rate turns hertz into radians per sample: 1000 Hz becomes about
    // 0.1425.
    const double radiansPerHertz = 6.283185307179586 / static_cast<double>(sampleRate);
    BandFilter peak, peakAll, notchBand, five[5];
    BandFilter *const fiveBands[] = {&five[0], &five[1], &five[2], &five[3], &five[4]};
    float frequency = 1000.0f;
    // Each call moves the frequency, by 0.37 Hz upwards or back to 1000 once it has passed 4000,
    // so consecutive designs never get the same one.
    auto nextFrequency = [&frequency] { return frequency = frequency > 4000.0f ? 1000.0f : frequency + 0.37f; };
    const std::vector<TimedCase> cases = {
        {"peak-frequency", {}, [&] {
             for (int32_t i = 0; i < designs; ++i) {
                 peak.design(host::Peak, nextFrequency(), 1.0f, 3.0f, radiansPerHertz);
             }
             return static_cast<int64_t>(designs);
         }},
        {"peak-all", {}, [&] {
             for (int32_t i = 0; i < designs; ++i) {
                 const float f = nextFrequency();
                 // The other two parameters follow the frequency, so all three move on each
                 // design: at 2000 Hz they are 1.2 and 3.2.
                 peakAll.design(host::Peak, f, 1.0f + f * 1e-4f, 3.0f + f * 1e-4f, radiansPerHertz);
             }
             return static_cast<int64_t>(designs);
         }},
        {"types-0-5", {}, [&] {
             for (int32_t i = 0; i < designs; ++i) {
                 const float f = nextFrequency();
                 notchBand.design(host::Notch, f, 1.0f + f * 1e-4f, 0.0f, radiansPerHertz);
             }
             return static_cast<int64_t>(designs);
         }},
        {"five-peaks-all", {}, [&] {
             for (int32_t i = 0; i < designs; i += 5) {
                 DesignRequest requests[5];
                 for (DesignRequest &request : requests) {
                     const float f = nextFrequency();
                     request = {host::Peak, f, 1.0f + f * 1e-4f, 3.0f + f * 1e-4f};
                 }
                 BandFilter::designTogether(fiveBands, requests, 5, radiansPerHertz);
             }
             return static_cast<int64_t>(designs);
         }},
    };
    const std::vector<CaseTimings> timings = runInterleaved(cases, rounds, 1);
    // The indices follow the order of the cases above, so reordering the cases means reordering
    // these. At least one round is needed, since median throws on an empty list.
    return DesignCost{median(timings[0].nanosecondsPerSample), median(timings[1].nanosecondsPerSample),
                      median(timings[2].nanosecondsPerSample), median(timings[3].nanosecondsPerSample)};
}

} // namespace orvane::bench
