#include "FiniteOutputCondition.h"

#include <algorithm>
#include <cmath>

namespace orvane::fuzz {

namespace {

constexpr int32_t pollInterval = 32;

// What a new instance's bands and last-seen values start from.
constexpr float startingLastFreq = -10.0f;
constexpr float startingLastGain = -1000.0f;
constexpr float startingLastBw = -5.0f;
constexpr int32_t startingLastType = host::Peak;
constexpr int32_t startingBandType = -6;

// The polls among `processed` samples when `untilPoll` processed samples pass
// before the next one.
int64_t pollsAmong(int64_t processed, int64_t untilPoll) {
    return processed > untilPoll ? 1 + (processed - 1 - untilPoll) / pollInterval : 0;
}

} // namespace

void FiniteOutputCondition::initialised(bool rateUsable) {
    holds = rateUsable;
    sinceNonFinite = recoverySamples;
    scheduleKnown = true;
    untilPoll = 0;
    surelyAtRest = true;
    for (int32_t k = 0; k < host::equaliserBandCount; ++k) {
        lastType[k] = startingLastType;
        designedType[k] = startingBandType;
        counted[k] = {startingLastFreq, startingLastGain, startingLastBw};
        countedAreLastRead[k] = true;
        redesignsKeepingHistory[k] = 0;
    }
}

std::vector<bool> FiniteOutputCondition::beforeProcess(const ProcessBuffers &buffers, int32_t start, int32_t count) {
    for (int32_t k = 0; k < host::equaliserBandCount; ++k) {
        if (buffers.output == buffers.freq[k] || buffers.output == buffers.gain[k] || buffers.output == buffers.bw[k]) {
            holds = false;
        }
    }
    const int64_t end = static_cast<int64_t>(start) + count;
    std::vector<bool> mustBeFinite(static_cast<size_t>(count));
    for (int64_t i = start; i < end; ++i) {
        const float x = buffers.input[i];
        if (!std::isfinite(x)) {
            sinceNonFinite = 0;
        } else {
            if (std::fabs(x) > maxInputMagnitude) holds = false;
            if (sinceNonFinite < recoverySamples) ++sinceNonFinite;
        }
        mustBeFinite[static_cast<size_t>(i - start)] = sinceNonFinite >= recoverySamples;
    }

    const PollRange polls = followSchedule(buffers.input, start, end);
    for (int32_t k = 0; k < host::equaliserBandCount; ++k) followBand(k, buffers, start, end, polls);
    if (!holds) mustBeFinite.assign(mustBeFinite.size(), false);
    return mustBeFinite;
}

FiniteOutputCondition::PollRange FiniteOutputCondition::followSchedule(const float *input, int64_t start,
                                                                       int64_t end) {
    // Non-zero samples are always processed, zero ones surely skipped only
    // while no signal has come since the initialise.
    PollRange polls{0, 0};
    int64_t i = start;
    const bool knownAtStart = scheduleKnown;
    for (; scheduleKnown && i < end; ++i) {
        const bool zero = input[i] == 0.0f;
        if (zero && surelyAtRest) continue;
        if (zero) {
            scheduleKnown = false;
            break;
        }
        surelyAtRest = false;
        if (untilPoll == 0) {
            ++polls.fewest;
            untilPoll = pollInterval - 1;
        } else {
            --untilPoll;
        }
    }
    polls.most = polls.fewest;
    if (scheduleKnown) return polls;

    int64_t surelyProcessed = 0, maybeProcessed = 0;
    for (; i < end; ++i) ++(input[i] != 0.0f ? surelyProcessed : maybeProcessed);
    polls.fewest += pollsAmong(surelyProcessed, knownAtStart ? untilPoll : pollInterval - 1);
    polls.most += pollsAmong(surelyProcessed + maybeProcessed, knownAtStart ? untilPoll : 0);
    return polls;
}

void FiniteOutputCondition::followBand(int32_t k, const ProcessBuffers &buffers, int64_t start, int64_t end,
                                       PollRange polls) {
    // A band whose control streams are not all bound keeps its last design.
    if (buffers.freq[k] == nullptr || buffers.gain[k] == nullptr || buffers.bw[k] == nullptr) return;
    if (polls.most == 0) return;

    // As the module's change test: a NaN always differs.
    const auto differ = [](const Controls &a, const Controls &b) {
        return a.freq != b.freq || a.gain != b.gain || a.bw != b.bw;
    };
    const auto at = [&](int64_t i) { return Controls{buffers.freq[k][i], buffers.gain[k][i], buffers.bw[k][i]}; };
    // Whatever positions the polls read, they rise through the call, so the
    // designs the controls start cannot outnumber the changes along them.
    const Controls first = at(start);
    Controls last = first;
    int64_t changes = 0;
    bool everyDiffersFromCounted = differ(counted[k], first);
    for (int64_t i = start + 1; i < end; ++i) {
        const Controls next = at(i);
        changes += differ(last, next);
        everyDiffersFromCounted = everyDiffersFromCounted && differ(counted[k], next);
        last = next;
    }

    const int32_t type = buffers.type[k];
    const bool typeMayChange = lastType[k] == unknownType || type != lastType[k];
    const bool typeSurelyChanges = lastType[k] != unknownType && type != lastType[k];
    const bool firstPollDesigns =
        polls.fewest >= 1 && (typeSurelyChanges || (countedAreLastRead[k] && everyDiffersFromCounted));
    const bool firstPollClears = firstPollDesigns && designedType[k] != unknownType && type != designedType[k];
    const bool mayDesign = typeMayChange || changes > 0 || differ(counted[k], first) || !countedAreLastRead[k];

    // Counted up to one past the limit, where it stops mattering. Where a
    // design clears the history at the first poll, only those after it count.
    constexpr int64_t enough = maxRedesignsKeepingHistory + 1;
    if (firstPollClears) {
        redesignsKeepingHistory[k] = std::min({polls.most, changes, enough});
    } else {
        const int64_t firstPoll = std::max<int64_t>(typeMayChange, differ(counted[k], first));
        const int64_t more = std::min(polls.most + 1, firstPoll + changes);
        redesignsKeepingHistory[k] = std::min(redesignsKeepingHistory[k] + more, enough);
    }
    if (redesignsKeepingHistory[k] > maxRedesignsKeepingHistory) holds = false;

    const bool steady = changes == 0;
    countedAreLastRead[k] =
        steady && (polls.fewest >= 1 || (countedAreLastRead[k] && !differ(counted[k], first)));
    counted[k] = last;
    if (polls.fewest >= 1) {
        lastType[k] = type;
    } else if (lastType[k] != type) {
        lastType[k] = unknownType;
    }
    if (firstPollDesigns) {
        designedType[k] = type;
    } else if (designedType[k] != type && mayDesign) {
        designedType[k] = unknownType;
    }
}

} // namespace orvane::fuzz
