// The five bands' histories taken together: when they are at rest, and when
// they have rung beyond their bound.
#pragma once

#include "BandFilter.h"

#include <cstdint>

#include <emmintrin.h>

constexpr int32_t bandCount = 5; // in series

// Within this of zero a history value counts as silence: far above the
// subnormal range, which a decaying tail therefore never reaches, and far
// below anything a float output can tell from zero after five bands.
constexpr double restBound = 1e-12;

// A value within `bound` of zero; a NaN is not. The one test of the rest
// bound and of each band's bound, whichever form a kernel checks them in.
inline bool within(double value, double bound) noexcept { return value >= -bound && value <= bound; }

// Every history value of the band within `bound` of zero.
inline bool historyWithin(const BandFilter &band, double bound) noexcept {
    const double values[] = {band.x1, band.x2, band.y1, band.y2};
    bool all = true;
    for (double v : values) all &= within(v, bound);
    return all;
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

// What the bands after band k leave of the float range to it.
inline double headroomAfter(BandFilter *const bands[], int32_t k) noexcept {
    double headroom = bandBound::floatRange;
    for (int32_t j = bandCount - 1; j > k; --j) headroom *= bands[j]->bound.headroomShare;
    return headroom;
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

// At a poll, band by band from the first: a band beyond its bound restarts,
// and so does every band after one that did, as what it was fed is suspect.
inline bool restartsBeyondBound(bool withinBound, bool bandBeforeRestarted) noexcept {
    return bandBeforeRestarted || !withinBound;
}

// Judges every band against its bound (BandBound.h), band 1 first, and
// restarts each that is beyond it (NaN included), so that neither one bad
// sample nor a section rung up by automation leaves the module loud or silent
// for good. True when it restarted one.
inline bool clearBeyondBounds(BandFilter *const bands[]) noexcept {
    bool cleared = false;
    bandBound::Ceilings ceilings = bandBound::firstCeilings;
    for (int32_t k = 0; k < bandCount; ++k) {
        BandFilter &band = *bands[k];
        const bandBound::Judgement judgement = bandBound::judge(band.bound, band.inputPeak, band.heldPeak, ceilings,
                                                                headroomAfter(bands, k), band.judgedAsLeapt());
        band.inputPeak = 0.0;
        band.heldPeak = judgement.heldPeak;
        ceilings = {judgement.inputCeiling, judgement.steadyCeiling};
        if (!restartsBeyondBound(historyWithin(band, judgement.limit), cleared)) continue;
        band.clearHistory();
        cleared = true;
    }
    return cleared;
}

// Restarts every band whose history faded below fadedBound without being
// silence yet, so that it never steps into subnormal numbers, which are slow.
// True when it restarted one.
inline bool clearFaded(BandFilter *const bands[]) noexcept { return clearBandsWhere(bands, historyFaded); }
