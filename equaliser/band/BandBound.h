// How loud a band may ring: no louder than its present design could make of
// its recent input, with a margin. A fixed design never gets there; a band
// whose coefficients change faster than it settles can, and is restarted.
//
// Each poll judges every band on its own: the limit is
//   margin × max(largest gain over frequency, 1) × recent input peak,
// where the recent peak is the band's largest input magnitude since the last
// poll, or the peak held at the last poll times the design's decay, whichever
// is larger. The decay is the slowest pole's radius to the 16th power per
// poll, so the held peak falls half as fast as the band rings down. For a
// fixed design the history then stays below the sum over m of |h[m]| times the
// decay undone for input m samples back, which the unit tests show is at
// most 7.14 × max(gain, 1) over the design grid (a narrow all-pass): the
// margin of 8 is never reached. A design whose poles round onto the unit
// circle (a band many octaves wide near Nyquist) counts its decay as none,
// and is restarted whenever it outgrows its limit. The peak counted as a
// band's input is capped by what the band before could legitimately have
// passed on, so a band rung up by automation does not leave the bands after
// it a raised limit; a band beyond its limit restarts with the bands after
// it, which it has been feeding (BandHistories.h).
//
// That limit holds what any input could make of a fixed design, and a narrow
// band under it rings for seconds: what a leap leaves in its history may stay
// at twice the settled filter's loudness. So a band whose poles leapt, at a
// redesign, far beyond their distance from the unit circle (BandFilter.cpp)
// is judged more strictly until its resonance has turned a quarter cycle at
// the new frequency, by when what its old history sets ringing has reached
// its height: against leapMargin × max(gain, 1) × its input peak since the last
// poll, the peak counted no higher than max(gain, 1) × the band before's
// peak so counted, which is what the settled designs make of a steady input.
// No held peak: what the old designs were fed says nothing of the new one.
// Fixed controls and glides slower than the bands' own widths never leap.
//
// A second limit keeps the output within the float range: a band may hold no
// more than the float range divided by margin × gain of every band after it,
// so the ringing of a huge input is cut where the float range could no longer
// carry it, and the output is finite again one poll after the input is.
#pragma once

#include <cstdint>

namespace bandBound {

// The polls that judge a band come this many samples apart.
constexpr int32_t samplesPerPoll = 32;

constexpr double margin = 8.0; // a power of two: limitPerPeak / margin is max(gain, 1) to the bit

// After a leap: 12 dB over what the settled design makes of a steady input.
constexpr double leapMargin = 4.0;

// A band this quiet is never beyond its limit: far below anything a float
// output shows after five bands, and above the faded bound.
constexpr double floor = 1e-12;

// The float range: a finite sample's largest magnitude, and what a band's
// output may reach at the end of the cascade.
constexpr double floatRange = 0x1.fffffep127; // FLT_MAX

// Whether a section's poles lie inside the unit circle.
inline bool stable(double a1, double a2) noexcept {
    return __builtin_fabs(a2) < 1.0 && __builtin_fabs(a1) < 1.0 + a2;
}

inline double smaller(double a, double b) noexcept { return b < a ? b : a; }
inline double larger(double a, double b) noexcept { return a > b ? a : b; }

// What a design contributes to the bound, worked out when it is made, so a
// poll only multiplies.
struct SectionBound {
    double largestGain = 1.0;
    double limitPerPeak = margin;       // margin × max(largestGain, 1)
    double headroomShare = 1.0 / margin; // its inverse: what the band leaves of the float range to the bands before
    double peakDecay = 0.0;
    double ceilingPerLimit = __builtin_inf(); // 1 / peakDecay
};

// The slowest pole's radius to the 16th power: the held peak's decay per poll.
inline double peakDecayOf(double a1, double a2) noexcept {
    const double discriminant = a1 * a1 - 4.0 * a2;
    double decay;
    if (discriminant < 0.0) {
        // Complex poles: a2 is the radius squared.
        decay = a2 * a2;
        decay *= decay;
        decay *= decay;
    } else {
        decay = 0.5 * (__builtin_fabs(a1) + __builtin_sqrt(discriminant));
        decay *= decay;
        decay *= decay;
        decay *= decay;
        decay *= decay;
    }
    return decay >= 0.0 && decay < 1.0 ? decay : 1.0;
}

// `largestGain`: the section's largest gain over frequency, known in closed
// form for every design (BandFilter). Inline, as a design's parts all are: in
// the 32-bit builds a call returns its double through the x87 stack.
inline SectionBound sectionBoundOf(double largestGain, double a1, double a2) noexcept {
    SectionBound bound;
    bound.largestGain = largestGain;
    bound.limitPerPeak = margin * larger(bound.largestGain, 1.0);
    bound.headroomShare = 1.0 / bound.limitPerPeak;
    bound.peakDecay = peakDecayOf(a1, a2);
    bound.ceilingPerLimit = bound.peakDecay > 0.0 ? 1.0 / bound.peakDecay : __builtin_inf();
    return bound;
}

// One band's judgement at a poll, computed alike by every kernel.
struct Judgement {
    double limit;         // on every history value of the band (a NaN is beyond it)
    double heldPeak;      // the band's held input peak until the next poll
    double inputCeiling;  // the most the band can pass on to the next until the next poll
    double steadyCeiling; // what its design makes of its steadily counted input: the next band's count
};

// What a band passes on to the next, and what the first band's input can
// hold: any float.
struct Ceilings {
    double input, steady;
};
constexpr Ceilings firstCeilings = {floatRange, floatRange};

// `peak`: the band's input peak since the last poll; `held`: the peak held
// at the last poll; `from`: what the band before could pass on; `headroom`:
// what the bands after it leave of the float range; `leapt`: the band is
// within a quarter turn of a leap. Only the new peak is capped: the held one
// was capped when it was new.
inline Judgement judge(const SectionBound &bound, double peak, double held, Ceilings from, double headroom,
                       bool leapt) noexcept {
    const double recent = larger(smaller(peak, from.input), held);
    const double limit = smaller(larger(bound.limitPerPeak * recent, floor), headroom);
    const double steadyGain = bound.limitPerPeak * (1.0 / margin);
    const double steady = steadyGain * smaller(recent, from.steady);
    // Within the poll interval a band may pass on up to one decay more than
    // its limit: its oldest inputs have been decayed once more at this poll.
    // No input is counted as more than a float holds, so that the held peak
    // stays finite.
    return {leapt ? smaller(limit, larger(leapMargin * steady, floor)) : limit, recent * bound.peakDecay,
            smaller(limit * bound.ceilingPerLimit, floatRange), smaller(steady, floatRange)};
}

} // namespace bandBound
