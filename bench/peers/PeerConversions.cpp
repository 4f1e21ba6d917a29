/*
 * Computes the peers' parameters from one band; digitalQ, fil4Bandwidth and lspQuality all derive
 * from orvaneAlpha, so a change to that formula moves all three.
 */
#include "PeerConversions.h"

#include <cmath>

namespace orvane::bench {

namespace {

constexpr double twoPi = 6.283185307179586;

double angle(const PeakingBand &band, double sampleRate) { return twoPi * band.frequencyHz / sampleRate; }

} // namespace

double orvaneAlpha(const PeakingBand &band, double sampleRate) {
    const double w0 = angle(band, sampleRate);
    // The frequency must be above 0: at 0, w0 / sin(w0) is 0/0 and the result is NaN.
    return std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * band.bandwidthOctaves * w0 / std::sin(w0));
}

double digitalQ(const PeakingBand &band, double sampleRate) {
    return std::sin(angle(band, sampleRate)) / (2.0 * orvaneAlpha(band, sampleRate));
}

double fil4Bandwidth(const PeakingBand &band, double sampleRate) {
    return orvaneAlpha(band, sampleRate) / (7.0 * band.frequencyHz / sampleRate);
}

double lspQuality(const PeakingBand &band, double sampleRate) {
    // (1 + g²) / g equals g + 1/g, so a boost and an equal cut give the same quality.
    const double g = linearGain(band.gainDb);
    return digitalQ(band, sampleRate) * std::sqrt((1.0 + g * g) / g) - 0.5;
}

double linearGain(double gainDb) { return std::pow(10.0, gainDb / 20.0); }

} // namespace orvane::bench
