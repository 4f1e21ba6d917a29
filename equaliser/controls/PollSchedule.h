// When the controls are polled: every 32 processed samples, counted across
// calls. A sample passed through at rest moves the control read position on
// but does not count.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t pollInterval = 32; // processed samples between control polls
static_assert(pollInterval <= 32, "fadedBound keeps a faded band out of the subnormal range for 32 steps, "
                                  "from one poll's check to the next");

class Module;

// What a poll's designs did to the bands, a bit per band.
struct BandChanges {
    uint32_t redesigned; // new coefficients
    uint32_t restarted;  // a new type cleared the history
};

class PollSchedule {
public:
    PollSchedule(Module &polled, std::ptrdiff_t firstPosition, int32_t processedSincePoll) noexcept
        : module(polled), position(firstPosition), counter(processedSincePoll) {}

    bool due() const noexcept { return counter >= pollInterval; }
    // While not due.
    std::ptrdiff_t samplesToNextPoll() const noexcept { return pollInterval - counter; }

    // Polls the controls at the read position, before the sample that is due
    // filters, so that a new design filters it. True when the poll changed a
    // band's history.
    bool poll(bool silentInput) noexcept;
    // The designs of the same poll alone: the caller checks the bands' health.
    BandChanges redesign() noexcept;
    // The same, without a call where no control moved; in Module.h.
    inline BandChanges redesignIfMoved() noexcept;

    // Asks for the control samples of the second poll a call of `samples`
    // may reach: with many instances their lines are out of cache, and the
    // poll would otherwise wait for them mid-call. Only a hint; later polls
    // of a long call are far enough ahead to be asked for in vain.
    void prefetchSecondPoll(int32_t samples) const noexcept;

    void processed(std::ptrdiff_t samples) noexcept { counter += static_cast<int32_t>(samples); }
    void skipped(std::ptrdiff_t samples) noexcept { position += samples; }

    int32_t samplesSinceLastPoll() const noexcept { return counter; }

private:
    // Past the poll just made: the next one is a poll interval on.
    void passPoll() noexcept {
        position += pollInterval;
        counter = 0;
    }

    Module &module;
    // All 15 control read positions move together, so one index serves them.
    std::ptrdiff_t position;
    int32_t counter;
};
