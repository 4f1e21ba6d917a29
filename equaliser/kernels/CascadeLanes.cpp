// The fused cascade with the five bands side by side, for processors with
// AVX2 and FMA.
//
// Within one band, a sample waits on the band's previous output; across the
// bands nothing waits within a step if each band works on the sample the band
// before it finished one step earlier. So bands 0-3 share the lanes of one
// register, each a sample behind the one before, and band 4 follows in the
// low lane of registers of its own:
//
//   step s     lane 0    lane 1    lane 2    lane 3   | band 4
//   band       0         1         2         3        | 4
//   sample     s         s-1       s-2       s-3      | s-4
//   input      input[s]  lane 0    lane 1    lane 2   | lane 3
//                        (each the lane's output of step s-1)
//
// A step is one chain of two dependent fused multiply-adds per band (the
// newest output's term, then the input's) where the scalar cascade chains
// five bands. The other three terms of a band's sum are summed a step ahead.
//
// Same bits: every lane sums its band's terms with the very operations of
// FusedRounding, in its order, on the operands the scalar cascade would use
// for that band and sample; only when they happen differs. Polls keep their
// timing per band: a poll falls before band 0's sample p at step p, and
// reaches band k at step p + k, where the band takes its new coefficients and
// has its history checked, exactly as the scalar cascade does at sample p.
//
// At a call's end: the pipeline is drained, every band has filtered every
// sample of the call, and each band's histories are back in the band as the
// scalar cascade leaves them.
#include "CascadeLanes.h"

#include "AlwaysInline.h"
#include "BandHistories.h"
#include "FusedTarget.h"
#include "LaneArithmetic.h"
#include "PollSchedule.h"

#include <algorithm>
#include <cstdint>

#include <immintrin.h>

#if ORVANE_HAS_FUSED_CASCADE

ORVANE_BEGIN_FUSED_CODE

namespace {

constexpr int32_t lanes = 4;             // bands 0-3
constexpr int32_t lastBand = lanes;      // band 4, in a register of its own
constexpr std::ptrdiff_t depth = lanes;  // how many samples band 4 is behind band 0

static_assert(lanes * sizeof(double) == sizeof(__m256d), "bands 0-3 fill one register's lanes");
static_assert(lastBand == bandCount - 1, "the fill, drain and poll steps below are written out for five bands");
static_assert(depth < pollInterval, "a poll reaches the last band before the next poll falls: one poll's "
                                    "changes are under way at a time");

// Band 4 in the low lane of registers of its own: so held, the compiler
// copies them with moves the processor drops, not with merges on the chain.
struct Section {
    __m128d b0, b1, b2, a1, a2;
};

struct Coefficients {
    __m256d b0, b1, b2, a1, a2; // lane k: band k
    Section last;
};

// `early` holds the terms of the next output that do not wait on the band
// before or on the band's newest output, summed one step ahead: so x2 and y2
// are read only where a poll reaches the band, and need no register (the
// 32-bit build has eight).
struct SectionHistory {
    __m128d x1, x2, y1, y2, early;
};

struct Pipeline {
    __m256d x1, x2, y1, y2, early; // lane k: band k's, as of the sample it filters next
    SectionHistory last;
    // Each band's input peak (BandFilter::inputPeak), band 4's apart.
    __m256d peak;
    __m128d lastPeak;
    // What the band the poll reached last may pass on (BandBound.h).
    bandBound::Ceilings ceilings;
    bool upstreamCleared;
};

ORVANE_ALWAYS_INLINE __m256i laneIndices() noexcept { return _mm256_setr_epi64x(0, 1, 2, 3); }

// All bits set in the lanes from `first` to `last`, inclusive.
ORVANE_ALWAYS_INLINE __m256d lanesBetween(std::ptrdiff_t first, std::ptrdiff_t last) noexcept {
    const __m256i index = laneIndices();
    const __m256i fromFirst = _mm256_cmpgt_epi64(index, _mm256_set1_epi64x(static_cast<int64_t>(first) - 1));
    const __m256i toLast = _mm256_cmpgt_epi64(_mm256_set1_epi64x(static_cast<int64_t>(last) + 1), index);
    return _mm256_castsi256_pd(_mm256_and_si256(fromFirst, toLast));
}

ORVANE_ALWAYS_INLINE __m256d gather(BandFilter *const filters[], double BandFilter::*value) noexcept {
    return _mm256_setr_pd(filters[0]->*value, filters[1]->*value, filters[2]->*value, filters[3]->*value);
}

ORVANE_ALWAYS_INLINE void scatter(BandFilter *const filters[], double BandFilter::*value, __m256d lanesOf) noexcept {
    const __m128d low = _mm256_castpd256_pd128(lanesOf), high = _mm256_extractf128_pd(lanesOf, 1);
    _mm_storel_pd(&(filters[0]->*value), low);
    _mm_storeh_pd(&(filters[1]->*value), low);
    _mm_storel_pd(&(filters[2]->*value), high);
    _mm_storeh_pd(&(filters[3]->*value), high);
}

// Two members side by side in every band, such as x1 and x2, go a pair per
// band: a call's fill and drain cost less by a third of their instructions
// than with a load or store per value and band. Lane k is band k's.
struct LanePair {
    __m256d first, second;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(BandFilter, b1) == offsetof(BandFilter, b0) + sizeof(double) &&
                  offsetof(BandFilter, a1) == offsetof(BandFilter, b2) + sizeof(double) &&
                  offsetof(BandFilter, x2) == offsetof(BandFilter, x1) + sizeof(double) &&
                  offsetof(BandFilter, y2) == offsetof(BandFilter, y1) + sizeof(double),
              "b0 beside b1, b2 beside a1, x1 beside x2, y1 beside y2: each pair one load or store per band");
#pragma GCC diagnostic pop

ORVANE_ALWAYS_INLINE LanePair gatherPair(BandFilter *const filters[], double BandFilter::*first) noexcept {
    const auto pairOf = [&](int32_t k) { return _mm_loadu_pd(&(filters[k]->*first)); };
    const __m256d even = _mm256_insertf128_pd(_mm256_castpd128_pd256(pairOf(0)), pairOf(2), 1);
    const __m256d odd = _mm256_insertf128_pd(_mm256_castpd128_pd256(pairOf(1)), pairOf(3), 1);
    return {_mm256_unpacklo_pd(even, odd), _mm256_unpackhi_pd(even, odd)};
}

ORVANE_ALWAYS_INLINE void scatterPair(BandFilter *const filters[], double BandFilter::*first, __m256d firstLanes,
                                      __m256d secondLanes) noexcept {
    const __m256d even = _mm256_unpacklo_pd(firstLanes, secondLanes), odd = _mm256_unpackhi_pd(firstLanes, secondLanes);
    _mm_storeu_pd(&(filters[0]->*first), _mm256_castpd256_pd128(even));
    _mm_storeu_pd(&(filters[1]->*first), _mm256_castpd256_pd128(odd));
    _mm_storeu_pd(&(filters[2]->*first), _mm256_extractf128_pd(even, 1));
    _mm_storeu_pd(&(filters[3]->*first), _mm256_extractf128_pd(odd, 1));
}

ORVANE_ALWAYS_INLINE Section sectionOf(const BandFilter &band) noexcept {
    return {_mm_set_sd(band.b0), _mm_set_sd(band.b1), _mm_set_sd(band.b2), _mm_set_sd(band.a1), _mm_set_sd(band.a2)};
}

// FusedRounding's early terms, summed a step ahead.
ORVANE_ALWAYS_INLINE __m256d earlyTerms(const Coefficients &c, __m256d x1, __m256d x2, __m256d y2) noexcept {
    return laneArithmetic::earlyTerms(c.b1, c.b2, c.a2, x1, x2, y2);
}

ORVANE_ALWAYS_INLINE __m128d earlyTerms(const Section &c, __m128d x1, __m128d x2, __m128d y2) noexcept {
    return laneArithmetic::earlyTerms(c.b1, c.b2, c.a2, x1, x2, y2);
}

ORVANE_ALWAYS_INLINE void sumEarlyTerms(const Coefficients &c, Pipeline &p) noexcept {
    p.early = earlyTerms(c, p.x1, p.x2, p.y2);
}

ORVANE_ALWAYS_INLINE void sumEarlyTerms(const Section &c, SectionHistory &h) noexcept {
    h.early = earlyTerms(c, h.x1, h.x2, h.y2);
}

ORVANE_ALWAYS_INLINE void load(BandFilter *const filters[], Coefficients &c, Pipeline &p) noexcept {
    const LanePair b0b1 = gatherPair(filters, &BandFilter::b0), b2a1 = gatherPair(filters, &BandFilter::b2);
    c = {b0b1.first, b0b1.second, b2a1.first, b2a1.second, gather(filters, &BandFilter::a2),
         sectionOf(*filters[lastBand])};
    const BandFilter &last = *filters[lastBand];
    const LanePair x = gatherPair(filters, &BandFilter::x1), y = gatherPair(filters, &BandFilter::y1);
    p.x1 = x.first;
    p.x2 = x.second;
    p.y1 = y.first;
    p.y2 = y.second;
    p.last = {_mm_set_sd(last.x1), _mm_set_sd(last.x2), _mm_set_sd(last.y1), _mm_set_sd(last.y2), _mm_setzero_pd()};
    p.peak = gather(filters, &BandFilter::inputPeak);
    p.lastPeak = _mm_set_sd(last.inputPeak);
    p.ceilings = bandBound::firstCeilings;
    p.upstreamCleared = false;
    sumEarlyTerms(c, p);
    sumEarlyTerms(c.last, p.last);
}

ORVANE_ALWAYS_INLINE void store(BandFilter *const filters[], const Pipeline &p) noexcept {
    scatterPair(filters, &BandFilter::x1, p.x1, p.x2);
    scatterPair(filters, &BandFilter::y1, p.y1, p.y2);
    scatter(filters, &BandFilter::inputPeak, p.peak);
    BandFilter &last = *filters[lastBand];
    last.inputPeak = _mm_cvtsd_f64(p.lastPeak);
    last.x1 = _mm_cvtsd_f64(p.last.x1);
    last.x2 = _mm_cvtsd_f64(p.last.x2);
    last.y1 = _mm_cvtsd_f64(p.last.y1);
    last.y2 = _mm_cvtsd_f64(p.last.y2);
}

using laneArithmetic::notePeak;
using laneArithmetic::notePeaks;

// Lane k receives band k-1's newest output, lane 0 the new input sample.
ORVANE_ALWAYS_INLINE __m256d laneInputs(__m256d newest, double x) noexcept {
    return _mm256_blend_pd(_mm256_permute4x64_pd(newest, _MM_SHUFFLE(2, 1, 0, 0)),
                           _mm256_castpd128_pd256(_mm_set_sd(x)), 1);
}

// Band 3's newest output: band 4's input.
ORVANE_ALWAYS_INLINE __m128d lastLane(__m256d v) noexcept {
    return _mm256_castpd256_pd128(_mm256_permute4x64_pd(v, _MM_SHUFFLE(3, 3, 3, 3)));
}

// The rest of the sum, the newest output's term and then the input's, and
// the early terms of the next: a step's arithmetic, on the values every step
// reads. Answers the outputs.
ORVANE_ALWAYS_INLINE __m256d advance(const Coefficients &c, __m256d &x1, __m256d &y1, __m256d &early,
                                     __m256d x) noexcept {
    const __m256d y = laneArithmetic::lateTerms(early, c.b0, c.a1, x, y1);
    early = earlyTerms(c, x, x1, y1);
    x1 = x;
    y1 = y;
    return y;
}

// The same in the low lane.
ORVANE_ALWAYS_INLINE __m128d advance(const Section &c, __m128d &x1, __m128d &y1, __m128d &early, __m128d x) noexcept {
    const __m128d y = laneArithmetic::lateTerms(early, c.b0, c.a1, x, y1);
    early = earlyTerms(c, x, x1, y1);
    x1 = x;
    y1 = y;
    return y;
}

// Each band's input at a step: band k-1's newest output, the new sample for
// band 0. Taken before a poll reaches a band, as restarting band k must not
// take from band k+1 the output band k made before it.
struct Inputs {
    __m256d lanes;
    __m128d last;
};

ORVANE_ALWAYS_INLINE Inputs inputsOf(const Pipeline &p, double x) noexcept { return {laneInputs(p.y1, x), lastLane(p.y1)}; }

ORVANE_ALWAYS_INLINE double lastStep(const Section &c, SectionHistory &h, __m128d &peak, __m128d x) noexcept {
    peak = notePeak(peak, x);
    const __m128d y2 = h.y1, x2 = h.x1;
    const __m128d y = advance(c, h.x1, h.y1, h.early, x);
    h.x2 = x2;
    h.y2 = y2;
    return _mm_cvtsd_f64(y);
}

// One step with every band busy: answers band 4's output, of sample s - depth.
ORVANE_ALWAYS_INLINE double step(const Coefficients &c, Pipeline &p, Inputs in) noexcept {
    const __m256d x2 = p.x1, y2 = p.y1;
    p.peak = notePeaks(p.peak, in.lanes);
    advance(c, p.x1, p.y1, p.early, in.lanes);
    p.x2 = x2;
    p.y2 = y2;
    return lastStep(c.last, p.last, p.lastPeak, in.last);
}

// Whether every one of `count` floats is beyond `bound` in magnitude (a NaN is not).
ORVANE_ALWAYS_INLINE bool allBeyond(const float *values, std::ptrdiff_t count, float bound) noexcept {
    const __m256 limit = _mm256_set1_ps(bound), sign = _mm256_set1_ps(-0.0f);
    __m256 beyond = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    std::ptrdiff_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 magnitude = _mm256_andnot_ps(sign, _mm256_loadu_ps(values + i));
        beyond = _mm256_and_ps(beyond, _mm256_cmp_ps(magnitude, limit, _CMP_GT_OQ));
    }
    bool all = _mm256_movemask_ps(beyond) == 0xff;
    for (; i < count; ++i) all &= __builtin_fabsf(values[i]) > bound;
    return all;
}

// The lanes' outputs at each step of a piece of silence, for the rest test:
// outputs[t][k] is band k's output of sample t - k.
struct NotedSteps {
    alignas(32) double outputs[pollInterval + depth][lanes];

    ORVANE_ALWAYS_INLINE void note(std::ptrdiff_t step, __m256d lanesOf) noexcept {
        _mm256_store_pd(outputs[step], lanesOf);
    }
};

// Steps [s, end), every band busy and no poll under way. Only the last keeps
// x2 and y2, which no step reads: the values a step needs then fit the 32-bit
// build's eight registers. With `noted`, each step's outputs go there too.
ORVANE_ALWAYS_INLINE void run(const Coefficients &c, Pipeline &p, const float *input, float *output, std::ptrdiff_t s,
                              std::ptrdiff_t end, NotedSteps *noted = nullptr) noexcept {
    if (s >= end) return;
    __m256d x1 = p.x1, y1 = p.y1, early = p.early, peak = p.peak;
    __m128d lastX1 = p.last.x1, lastY1 = p.last.y1, lastEarly = p.last.early, lastPeak = p.lastPeak;
    for (; s < end - 1; ++s) {
        const __m256d in = laneInputs(y1, static_cast<double>(input[s]));
        const __m128d lastIn = lastLane(y1);
        peak = notePeaks(peak, in);
        lastPeak = notePeak(lastPeak, lastIn);
        advance(c, x1, y1, early, in);
        const __m128d y = advance(c.last, lastX1, lastY1, lastEarly, lastIn);
        output[s - depth] = static_cast<float>(_mm_cvtsd_f64(y));
        if (noted) noted->note(s, y1);
    }
    // The last step through the whole state, which it leaves complete.
    p.x1 = x1;
    p.y1 = y1;
    p.early = early;
    p.last.x1 = lastX1;
    p.last.y1 = lastY1;
    p.last.early = lastEarly;
    p.peak = peak;
    p.lastPeak = lastPeak;
    output[s - depth] = static_cast<float>(step(c, p, inputsOf(p, static_cast<double>(input[s]))));
    if (noted) noted->note(s, p.y1);
}

// The lanes that move at a step, known only at run time...
ORVANE_ALWAYS_INLINE __m256d chooseLanes(__m256d kept, __m256d moved, __m256d busy) noexcept {
    return _mm256_blendv_pd(kept, moved, busy);
}

// ...or, a bit each, when compiled.
template <int busy> struct BusyLanes {};

template <int busy> ORVANE_ALWAYS_INLINE __m256d chooseLanes(__m256d kept, __m256d moved, BusyLanes<busy>) noexcept {
    return _mm256_blend_pd(kept, moved, busy);
}

// A step of the lanes in which only the busy ones move: where the pipeline
// fills or drains.
template <class Busy>
ORVANE_ALWAYS_INLINE void stepBusyLanes(const Coefficients &c, Pipeline &p, Inputs in, Busy busy) noexcept {
    __m256d x1 = p.x1, y1 = p.y1, early = p.early;
    advance(c, x1, y1, early, in.lanes);
    p.x2 = chooseLanes(p.x2, p.x1, busy);
    p.y2 = chooseLanes(p.y2, p.y1, busy);
    p.x1 = chooseLanes(p.x1, x1, busy);
    p.y1 = chooseLanes(p.y1, y1, busy);
    p.early = chooseLanes(p.early, early, busy);
    p.peak = chooseLanes(p.peak, notePeaks(p.peak, in.lanes), busy);
}

// One step while the pipeline fills or drains: only the bands that have a
// sample at step s move.
ORVANE_ALWAYS_INLINE void partialStep(const Coefficients &c, Pipeline &p, Inputs in, std::ptrdiff_t s,
                                      std::ptrdiff_t count, float *output) noexcept {
    stepBusyLanes(c, p, in, lanesBetween(s - count + 1, s));
    if (s >= depth) output[s - depth] = static_cast<float>(lastStep(c.last, p.last, p.lastPeak, in.last));
}

// Draining, `band` steps after the last sample: the bands after `band` have one.
template <int32_t band>
ORVANE_ALWAYS_INLINE void drainStep(const Coefficients &c, Pipeline &p, float *output, std::ptrdiff_t count,
                                    NotedSteps *noted = nullptr) noexcept {
    const Inputs in = inputsOf(p, 0.0);
    stepBusyLanes(c, p, in, BusyLanes<(0xe << band) & 0xf>());
    output[count + band - depth] = static_cast<float>(lastStep(c.last, p.last, p.lastPeak, in.last));
    if (noted) noted->note(count + band, p.y1);
}


// historyWithin(limit) for lane `band`.
template <int32_t band> ORVANE_ALWAYS_INLINE bool laneWithin(const Pipeline &p, double limit) noexcept {
    return laneArithmetic::laneWithin<band>(p.x1, p.x2, p.y1, p.y2, limit);
}

// historyWithin(limit) for band 4.
ORVANE_ALWAYS_INLINE bool lastWithin(const SectionHistory &h, double limit) noexcept {
    bool all = true;
    for (__m128d v : {h.x1, h.x2, h.y1, h.y2}) all &= within(_mm_cvtsd_f64(v), limit);
    return all;
}

template <int32_t band> ORVANE_ALWAYS_INLINE double laneOf(__m256d v) noexcept {
    alignas(32) double values[lanes];
    _mm256_store_pd(values, v);
    return values[band];
}

// The band's judgement (BandBound.h), as clearBeyondBounds makes it; the
// lane's peak starts again from zero.
template <int32_t band>
ORVANE_ALWAYS_INLINE bandBound::Judgement judgeBand(BandFilter *const filters[], Pipeline &p) noexcept {
    const double peak = band == lastBand ? _mm_cvtsd_f64(p.lastPeak) : laneOf<band % lanes>(p.peak);
    BandFilter &filter = *filters[band];
    const bandBound::Judgement judgement = bandBound::judge(filter.bound, peak, filter.heldPeak, p.ceilings,
                                                            headroomAfter(filters, band), filter.judgedAsLeapt());
    filter.heldPeak = judgement.heldPeak;
    p.ceilings = band == lastBand ? bandBound::firstCeilings
                                  : bandBound::Ceilings{judgement.inputCeiling, judgement.steadyCeiling};
    if constexpr (band == lastBand) {
        p.lastPeak = _mm_setzero_pd();
    } else {
        p.peak = _mm256_blend_pd(p.peak, _mm256_setzero_pd(), 1 << band);
    }
    return judgement;
}

// The poll that fell `band` steps ago reaches `band` now, before the band
// filters the sample the poll fell before: its new design, then its health,
// as a poll of the scalar cascade leaves it.
template <int32_t band>
ORVANE_ALWAYS_INLINE void meetPoll(BandFilter *const filters[], BandChanges changes, Coefficients &c,
                                   Pipeline &p) noexcept {
    constexpr uint32_t bit = 1u << band;
    const BandFilter &filter = *filters[band];
    if constexpr (band == lastBand) {
        const bool redesigned = changes.redesigned & bit;
        if (redesigned) c.last = sectionOf(filter);
        const double limit = judgeBand<band>(filters, p).limit;
        // A new type has cleared the history already: zeros are within any limit.
        const bool newType = changes.restarted & bit;
        const bool beyond = restartsBeyondBound(newType || lastWithin(p.last, limit), p.upstreamCleared);
        p.upstreamCleared = false;
        const bool restarted = beyond || newType;
        if (restarted) p.last = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
        if (redesigned || restarted) sumEarlyTerms(c.last, p.last);
    } else {
        const bool redesigned = changes.redesigned & bit;
        if (redesigned) {
            c.b0 = _mm256_blend_pd(c.b0, _mm256_set1_pd(filter.b0), bit);
            c.b1 = _mm256_blend_pd(c.b1, _mm256_set1_pd(filter.b1), bit);
            c.b2 = _mm256_blend_pd(c.b2, _mm256_set1_pd(filter.b2), bit);
            c.a1 = _mm256_blend_pd(c.a1, _mm256_set1_pd(filter.a1), bit);
            c.a2 = _mm256_blend_pd(c.a2, _mm256_set1_pd(filter.a2), bit);
        }
        const double limit = judgeBand<band>(filters, p).limit;
        const bool newType = changes.restarted & bit;
        const bool beyond = restartsBeyondBound(newType || laneWithin<band>(p, limit), p.upstreamCleared);
        p.upstreamCleared = beyond;
        const bool restarted = beyond || newType;
        if (restarted) {
            const __m256d zero = _mm256_setzero_pd();
            p.x1 = _mm256_blend_pd(p.x1, zero, bit);
            p.x2 = _mm256_blend_pd(p.x2, zero, bit);
            p.y1 = _mm256_blend_pd(p.y1, zero, bit);
            p.y2 = _mm256_blend_pd(p.y2, zero, bit);
        }
        // Every lane's again, which leaves the others' as they were.
        if (redesigned || restarted) sumEarlyTerms(c, p);
    }
}

ORVANE_ALWAYS_INLINE void meetPoll(BandFilter *const filters[], std::ptrdiff_t band, BandChanges changes,
                                   Coefficients &c, Pipeline &p) noexcept {
    switch (band) {
    case 0: meetPoll<0>(filters, changes, c, p); break;
    case 1: meetPoll<1>(filters, changes, c, p); break;
    case 2: meetPoll<2>(filters, changes, c, p); break;
    case 3: meetPoll<3>(filters, changes, c, p); break;
    default: meetPoll<lastBand>(filters, changes, c, p); break;
    }
}

// Filling, step `band`: bands 0 to `band` have a sample; with `polled`, a
// poll fell before the first, and reaches `band` now.
template <int32_t band, bool polled>
ORVANE_ALWAYS_INLINE void fillStep(BandFilter *const filters[], BandChanges changes, Coefficients &c, Pipeline &p,
                                   const float *input, NotedSteps *noted) noexcept {
    const Inputs in = inputsOf(p, static_cast<double>(input[band]));
    if (polled) meetPoll<band>(filters, changes, c, p);
    stepBusyLanes(c, p, in, BusyLanes<(2 << band) - 1>());
    if (noted) noted->note(band, p.y1);
}

template <bool polled>
ORVANE_ALWAYS_INLINE void fill(BandFilter *const filters[], BandChanges changes, Coefficients &c, Pipeline &p,
                               const float *input, NotedSteps *noted = nullptr) noexcept {
    fillStep<0, polled>(filters, changes, c, p, input, noted);
    fillStep<1, polled>(filters, changes, c, p, input, noted);
    fillStep<2, polled>(filters, changes, c, p, input, noted);
    fillStep<3, polled>(filters, changes, c, p, input, noted);
}

// A step at which band `band` meets the poll, every band busy.
template <int32_t band>
ORVANE_ALWAYS_INLINE void pollStep(BandFilter *const filters[], BandChanges changes, Coefficients &c, Pipeline &p,
                                   const float *input, float *output, std::ptrdiff_t s) noexcept {
    const Inputs in = inputsOf(p, static_cast<double>(input[s]));
    meetPoll<band>(filters, changes, c, p);
    output[s - depth] = static_cast<float>(step(c, p, in));
}

// One call's way through the lanes: what every step reads and moves on.
struct LaneRun {
    BandFilter *const *filters;
    PollSchedule &polls;
    const float *input;
    float *output;
    std::ptrdiff_t count;
    Coefficients c;
    Pipeline p;
    BandChanges changes;
    std::ptrdiff_t s;        // the step: band 0's sample
    std::ptrdiff_t polledAt; // the step of the last poll
};

// The poll that is due, before band 0's sample s; it reaches the other bands
// a step at a time.
ORVANE_ALWAYS_INLINE void pollAt(LaneRun &r) noexcept {
    r.changes = r.polls.redesignIfMoved();
    r.polledAt = r.s;
}

// One step of any kind: where the pipeline fills or drains, or a poll's way
// down the bands overlaps either.
ORVANE_ALWAYS_INLINE void anyStep(LaneRun &r) noexcept {
    const bool sampled = r.s < r.count; // band 0 has a sample
    if (sampled && r.polls.due()) pollAt(r);
    const std::ptrdiff_t reached = r.s - r.polledAt; // the band the last poll reaches at this step
    const Inputs in = inputsOf(r.p, sampled ? static_cast<double>(r.input[r.s]) : 0.0);
    if (reached <= depth) meetPoll(r.filters, reached, r.changes, r.c, r.p);
    if (r.s < depth || !sampled) {
        partialStep(r.c, r.p, in, r.s, r.count, r.output); // some bands have no sample at this step
    } else {
        r.output[r.s - depth] = static_cast<float>(step(r.c, r.p, in));
    }
    if (sampled) r.polls.processed(1);
    ++r.s;
}

// Filling, fast, where the first poll falls at the first sample or after the
// fill: band k starts at step k.
ORVANE_ALWAYS_INLINE void fillAtStart(LaneRun &r) noexcept {
    if (r.polls.due()) {
        pollAt(r);
        fill<true>(r.filters, r.changes, r.c, r.p, r.input);
    } else {
        fill<false>(r.filters, r.changes, r.c, r.p, r.input);
    }
    r.s = depth;
    r.polls.processed(depth);
}

// The poll, and its way down the bands, one band a step, every band busy.
ORVANE_ALWAYS_INLINE void pollDownTheBands(LaneRun &r) noexcept {
    pollAt(r);
    pollStep<0>(r.filters, r.changes, r.c, r.p, r.input, r.output, r.s);
    pollStep<1>(r.filters, r.changes, r.c, r.p, r.input, r.output, r.s + 1);
    pollStep<2>(r.filters, r.changes, r.c, r.p, r.input, r.output, r.s + 2);
    pollStep<3>(r.filters, r.changes, r.c, r.p, r.input, r.output, r.s + 3);
    pollStep<4>(r.filters, r.changes, r.c, r.p, r.input, r.output, r.s + 4);
    r.s += depth + 1;
    r.polls.processed(depth + 1);
}

// Every band busy and no poll in the way: on to the next poll.
ORVANE_ALWAYS_INLINE void runToNextPoll(LaneRun &r) noexcept {
    const std::ptrdiff_t from = r.s, end = std::min(r.count, r.s + r.polls.samplesToNextPoll());
    run(r.c, r.p, r.input, r.output, r.s, end);
    r.s = end;
    r.polls.processed(end - from);
}

// Draining, fast, where no poll is on its way down: after the last sample,
// the bands after band k have one at step count + k.
ORVANE_ALWAYS_INLINE void drainAtEnd(LaneRun &r) noexcept {
    drainStep<0>(r.c, r.p, r.output, r.count);
    drainStep<1>(r.c, r.p, r.output, r.count);
    drainStep<2>(r.c, r.p, r.output, r.count);
    drainStep<3>(r.c, r.p, r.output, r.count);
    r.s = r.count + depth;
}

} // namespace

std::ptrdiff_t filterLanes(BandFilter *const filters[], PollSchedule &polls, const float *input, float *output,
                           std::ptrdiff_t count) noexcept {
    LaneRun r = {filters, polls, input, output, count, {}, {}, {0, 0}, 0, -depth - 1};
    load(filters, r.c, r.p);
    if (count >= depth && (polls.due() || polls.samplesToNextPoll() > depth)) fillAtStart(r);
    while (r.s < depth) anyStep(r);
    while (r.s < count) {
        if (r.s - r.polledAt <= depth || (polls.due() && r.s + depth >= count)) {
            anyStep(r);
        } else if (polls.due()) {
            pollDownTheBands(r);
        } else {
            runToNextPoll(r);
        }
    }
    if (r.s - r.polledAt > depth) drainAtEnd(r);
    while (r.s < count + depth) anyStep(r);
    store(filters, r.p);
    return count;
}

bool filterSilenceLanes(BandFilter *const filters[], const float *input, float *output,
                        std::ptrdiff_t count) noexcept {
    Coefficients c;
    Pipeline p;
    NotedSteps noted;
    load(filters, c, p);
    fill<false>(filters, {0, 0}, c, p, input, &noted);
    run(c, p, input, output, depth, count, &noted);
    drainStep<0>(c, p, output, count, &noted);
    drainStep<1>(c, p, output, count, &noted);
    drainStep<2>(c, p, output, count, &noted);
    drainStep<3>(c, p, output, count, &noted);
    store(filters, p);

    // A band none of whose outputs is within the rest bound keeps every
    // sample of the piece from meeting the bands at rest. Band 4's first, from
    // its outputs as floats: rounding keeps the order, so a float beyond the
    // bound so rounded comes from a double beyond the bound.
    if (allBeyond(output, count, static_cast<float>(restBound))) return true;
    // Then bands 0-3 by the least of each lane's outputs. A lane's least also
    // takes in the steps at which it had no sample, where it kept an output
    // of before: a smaller least, and so never a rest missed. A NaN, never
    // within, is passed over.
    __m256d least = _mm256_set1_pd(__builtin_inf());
    for (std::ptrdiff_t t = 0; t < count + depth; ++t) {
        least = _mm256_min_pd(laneArithmetic::magnitude(_mm256_load_pd(noted.outputs[t])), least);
    }
    const __m128d pairs = _mm_max_pd(_mm256_castpd256_pd128(least), _mm256_extractf128_pd(least, 1));
    return _mm_cvtsd_f64(_mm_max_sd(pairs, _mm_unpackhi_pd(pairs, pairs))) > restBound;
}

ORVANE_END_FUSED_CODE

#endif
