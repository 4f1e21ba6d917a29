// The equaliser's process function.
#include "Module.h"

#include <cstddef>

namespace {

// An output slot within this of zero counts as silence already written.
constexpr double silenceBound = 1e-18;
// Control streams carry a tenth of the design value.
constexpr double controlScale = 10.0;

} // namespace

void Module::pollControls(std::ptrdiff_t position) noexcept {
    for (int32_t k = 0; k < bandCount; ++k) {
        const BandPins &controls = bandPins[k];
        // A control the host left unbound cannot be read; the band keeps its design.
        if (controls.freqBuffer == nullptr || controls.gainBuffer == nullptr || controls.bwBuffer == nullptr) continue;
        const float f = controls.freqBuffer[position];
        const float g = controls.gainBuffer[position];
        const float w = controls.bwBuffer[position];
        const int16_t t = controls.type;
        // Written as "differs" so that a NaN always counts as a change.
        if (f != lastFreq[k] || g != lastGain[k] || w != lastBw[k] || t != lastType[k]) {
            lastFreq[k] = f;
            lastGain[k] = g;
            lastBw[k] = w;
            lastType[k] = t;
            bands[k]->design(t, static_cast<float>(controlScale * f), static_cast<float>(controlScale * w),
                             static_cast<float>(controlScale * g));
        }
    }
}

void Module::processBlock(int32_t startOffset, int32_t sampleCount) {
    if (sampleCount <= 0) return;
    const float *const input = inputBuffer;
    float *const output = outputBuffer;
    if (input == nullptr || output == nullptr) return; // nothing to read from or write to

    BandFilter &band1 = *bands[0];
    BandFilter &band2 = *bands[1];
    BandFilter &band3 = *bands[2];
    BandFilter &band4 = *bands[3];
    BandFilter &band5 = *bands[4];

    const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(startOffset) + sampleCount;
    // All 15 control read positions move together, so one index serves them.
    std::ptrdiff_t controlPosition = startOffset;
    double sample = workSample;
    for (std::ptrdiff_t i = startOffset; i < end; ++i) {
        const float x = input[i];
        if (x == 0.0f) {
            // The slot still holds what an earlier call or the host left there.
            const double previous = output[i];
            if (previous > -silenceBound && previous < silenceBound) {
                output[i] = x; // keeps the sign of a -0.0
                ++controlPosition;
                continue;
            }
            const double nudge = 2.0 * antiDenormalOffset;
            band1.nudgeHistory(nudge);
            band2.nudgeHistory(nudge);
            band3.nudgeHistory(nudge);
            band4.nudgeHistory(nudge);
            band5.nudgeHistory(nudge);
        }
        if (pollCounter == pollInterval) {
            pollControls(controlPosition);
            pollCounter = 0;
            controlPosition += pollInterval;
        }
        ++pollCounter;
        sample = x;
        sample = band1.step(sample);
        sample = band2.step(sample);
        sample = band3.step(sample);
        sample = band4.step(sample);
        sample = band5.step(sample);
        output[i] = static_cast<float>(sample);
    }
    workSample = sample;
}
