// When the controls are polled: every pollInterval processed samples, counted
// across calls. A sample passed through at rest moves the control read
// position on but does not count. A kernel is handed the schedule of its call
// and asks it at each poll for the bands' new designs.
#pragma once

#include "BandControls.h"
#include "BandFilter.h"
#include "BandHistories.h"

#include <cstddef>
#include <cstdint>

constexpr int32_t pollInterval = bandBound::samplesPerPoll; // processed samples between control polls
static_assert(pollInterval <= 32, "fadedBound keeps a faded band out of the subnormal range for 32 steps, "
                                  "from one poll's check to the next");

class PollSchedule {
public:
    PollSchedule(BandControls &polled, BandFilter *const filters[], std::ptrdiff_t firstPosition,
                 int32_t processedSincePoll) noexcept
        : controls(polled), bands(filters), position(firstPosition), counter(processedSincePoll) {}

    bool due() const noexcept { return counter >= pollInterval; }
    // While not due.
    std::ptrdiff_t samplesToNextPoll() const noexcept { return pollInterval - counter; }

    // Polls the controls at the read position, before the sample that is due
    // filters, so that a new design filters it; then restarts any band whose
    // history rang beyond its bound, or, at a silent input sample, faded far
    // below the rest bound. True when the poll changed a band's history: a
    // new type or a restart clears it. Every band's input peak changes: the
    // poll decays it.
    bool poll(bool silentInput) noexcept;
    // The designs of the same poll alone, for a caller that checks each
    // band's health itself, at that band's own sample.
    BandChanges redesign() noexcept;
    // The same, without a call where no control moved.
    BandChanges redesignIfMoved() noexcept {
        if (controls.movedAt(position)) return redesign();
        passPoll();
        return {0, 0};
    }

    // Asks for the control samples of the second poll a call of `samples`
    // may reach: with many instances their lines are out of cache, and the
    // poll would otherwise wait for them mid-call. Only a hint; later polls
    // of a long call are far enough ahead to be asked for in vain.
    void prefetchSecondPoll(int32_t samples) const noexcept {
        const std::ptrdiff_t secondPoll = (counter >= pollInterval ? 0 : pollInterval - counter) + pollInterval;
        if (secondPoll < samples) prefetchControlsAt(position + pollInterval);
    }

    void processed(std::ptrdiff_t samples) noexcept { counter += static_cast<int32_t>(samples); }
    void skipped(std::ptrdiff_t samples) noexcept { position += samples; }

    int32_t samplesSinceLastPoll() const noexcept { return counter; }

private:
    void prefetchControlsAt(std::ptrdiff_t read) const noexcept;

    // Past the poll just made: the next one is a poll interval on.
    void passPoll() noexcept {
        position += pollInterval;
        counter = 0;
    }

    BandControls &controls;
    BandFilter *const *bands;
    // All 15 control read positions move together, so one index serves them.
    std::ptrdiff_t position;
    int32_t counter;
};
