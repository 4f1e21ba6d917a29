// The cascade kernel's body, written once for every arithmetic. `Rounding`
// says how the five products of one output are summed: each arithmetic gives
// the same value up to the rounding of the intermediate sums.
//
// Everything here is expanded into the kernel's entry functions, so that an
// instantiation compiled for AVX2 and FMA runs those instructions throughout.
#pragma once

#include "AlwaysInline.h"
#include "BandFilter.h"
#include "BandHistories.h"
#include "PollSchedule.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <emmintrin.h>


namespace cascade {

constexpr int32_t bands = bandCount;

// Below this many samples a stretch is filtered a sample at a time.
constexpr std::ptrdiff_t stretchMinimum = 4;

// The five bands' histories in locals. Band k+1's input history is band k's
// output history, so the first band's input history and the five output
// histories carry all twenty values, as long as the bands agree on them. They
// stop agreeing for two samples after a type change clears one band.
struct History {
    double x1, x2;
    double y1[bands], y2[bands];
    double inputPeak[bands];
};

// A band's history pair (x1, x2) or (y1, y2) in one register. Stored and
// loaded a pair at a time: a load that spans two separate stores made just
// before it waits for them to reach the cache.
ORVANE_ALWAYS_INLINE __m128d pairAt(const double &first) noexcept { return _mm_loadu_pd(&first); }
// BandFilter is not standard-layout, for one private flag, but has no virtual
// base: GCC and clang give its offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(BandFilter, x2) == offsetof(BandFilter, x1) + sizeof(double) &&
                  offsetof(BandFilter, y2) == offsetof(BandFilter, y1) + sizeof(double),
              "a band's histories are loaded and stored a pair at a time: x1 beside x2, y1 beside y2");
#pragma GCC diagnostic pop
ORVANE_ALWAYS_INLINE void storePair(double &first, __m128d pair) noexcept { _mm_storeu_pd(&first, pair); }

// Checked at every run, so without a branch per value.
ORVANE_ALWAYS_INLINE bool historiesAgree(BandFilter *const filters[]) noexcept {
    __m128i difference = _mm_setzero_si128();
    for (int32_t k = 1; k < bands; ++k) {
        const __m128d input = pairAt(filters[k]->x1), output = pairAt(filters[k - 1]->y1);
        difference = _mm_or_si128(difference, _mm_xor_si128(_mm_castpd_si128(input), _mm_castpd_si128(output)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(difference, _mm_setzero_si128())) == 0xffff;
}

ORVANE_ALWAYS_INLINE void loadPeaks(History &history, BandFilter *const filters[]) noexcept {
    for (int32_t k = 0; k < bands; ++k) history.inputPeak[k] = filters[k]->inputPeak;
}

ORVANE_ALWAYS_INLINE void load(History &history, BandFilter *const filters[]) noexcept {
    history.x1 = filters[0]->x1;
    history.x2 = filters[0]->x2;
    for (int32_t k = 0; k < bands; ++k) {
        history.y1[k] = filters[k]->y1;
        history.y2[k] = filters[k]->y2;
    }
    loadPeaks(history, filters);
}

ORVANE_ALWAYS_INLINE void store(const History &history, BandFilter *const filters[]) noexcept {
    __m128d input = _mm_set_pd(history.x2, history.x1);
    for (int32_t k = 0; k < bands; ++k) {
        const __m128d output = _mm_set_pd(history.y2[k], history.y1[k]);
        storePair(filters[k]->x1, input);
        storePair(filters[k]->y1, output);
        filters[k]->inputPeak = history.inputPeak[k];
        input = output;
    }
}

// maxsd: a NaN in the second operand is kept, one in the first is not.
ORVANE_ALWAYS_INLINE double larger(double a, double b) noexcept { return a > b ? a : b; }

ORVANE_ALWAYS_INLINE double magnitude(double v) noexcept { return __builtin_fabs(v); }

// A band's input peak after input x: a NaN leaves it as it was, as it does
// in the lanes' maxpd.
ORVANE_ALWAYS_INLINE void notePeak(double &peak, double x) noexcept { peak = larger(magnitude(x), peak); }

// The largest magnitude of the five outputs of one sample. A NaN in any band
// reaches the last band's output at the same sample, which goes in last.
ORVANE_ALWAYS_INLINE double largestOutput(const double (&y)[bands]) noexcept {
    double m = magnitude(y[0]);
    for (int32_t k = 1; k < bands - 1; ++k) m = larger(m, magnitude(y[k]));
    return larger(m, magnitude(y[bands - 1]));
}

// The same for any values, once per run: a NaN counts as infinitely large.
ORVANE_ALWAYS_INLINE double largestOf(double first, const double (&values)[bands]) noexcept {
    double m = first == first ? magnitude(first) : __builtin_inf();
    for (double v : values) m = v == v ? larger(m, magnitude(v)) : __builtin_inf();
    return m;
}

// One sample through the five bands. The coefficients are read where the bands
// keep them: they are too many for the registers, and a copy would only move
// the loads.
//
// The output histories are not shifted: each band's output goes into the slot
// of its value two back, which this sample is the last to need, and `Flipped`
// says which slot holds the newer value. Two steps, one of each, leave the
// slots as two shifting steps would, without copying ten values a sample: with
// those copies the histories no longer fit the registers, and the loop ran
// some 25% slower.
template <class Rounding, bool Flipped>
ORVANE_ALWAYS_INLINE double stepInPlace(BandFilter *const filters[], History &history, double x, double in1,
                                        double in2) noexcept {
    for (int32_t k = 0; k < bands; ++k) {
        const BandFilter &band = *filters[k];
        double &newer = Flipped ? history.y2[k] : history.y1[k];
        double &older = Flipped ? history.y1[k] : history.y2[k];
        notePeak(history.inputPeak[k], x); // off the chain: the sum does not wait for it
        const double y = Rounding::output(band.b0, band.b1, band.b2, band.a1, band.a2, x, in1, in2, newer, older);
        in1 = newer;
        in2 = older;
        older = y;
        x = y;
    }
    return x;
}

// After one unflipped stepInPlace of input x: back to the usual order.
ORVANE_ALWAYS_INLINE void settleInPlace(History &history, double x) noexcept {
    for (int32_t k = 0; k < bands; ++k) {
        const double newest = history.y2[k];
        history.y2[k] = history.y1[k];
        history.y1[k] = newest;
    }
    history.x2 = history.x1;
    history.x1 = x;
}

// One sample with the histories shifted, for a run of odd length.
template <class Rounding>
ORVANE_ALWAYS_INLINE double step(BandFilter *const filters[], History &history, double x) noexcept {
    const double y = stepInPlace<Rounding, false>(filters, history, x, history.x1, history.x2);
    settleInPlace(history, x);
    return y;
}

// Two samples, input[0] and input[1], into output[0] and output[1]; both are
// read first, as the output may be the input.
template <class Rounding>
ORVANE_ALWAYS_INLINE void stepPair(BandFilter *const filters[], History &history, const float *input, float *output,
                                   double *largest) noexcept {
    const double first = input[0], second = input[1];
    output[0] = static_cast<float>(stepInPlace<Rounding, false>(filters, history, first, history.x1, history.x2));
    if (largest) largest[0] = largestOutput(history.y2); // where stepInPlace put this sample's outputs
    output[1] = static_cast<float>(stepInPlace<Rounding, true>(filters, history, second, first, history.x1));
    if (largest) largest[1] = largestOutput(history.y1);
    history.x2 = first;
    history.x1 = second;
}

// The same through the bands' own histories, for samples at which they disagree.
template <class Rounding> ORVANE_ALWAYS_INLINE double stepBands(BandFilter *const filters[], double x) noexcept {
    for (int32_t k = 0; k < bands; ++k) {
        BandFilter &band = *filters[k];
        notePeak(band.inputPeak, x);
        const double y = Rounding::output(band.b0, band.b1, band.b2, band.a1, band.a2, x, band.x1, band.x2, band.y1,
                                          band.y2);
        band.x2 = band.x1;
        band.x1 = x;
        band.y2 = band.y1;
        band.y1 = y;
        x = y;
    }
    return x;
}

// A few samples one at a time through the bands' own histories, polling as
// due: for calls too short to repay taking the histories into locals and
// putting them back.
template <class Rounding>
ORVANE_ALWAYS_INLINE std::ptrdiff_t filterEach(BandFilter *const filters[], PollSchedule &polls, const float *input,
                                               float *output, std::ptrdiff_t count) noexcept {
    for (std::ptrdiff_t i = 0; i < count; ++i) {
        if (polls.due()) polls.poll(false);
        output[i] = static_cast<float>(stepBands<Rounding>(filters, input[i]));
        polls.processed(1);
    }
    return count;
}

// A stretch filter of a kernel's own, compiled for its arithmetic.
using Stretch = std::ptrdiff_t (*)(BandFilter *const filters[], PollSchedule &polls, const float *input,
                                   float *output, std::ptrdiff_t count) noexcept;

// What the sample loop filters with: a stretch of signal (`filter`) and one
// of silence until the bands come to rest (`filterUntilRest`). A few samples
// go one at a time, expanded into the loop; longer stretches, and silence,
// go to the kernel's own functions.
template <class Rounding, Stretch filterLong, Stretch filterSilence> struct StretchFilters {
    static ORVANE_ALWAYS_INLINE std::ptrdiff_t filter(BandFilter *const filters[], PollSchedule &polls,
                                                      const float *input, float *output,
                                                      std::ptrdiff_t count) noexcept {
        if (count < stretchMinimum) return filterEach<Rounding>(filters, polls, input, output, count);
        return filterLong(filters, polls, input, output, count);
    }

    static ORVANE_ALWAYS_INLINE std::ptrdiff_t filterUntilRest(BandFilter *const filters[], PollSchedule &polls,
                                                               const float *input, float *output,
                                                               std::ptrdiff_t count) noexcept {
        return filterSilence(filters, polls, input, output, count);
    }
};

// The smallest of `count` values, NaNs passed over (never within a bound),
// or infinity: a quick way to see that none of a piece's samples can have
// come to rest.
ORVANE_ALWAYS_INLINE double smallest(const double *values, std::ptrdiff_t count) noexcept {
    __m128d m = _mm_set1_pd(__builtin_inf());
    std::ptrdiff_t i = 0;
    for (; i + 2 <= count; i += 2) m = _mm_min_pd(_mm_loadu_pd(values + i), m); // a NaN in the first operand gives way
    if (i < count) m = _mm_min_sd(_mm_load_sd(values + i), m);
    return _mm_cvtsd_f64(_mm_min_sd(_mm_unpackhi_pd(m, m), m));
}

// Filters `count` samples, two at a time, with the histories in locals.
// Where `largest` is given, it receives each sample's largest band output in
// magnitude (a NaN in any band reaches the last one, which is taken last).
template <class Rounding>
ORVANE_ALWAYS_INLINE void filterRun(BandFilter *const filters[], History &history, const float *input, float *output,
                                    std::ptrdiff_t count, double *largest = nullptr) noexcept {
    std::ptrdiff_t i = 0;
    for (; i + 2 <= count; i += 2) {
        stepPair<Rounding>(filters, history, input + i, output + i, largest ? largest + i : nullptr);
    }
    if (i < count) {
        output[i] = static_cast<float>(step<Rounding>(filters, history, input[i]));
        if (largest) largest[i] = largestOutput(history.y1);
    }
}

// What a stretch keeps in locals: the histories, whether the bands agreed on
// them when they were taken, and, with `UntilRest`, the largest magnitude
// among the newer and among the older history values, as a step turns the
// newer into the older.
struct StretchState {
    History history;
    bool agreed;
    double newer, older;
};

// The locals from the bands, where the bands agree on them.
template <bool UntilRest>
ORVANE_ALWAYS_INLINE void takeHistories(StretchState &state, BandFilter *const filters[]) noexcept {
    state.agreed = historiesAgree(filters);
    load(state.history, filters); // of use only if they agree, but cheaper than a branch
    if (UntilRest && state.agreed) {
        state.newer = largestOf(state.history.x1, state.history.y1);
        state.older = largestOf(state.history.x2, state.history.y2);
    }
}

// Whether the bands are at rest before the next sample, as historyAtRest has
// it, from the locals where they hold the histories.
ORVANE_ALWAYS_INLINE bool atRest(const StretchState &state, BandFilter *const filters[]) noexcept {
    if (!state.agreed) return bandsAtRest(filters);
    return within(state.newer, restBound) && within(state.older, restBound);
}

// The first sample of [from, stop) that meets the bands at rest, or stop:
// `largest` holds each sample's largest output magnitude, from `from` on.
ORVANE_ALWAYS_INLINE std::ptrdiff_t restingSample(const StretchState &state, const double *largest,
                                                  std::ptrdiff_t from, std::ptrdiff_t stop) noexcept {
    // A quick way to see that none of the piece's samples can have come to rest.
    if (smallest(largest, stop - from) > restBound) return stop;
    double before = state.older, last = state.newer;
    for (std::ptrdiff_t j = from + 1; j < stop; ++j) {
        before = last;
        last = largest[j - 1 - from];
        if (within(last, restBound) && within(before, restBound)) return j;
    }
    return stop;
}

// A kernel's own filter of a piece of silence between two polls, faster than
// the scalar one where it can rule out rest within the piece: a class with
// `available` and `filter` (as filterSilenceLanes), or NoSilenceLanes, whose
// `filter` is never compiled. A class rather than a function pointer, which
// not every build can compare with null when compiling.
struct NoSilenceLanes {
    static constexpr bool available = false;
};

// Filters zero input [i, stop) up to the first sample that meets the bands at
// rest; answers where it stopped. The whole piece first, into a buffer of its
// own, noting each sample's largest output; then the piece again up to that
// sample, from where it began. Cheaper than a test between the samples, which
// the loop cannot be scheduled around. With `SilenceLanes`, the piece goes first
// through them, and only where they cannot rule out rest within it, again
// from where it began as above.
template <class Rounding, class SilenceLanes>
ORVANE_ALWAYS_INLINE std::ptrdiff_t filterPieceUntilRest(BandFilter *const filters[], StretchState &state,
                                                         const float *input, float *output, std::ptrdiff_t i,
                                                         std::ptrdiff_t stop) noexcept {
    float filtered[pollInterval];
    if constexpr (SilenceLanes::available) {
        if (stop - i >= stretchMinimum) {
            store(state.history, filters);
            if (SilenceLanes::filter(filters, input + i, filtered, stop - i)) {
                load(state.history, filters);
                std::copy(filtered, filtered + (stop - i), output + i);
                // Neither of the last two samples' outputs is within the rest
                // bound, whatever they are.
                state.newer = state.older = __builtin_inf();
                return stop;
            }
        }
    }
    const History atStart = state.history;
    double largest[pollInterval];
    filterRun<Rounding>(filters, state.history, input + i, filtered, stop - i, largest);
    const std::ptrdiff_t restAt = restingSample(state, largest, i, stop);
    if (restAt < stop) {
        state.history = atStart;
        filterRun<Rounding>(filters, state.history, input + i, filtered, restAt - i);
    }
    std::copy(filtered, filtered + (restAt - i), output + i);
    state.older = restAt - i >= 2 ? largest[restAt - i - 2] : state.newer;
    state.newer = largest[restAt - i - 1];
    return restAt;
}

// Filters a stretch of input through the polls that fall in it, the
// histories in locals throughout: they go back to the bands only for a poll,
// and come from them again only when the poll changed one. With `UntilRest`
// the input is zero throughout and the stretch ends where the bands come to
// rest; its first sample is filtered whatever the state, as the caller found
// them not at rest there. Answers the samples filtered.
template <class Rounding, bool UntilRest, class SilenceLanes = NoSilenceLanes>
ORVANE_ALWAYS_INLINE std::ptrdiff_t filterStretch(BandFilter *const filters[], PollSchedule &polls,
                                                  const float *input, float *output, std::ptrdiff_t count) noexcept {
    std::ptrdiff_t i = 0;
    StretchState state;
    state.newer = state.older = 0.0;
    takeHistories<UntilRest>(state, filters);
    while (i < count) {
        // Whether a sample meets the bands at rest is decided before its poll.
        if (UntilRest && i > 0 && atRest(state, filters)) break;
        if (polls.due()) {
            if (state.agreed) store(state.history, filters);
            if (polls.poll(UntilRest)) {
                takeHistories<UntilRest>(state, filters);
            } else {
                loadPeaks(state.history, filters);
            }
        }
        if (!state.agreed) {
            // Right after a band was cleared: a sample through the bands themselves.
            output[i] = static_cast<float>(stepBands<Rounding>(filters, input[i]));
            polls.processed(1);
            ++i;
            takeHistories<UntilRest>(state, filters);
            continue;
        }
        const std::ptrdiff_t from = i, stop = i + std::min(count - i, polls.samplesToNextPoll());
        if (UntilRest) {
            i = filterPieceUntilRest<Rounding, SilenceLanes>(filters, state, input, output, i, stop);
        } else {
            filterRun<Rounding>(filters, state.history, input + i, output + i, stop - i);
            i = stop;
        }
        polls.processed(i - from);
    }
    if (state.agreed) store(state.history, filters);
    return i;
}

} // namespace cascade
