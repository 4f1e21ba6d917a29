#include "BandControls.h"

namespace {

// Control streams carry a tenth of the design value.
constexpr double controlScale = 10.0;

// The last-seen values a band starts with: outside every control's ordinary
// range, so the first poll designs the band.
constexpr LastSeen startingLastSeen = {-10.0f, -1000.0f, -5.0f, Peak};

} // namespace

void BandControls::start(double designRadiansPerHertz) noexcept {
    radiansPerHertz = designRadiansPerHertz;
    for (int32_t k = 0; k < bandCount; ++k) {
        lastFreq[k] = startingLastSeen.frequency;
        lastGain[k] = startingLastSeen.gain;
        lastBw[k] = startingLastSeen.bandwidth;
        lastType[k] = startingLastSeen.type;
    }
}

BandChanges BandControls::redesign(BandFilter *const bands[], std::ptrdiff_t position) noexcept {
    BandChanges changes = {0, 0};
    BandFilter *movedBands[bandCount];
    DesignRequest requests[bandCount];
    int32_t count = 0;
    for (int32_t k = 0; k < bandCount; ++k) {
        const BandPins &controls = pins[k];
        if (!controls.polled() || !moved(k, position)) continue;
        const float frequency = controls.freqBuffer[position];
        const float gain = controls.gainBuffer[position];
        const float bandwidth = controls.bwBuffer[position];
        const int16_t type = controls.type;
        lastFreq[k] = frequency;
        lastGain[k] = gain;
        lastBw[k] = bandwidth;
        lastType[k] = type;
        const uint32_t bit = 1u << k;
        if (type != bands[k]->currentType) changes.restarted |= bit; // a new type restarts the band
        changes.redesigned |= bit;
        movedBands[count] = bands[k];
        requests[count++] = {type, static_cast<float>(controlScale * frequency),
                             static_cast<float>(controlScale * bandwidth), static_cast<float>(controlScale * gain)};
    }
    // All at once: their designs are independent of each other.
    BandFilter::designTogether(movedBands, requests, count, radiansPerHertz);
    return changes;
}
