// The five bands' histories taken together: when they are at rest, and when
// they have run out of range.
#pragma once

#include "BandFilter.h"

#include <cstdint>

#include <emmintrin.h>

constexpr int32_t bandCount = 5; // in series

// Within this of zero a history value counts as silence: far above the
// subnormal range, which a decaying tail therefore never reaches, and far
// below anything a float output can tell from zero after five bands.
constexpr double restBound = 1e-12;

// Beyond this magnitude (the float range) a history value can only make the
// output infinite or NaN.
constexpr double runawayBound = 3.4028235e38;

// Every history value of the band within `bound` of zero (a NaN is not).
inline bool historyWithin(const BandFilter &band, double bound) noexcept {
    const double values[] = {band.x1, band.x2, band.y1, band.y2};
    bool within = true;
    for (double v : values) within &= v >= -bound && v <= bound;
    return within;
}

inline bool historyAtRest(const BandFilter &band) noexcept { return historyWithin(band, restBound); }

inline bool bandsAtRest(BandFilter *const bands[]) noexcept {
    bool atRest = true;
    for (int32_t k = 0; k < bandCount; ++k) atRest &= historyAtRest(*bands[k]);
    return atRest;
}

inline void clearHistories(BandFilter *const bands[]) noexcept {
    for (int32_t k = 0; k < bandCount; ++k) bands[k]->clearHistory();
}

// A band can fade while the filter is not at rest, where a band after it still
// rings; only while the input is silent, as any signal keeps the bands well
// above this. Below it, 32 more steps of even a fast section could not reach
// the subnormal range, and no value is large enough to change a double that
// rings above the rest bound.
constexpr double fadedBound = 1e-100;

// The squares of the band's history values, (x1² + y1², x2² + y2²): a bound
// on every value without taking magnitudes, loaded a pair at a time as the
// cascade kernel stores them.
inline __m128d historySquares(const BandFilter &band) noexcept {
    const __m128d x = _mm_loadu_pd(&band.x1), y = _mm_loadu_pd(&band.y1);
    return _mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y));
}

inline double sumOf(__m128d pair) noexcept { return _mm_cvtsd_f64(_mm_add_sd(pair, _mm_unpackhi_pd(pair, pair))); }

// Checked at every poll, so all bands at once and without a branch per value;
// the same test as historyWithin, value by value (a NaN fails), so that a
// kernel that checks each band on its own decides alike.
inline bool allHistoriesInRange(BandFilter *const bands[]) noexcept {
    const __m128d sign = _mm_set1_pd(-0.0), bound = _mm_set1_pd(runawayBound);
    __m128d within = _mm_cmpeq_pd(bound, bound);
    for (int32_t k = 0; k < bandCount; ++k) {
        const __m128d x = _mm_loadu_pd(&bands[k]->x1), y = _mm_loadu_pd(&bands[k]->y1);
        within = _mm_and_pd(within, _mm_cmple_pd(_mm_andnot_pd(sign, x), bound));
        within = _mm_and_pd(within, _mm_cmple_pd(_mm_andnot_pd(sign, y), bound));
    }
    return _mm_movemask_pd(within) == 3;
}

inline bool historyFaded(const BandFilter &band) noexcept {
    // Checked at every poll in a tail, so first by the squares: four values
    // below the bound square to less than four times its square.
    if (!(sumOf(historySquares(band)) < 4.0 * fadedBound * fadedBound)) return false;
    const double values[] = {band.x1, band.x2, band.y1, band.y2};
    bool faded = true, silent = true;
    for (double v : values) {
        faded &= v > -fadedBound && v < fadedBound;
        silent &= v == 0.0;
    }
    return faded && !silent;
}

// Restarts every band for which `spent` holds; true when it restarted one.
template <class Spent> bool clearBandsWhere(BandFilter *const bands[], Spent spent) noexcept {
    bool cleared = false;
    for (int32_t k = 0; k < bandCount; ++k) {
        if (!spent(*bands[k])) continue;
        bands[k]->clearHistory();
        cleared = true;
    }
    return cleared;
}

// Restarts every band whose history ran out of the float range (NaN included),
// so that one bad sample or a section rung up by automation does not silence
// the module for good. True when it restarted one.
inline bool clearRunaways(BandFilter *const bands[]) noexcept {
    if (allHistoriesInRange(bands)) return false;
    return clearBandsWhere(bands, [](const BandFilter &band) { return !historyWithin(band, runawayBound); });
}

// Restarts every band whose history faded below fadedBound without being
// silence yet, so that it never steps into subnormal numbers, which are slow.
// True when it restarted one.
inline bool clearFaded(BandFilter *const bands[]) noexcept { return clearBandsWhere(bands, historyFaded); }
