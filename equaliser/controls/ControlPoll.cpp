// The control poll: which bands to redesign, and their health afterwards.
#include "Module.h"

namespace {

// Control streams carry a tenth of the design value.
constexpr double controlScale = 10.0;

} // namespace

BandChanges Module::redesign(std::ptrdiff_t position) noexcept {
    BandChanges changes = {0, 0};
    for (int32_t k = 0; k < bandCount; ++k) {
        const BandPins &controls = bandPins[k];
        if (!controls.polled() || !controlsMoved(k, position)) continue;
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
        bands[k]->design(type, static_cast<float>(controlScale * frequency),
                         static_cast<float>(controlScale * bandwidth), static_cast<float>(controlScale * gain),
                         radiansPerHertz);
    }
    return changes;
}

bool Module::poll(std::ptrdiff_t position, bool silentInput) noexcept {
    bool historiesChanged = redesign(position).restarted != 0;
    if (clearBeyondBounds(bands)) {
        // In silence only tails ring: a band beyond its bound ends them all,
        // and the bands before it, near rest, would otherwise pass the
        // restarted ones values too small for a float.
        if (silentInput) clearHistories(bands);
        historiesChanged = true;
    }
    if (silentInput) historiesChanged |= clearFaded(bands);
    return historiesChanged;
}

bool PollSchedule::poll(bool silentInput) noexcept {
    const bool historiesChanged = module.poll(position, silentInput);
    passPoll();
    return historiesChanged;
}

BandChanges PollSchedule::redesign() noexcept {
    const BandChanges changes = module.redesign(position);
    passPoll();
    return changes;
}

void PollSchedule::prefetchSecondPoll(int32_t samples) const noexcept {
    const std::ptrdiff_t secondPoll = (counter >= pollInterval ? 0 : pollInterval - counter) + pollInterval;
    if (secondPoll >= samples) return;
    const std::ptrdiff_t read = position + pollInterval;
    for (const BandPins &pins : module.bandPins) {
        if (!pins.polled()) continue;
        __builtin_prefetch(pins.freqBuffer + read);
        __builtin_prefetch(pins.gainBuffer + read);
        __builtin_prefetch(pins.bwBuffer + read);
    }
}
