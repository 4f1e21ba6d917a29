/*
 * Gathers what is wrong in a signal over successive blocks and puts it into words at the end.
 * observe keeps the count and first place of non-finite samples and the largest finite magnitude;
 * countClipped and inputTruncated add what the caller found itself; messages reads this state
 * without changing it. Nothing resets the state, so one object serves one signal.
 */
#include "SignalWarnings.h"

#include <cmath>
#include <cstdio>

namespace orvane::tool {

namespace {

// A magnitude of 1.0 gives +0.00 dBFS and 2.0 gives +6.02 dBFS.
std::string decibels(double magnitude) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f dBFS", 20.0 * std::log10(magnitude));
    return text;
}

std::string position(int64_t frame, int sampleRate) {
    char text[64];
    std::snprintf(text, sizeof text, "frame %lld (%.3f s)", static_cast<long long>(frame),
                  static_cast<double>(frame) / sampleRate);
    return text;
}

} // namespace

void SignalWarnings::observe(const float *interleaved, int64_t frames, int channels, int64_t frame) {
    // The index runs over samples, not frames: with two channels, index 5 is frame 2 of the block
    // and channel 1, which messages shows as channel 2.
    for (int64_t index = 0; index < frames * channels; ++index) {
        const float sample = interleaved[index];
        if (!std::isfinite(sample)) {
            if (nonFinite++ == 0) {
                firstNonFiniteFrame = frame + index / channels;
                firstNonFiniteChannel = static_cast<int>(index % channels);
            }
            continue;
        }
        const double magnitude = std::fabs(static_cast<double>(sample));
        // Strictly greater, so the earliest of equal peaks keeps its frame. An infinity let
        // through to here would hide every later peak.
        if (magnitude > peak) {
            peak = magnitude;
            peakFrame = frame + index / channels;
        }
    }
}

std::vector<std::string> SignalWarnings::messages(bool integerOutput, int sampleRate) const {
    std::vector<std::string> lines;
    if (!truncation.empty())
        lines.push_back("input " + truncation);
    if (nonFinite > 0)
        lines.push_back(std::to_string(nonFinite) + " output sample" + (nonFinite == 1 ? " is" : "s are") +
                        " not finite (NaN or infinite), the first at " +
                        position(firstNonFiniteFrame, sampleRate) + " in channel " +
                        std::to_string(firstNonFiniteChannel + 1) +
                        (integerOutput ? "; written as 0" : ""));
    if (integerOutput && clipped > 0)
        lines.push_back(std::to_string(clipped) + " output sample" + (clipped == 1 ? " was" : "s were") +
                        " clipped at full scale; the peak was " + decibels(peak) + " at " +
                        position(peakFrame, sampleRate) + " (lower --gain, or write --bits float)");
    if (!integerOutput && peak > 1.0)
        lines.push_back("the output peaks at " + decibels(peak) + " at " + position(peakFrame, sampleRate) +
                        ", above full scale: kept in float, but it will clip wherever it is reduced to integers");
    return lines;
}

} // namespace orvane::tool
