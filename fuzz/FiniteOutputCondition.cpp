#include "FiniteOutputCondition.h"

#include <cmath>

namespace orvane::fuzz {

namespace {

constexpr int32_t pollInterval = 32;
constexpr double silenceBound = 1e-18;

// What a new instance's bands and last-seen values start from.
constexpr float startingLastFreq = -10.0f;
constexpr float startingLastGain = -1000.0f;
constexpr float startingLastBw = -5.0f;
constexpr int16_t startingLastType = 6;
constexpr int32_t startingBandType = -6;

} // namespace

void FiniteOutputCondition::initialised(bool rateUsable) {
    holds = rateUsable;
    pollCounter = pollInterval;
    for (int32_t k = 0; k < equaliserBands; ++k) {
        lastFreq[k] = startingLastFreq;
        lastGain[k] = startingLastGain;
        lastBw[k] = startingLastBw;
        lastType[k] = startingLastType;
        designedType[k] = startingBandType;
        redesignsKeepingHistory[k] = 0;
    }
}

bool FiniteOutputCondition::beforeProcess(const ProcessBuffers &buffers, int32_t start, int32_t count) {
    for (int32_t k = 0; k < equaliserBands; ++k) {
        if (buffers.output == buffers.freq[k] || buffers.output == buffers.gain[k] || buffers.output == buffers.bw[k]) {
            holds = false;
        }
    }
    const int64_t end = static_cast<int64_t>(start) + count;
    int64_t controlPosition = start;
    for (int64_t i = start; i < end; ++i) {
        const float x = buffers.input[i];
        if (x == 0.0f) {
            // In place, the output slot holds this very input sample.
            const double previous = buffers.output[i];
            if (previous > -silenceBound && previous < silenceBound) {
                ++controlPosition;
                continue;
            }
        } else if (!(std::fabs(x) <= maxInputMagnitude)) {
            holds = false;
        }
        if (pollCounter == pollInterval) {
            poll(buffers, controlPosition);
            pollCounter = 0;
            controlPosition += pollInterval;
        }
        ++pollCounter;
    }
    return holds;
}

void FiniteOutputCondition::poll(const ProcessBuffers &buffers, int64_t position) {
    for (int32_t k = 0; k < equaliserBands; ++k) {
        if (buffers.freq[k] == nullptr || buffers.gain[k] == nullptr || buffers.bw[k] == nullptr) continue;
        const float f = buffers.freq[k][position];
        const float g = buffers.gain[k][position];
        const float w = buffers.bw[k][position];
        const int16_t t = buffers.type[k];
        if (f != lastFreq[k] || g != lastGain[k] || w != lastBw[k] || t != lastType[k]) {
            lastFreq[k] = f;
            lastGain[k] = g;
            lastBw[k] = w;
            lastType[k] = t;
            design(k, t, static_cast<float>(10.0 * w));
        }
    }
}

void FiniteOutputCondition::design(int32_t band, int16_t type, float bandwidthOctaves) {
    if (type != designedType[band]) {
        designedType[band] = type;
        redesignsKeepingHistory[band] = 0;
    } else if (++redesignsKeepingHistory[band] > maxRedesignsKeepingHistory) {
        holds = false;
    }
    const bool unlimitedBandwidth = type >= 0 && type <= 5;
    if (unlimitedBandwidth && std::isfinite(bandwidthOctaves) && bandwidthOctaves < minBandwidthOctaves) holds = false;
}

} // namespace orvane::fuzz
