#include "PollSchedule.h"

bool PollSchedule::poll(bool silentInput) noexcept {
    bool historiesChanged = controls.redesign(bands, position).restarted != 0;
    if (clearBeyondBounds(bands)) {
        // In silence only tails ring: a band beyond its bound ends them all,
        // and the bands before it, near rest, would otherwise pass the
        // restarted ones values too small for a float.
        if (silentInput) clearHistories(bands);
        historiesChanged = true;
    }
    if (silentInput) historiesChanged |= clearFaded(bands);
    passPoll();
    return historiesChanged;
}

BandChanges PollSchedule::redesign() noexcept {
    const BandChanges changes = controls.redesign(bands, position);
    passPoll();
    return changes;
}

void PollSchedule::prefetchControlsAt(std::ptrdiff_t read) const noexcept {
    for (const BandPins &pins : controls.pins) {
        if (!pins.polled()) continue;
        __builtin_prefetch(pins.freqBuffer + read);
        __builtin_prefetch(pins.gainBuffer + read);
        __builtin_prefetch(pins.bwBuffer + read);
    }
}
