// The equaliser's process function. It never allocates, locks or calls the host.
//
// The band histories are copied into locals once per call and filtered in
// counted loops without a test per sample, two samples at a time; polls are
// settled inside those loops, designs included, while no design can change a
// type. The histories go back to the bands only around a design that may
// change a type, and at the end of the call. On processors with AVX2 and FMA a
// second copy of the same loop, compiled for them, fuses each multiply with its
// addition.
#include "Module.h"
#include "SampleLoopArithmetic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ORVANE_HAS_FUSED_PATH 1
#define ORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define ORVANE_HAS_FUSED_PATH 0
#define ORVANE_ALWAYS_INLINE inline
#endif

namespace {

// An output slot within this of zero counts as silence already written.
constexpr double silenceBound = 1e-18;
// The same bound for a float compared as a float: 1e-18 rounds up to this
// float, and the float below it is already below 1e-18.
constexpr float silenceBoundFloat = 1e-18f;
// Control streams carry a tenth of the design value.
constexpr double controlScale = 10.0;

bool isSilent(float slot) noexcept {
    const double value = slot;
    return value > -silenceBound && value < silenceBound; // a NaN is not silent
}

// Copies the zero input over the output from `i` for as long as the input is
// zero and the output slot already near-silent; returns where that stops.
std::ptrdiff_t copySilence(const float *input, float *output, std::ptrdiff_t i, std::ptrdiff_t end) noexcept {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 bound = _mm_set1_ps(silenceBoundFloat);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (; i + 4 <= end; i += 4) {
        const __m128 x = _mm_loadu_ps(input + i);
        const __m128 slot = _mm_loadu_ps(output + i);
        const __m128 skip = _mm_and_ps(_mm_cmpeq_ps(x, zero), _mm_cmplt_ps(_mm_and_ps(slot, magnitude), bound));
        if (_mm_movemask_ps(skip) != 0xf) break;
        _mm_storeu_ps(output + i, x); // keeps the sign of a -0.0
    }
#endif
    for (; i < end && input[i] == 0.0f && isSilent(output[i]); ++i) output[i] = input[i];
    return i;
}

struct Section {
    double b0, b1, b2, a1, a2;
};

ORVANE_ALWAYS_INLINE Section sectionOf(const BandFilter &band) noexcept {
    return Section{band.b0, band.b1, band.b2, band.a1, band.a2};
}

// 32-bit x86 has eight vector registers, x86-64 sixteen.
#if defined(__i386__)
constexpr bool fewVectorRegisters = true;
#else
constexpr bool fewVectorRegisters = false;
#endif

// How the five products of one output are summed. Each policy gives the same
// value up to the rounding of the intermediate sums. `pairsBandByBand` says
// how two samples at a time are stepped best with it (see stepPair).
struct SeparateRounding {
    static constexpr bool pairsBandByBand = false;

    static ORVANE_ALWAYS_INLINE double output(const Section &s, double x, double x1, double x2, double y1,
                                              double y2) noexcept {
        return BandFilter::directFormOutput(s.b0, s.b1, s.b2, s.a1, s.a2, x, x1, x2, y1, y2);
    }
};

#if ORVANE_HAS_FUSED_PATH
// Only ever inlined into the loop compiled for FMA, where the builtin is one
// instruction.
struct FusedRounding {
    static constexpr bool pairsBandByBand = fewVectorRegisters;

    static ORVANE_ALWAYS_INLINE double output(const Section &s, double x, double x1, double x2, double y1,
                                              double y2) noexcept {
        double sum = s.b2 * x2;
        sum = __builtin_fma(-s.a2, y2, sum);
        sum = __builtin_fma(s.b1, x1, sum);
        sum = __builtin_fma(-s.a1, y1, sum);
        return __builtin_fma(s.b0, x, sum); // the input last, as in the separate sum
    }
};
#endif

// The five bands' histories in locals. Band k+1's input history is band k's
// output history: the same values, nudged alike. So the first band's input
// history and the five output histories carry all twenty values, as long as
// the bands agree on them; they stop agreeing for two samples after a type
// change clears a band.
struct History {
    double x1, x2;
    double y1[bandCount], y2[bandCount];
};

// Checked at every call, so without a branch per value: the bits of each
// band's input history against those of the band before's output history.
bool historiesAgree(BandFilter *const bands[]) noexcept {
#if defined(__SSE2__)
    __m128i difference = _mm_setzero_si128();
    for (int32_t k = 1; k < bandCount; ++k) {
        const BandFilter &band = *bands[k], &before = *bands[k - 1];
        const __m128d input = _mm_loadh_pd(_mm_load_sd(&band.x1), &band.x2);
        const __m128d output = _mm_loadh_pd(_mm_load_sd(&before.y1), &before.y2);
        difference = _mm_or_si128(difference, _mm_xor_si128(_mm_castpd_si128(input), _mm_castpd_si128(output)));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(difference, _mm_setzero_si128())) == 0xffff;
#else
    const auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int32_t k = 1; k < bandCount; ++k) {
        if (!sameBits(bands[k]->x1, bands[k - 1]->y1) || !sameBits(bands[k]->x2, bands[k - 1]->y2)) return false;
    }
    return true;
#endif
}

void loadHistory(History &history, BandFilter *const bands[]) noexcept {
    history.x1 = bands[0]->x1;
    history.x2 = bands[0]->x2;
    for (int32_t k = 0; k < bandCount; ++k) {
        history.y1[k] = bands[k]->y1;
        history.y2[k] = bands[k]->y2;
    }
}

void storeHistory(const History &history, BandFilter *const bands[]) noexcept {
    double x1 = history.x1, x2 = history.x2;
    for (int32_t k = 0; k < bandCount; ++k) {
        BandFilter &band = *bands[k];
        band.x1 = x1;
        band.x2 = x2;
        band.y1 = x1 = history.y1[k];
        band.y2 = x2 = history.y2[k];
    }
}

ORVANE_ALWAYS_INLINE void nudgeOutputHistories(History &history, double amount) noexcept {
    for (int32_t k = 0; k < bandCount; ++k) {
        history.y1[k] += amount;
        history.y2[k] += amount;
    }
}

ORVANE_ALWAYS_INLINE void nudgeHistory(History &history, double amount) noexcept {
    history.x1 += amount;
    history.x2 += amount;
    nudgeOutputHistories(history, amount);
}

// One sample through the five bands without shifting the output histories:
// the outputs go into the slots of the values two back, which this sample is
// the last to need. So `Flipped` says which slot holds the newer value, and
// two steps, one of each, leave them as two shifting steps would. The same sums,
// without copying ten values at every sample. The coefficients are read where
// the bands keep them: a copy in locals would be written just before the loop
// reads it, and a wide copy read back narrow stalls.
template <class Rounding, bool Flipped>
ORVANE_ALWAYS_INLINE double stepInPlace(BandFilter *const bands[], History &history, double x, double in1,
                                        double in2) noexcept {
    double sample = x;
    for (int32_t k = 0; k < bandCount; ++k) {
        double &newer = Flipped ? history.y2[k] : history.y1[k];
        double &older = Flipped ? history.y1[k] : history.y2[k];
        const double y = Rounding::output(sectionOf(*bands[k]), sample, in1, in2, newer, older);
        in1 = newer;
        in2 = older;
        older = y;
        sample = y;
    }
    return sample;
}

// One sample through the five bands, the output histories shifted as the
// bands' own would be; in1 and in2 are the first band's input history. Written
// out rather than as stepInPlace and a swap of the slots: the 32-bit builds
// ran the decay tail 5% slower that way.
template <class Rounding>
ORVANE_ALWAYS_INLINE double stepCascade(BandFilter *const bands[], History &history, double x, double in1,
                                        double in2) noexcept {
    double sample = x;
    for (int32_t k = 0; k < bandCount; ++k) {
        const double y = Rounding::output(sectionOf(*bands[k]), sample, in1, in2, history.y1[k], history.y2[k]);
        in1 = history.y1[k];
        in2 = history.y2[k];
        history.y2[k] = history.y1[k];
        history.y1[k] = y;
        sample = y;
    }
    return sample;
}

template <class Rounding>
ORVANE_ALWAYS_INLINE double stepCascade(BandFilter *const bands[], History &history, double x) noexcept {
    const double y = stepCascade<Rounding>(bands, history, x, history.x1, history.x2);
    history.x2 = history.x1;
    history.x1 = x;
    return y;
}

// Two samples through the five bands, a band at a time: the band's
// coefficients and histories serve both samples while they are at hand. The
// same sums as two calls of stepCascade.
template <class Rounding>
ORVANE_ALWAYS_INLINE void stepBandByBand(BandFilter *const bands[], History &history, double &first,
                                         double &second) noexcept {
    double in1 = history.x1, in2 = history.x2;
    history.x1 = second;
    history.x2 = first;
    for (int32_t k = 0; k < bandCount; ++k) {
        const Section section = sectionOf(*bands[k]);
        const double newer = history.y1[k], older = history.y2[k];
        const double yFirst = Rounding::output(section, first, in1, in2, newer, older);
        const double ySecond = Rounding::output(section, second, first, in1, yFirst, newer);
        history.y1[k] = ySecond;
        history.y2[k] = yFirst;
        in1 = newer;
        in2 = older;
        first = yFirst;
        second = ySecond;
    }
}

// The same for two nudged samples, each nudge made where it is first needed,
// with the first band's input history at (once, twice) at both samples.
template <class Rounding>
ORVANE_ALWAYS_INLINE void stepNudgedBandByBand(BandFilter *const bands[], History &history, double nudge,
                                               double once, double twice, double &first, double &second) noexcept {
    // The band before's output history as this band sees it at each sample.
    double in1First = once, in2First = twice, in1Second = once, in2Second = twice;
    for (int32_t k = 0; k < bandCount; ++k) {
        const Section section = sectionOf(*bands[k]);
        const double newerFirst = history.y1[k] + nudge, olderFirst = history.y2[k] + nudge;
        const double yFirst = Rounding::output(section, first, in1First, in2First, newerFirst, olderFirst);
        const double newerSecond = yFirst + nudge, olderSecond = newerFirst + nudge;
        const double ySecond = Rounding::output(section, second, in1Second, in2Second, newerSecond, olderSecond);
        history.y1[k] = ySecond;
        history.y2[k] = newerSecond;
        in1First = newerFirst;
        in2First = olderFirst;
        in1Second = newerSecond;
        in2Second = olderSecond;
        first = yFirst;
        second = ySecond;
    }
}

// How two samples at a time are filtered. With sixteen vector registers the
// histories stay in registers and stepping sample by sample in place is
// fastest. With the eight of a 32-bit build most values live on the stack;
// there the fused loop goes band by band, reading each coefficient and history
// once for both samples (side by side: steady 6% faster, the decay tail under
// Wine from 1.12-1.20 to 1.03-1.08 of steady), while the separate loop, with
// twice the instructions to schedule, is 5-8% faster in place.
// Filters input[0] and input[1] into output[0] and output[1].
template <class Rounding>
ORVANE_ALWAYS_INLINE void stepPair(BandFilter *const bands[], History &history, const float *input,
                                   float *output) noexcept {
    if constexpr (Rounding::pairsBandByBand) {
        double first = input[0], second = input[1];
        stepBandByBand<Rounding>(bands, history, first, second);
        output[0] = static_cast<float>(first);
        output[1] = static_cast<float>(second);
    } else {
        const double first = input[0], second = input[1];
        output[0] = static_cast<float>(stepInPlace<Rounding, false>(bands, history, first, history.x1, history.x2));
        output[1] = static_cast<float>(stepInPlace<Rounding, true>(bands, history, second, first, history.x1));
        history.x2 = first;
        history.x1 = second;
    }
}

// The same for two samples of a nudged run from its third sample on, each
// nudged first.
template <class Rounding>
ORVANE_ALWAYS_INLINE void stepNudgedPair(BandFilter *const bands[], History &history, double nudge, double once,
                                         double twice, const float *input, float *output) noexcept {
    if constexpr (Rounding::pairsBandByBand) {
        double first = input[0], second = input[1];
        stepNudgedBandByBand<Rounding>(bands, history, nudge, once, twice, first, second);
        output[0] = static_cast<float>(first);
        output[1] = static_cast<float>(second);
    } else {
        nudgeOutputHistories(history, nudge);
        output[0] = static_cast<float>(stepInPlace<Rounding, false>(bands, history, input[0], once, twice));
        nudgeOutputHistories(history, nudge);
        output[1] = static_cast<float>(stepInPlace<Rounding, true>(bands, history, input[1], once, twice));
    }
}

// The bands themselves, for the samples in which their histories disagree.
template <class Rounding> ORVANE_ALWAYS_INLINE double stepBands(BandFilter *const bands[], double x) noexcept {
    for (int32_t k = 0; k < bandCount; ++k) {
        BandFilter &band = *bands[k];
        const Section section = sectionOf(band);
        const double y = Rounding::output(section, x, band.x1, band.x2, band.y1, band.y2);
        band.x2 = band.x1;
        band.x1 = x;
        band.y2 = band.y1;
        band.y1 = y;
        x = y;
    }
    return x;
}

// The length of the run from `i` (before `end`) whose input samples are all
// nonzero: those are filtered with no test at all.
std::ptrdiff_t signalRun(const float *input, std::ptrdiff_t i, std::ptrdiff_t end) noexcept {
    const std::ptrdiff_t start = i;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= end; i += 4) {
        if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(input + i), zero)) != 0) break;
    }
#endif
    while (i < end && input[i] != 0.0f) ++i;
    return i - start;
}

// The length of the run from `i` whose inputs are zero over output slots that
// are not silent: every one of those is nudged and filtered.
std::ptrdiff_t nudgedRun(const float *input, const float *output, std::ptrdiff_t i, std::ptrdiff_t end) noexcept {
    const std::ptrdiff_t start = i;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 bound = _mm_set1_ps(silenceBoundFloat);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    for (; i + 4 <= end; i += 4) {
        const __m128 slot = _mm_loadu_ps(output + i);
        // Not silent: not below the bound, NaN included.
        const __m128 loud = _mm_cmpnlt_ps(_mm_and_ps(slot, magnitude), bound);
        if (_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(_mm_loadu_ps(input + i), zero), loud)) != 0xf) break;
    }
#endif
    while (i < end && input[i] == 0.0f && !isSilent(output[i])) ++i;
    return i - start;
}

// Band k's control samples at `position`, or false when one of its buffers is
// unbound: such a band is not polled.
struct BandControls {
    float frequency, gain, bandwidth;
    int16_t type;
};

bool isPolled(const BandPins &pins) noexcept {
    return pins.freqBuffer != nullptr && pins.gainBuffer != nullptr && pins.bwBuffer != nullptr;
}

bool readControls(const Module &module, int32_t k, std::ptrdiff_t position, BandControls &controls) noexcept {
    const BandPins &pins = module.bandPins[k];
    if (!isPolled(pins)) return false;
    controls = BandControls{pins.freqBuffer[position], pins.gainBuffer[position], pins.bwBuffer[position], pins.type};
    return true;
}

// Written as "differs" so that a NaN always counts as a change; combined
// without short-circuits, since it runs at every poll and nearly always finds
// nothing.
bool differsFromLastDesign(const Module &module, int32_t k, const BandControls &c) noexcept {
    return (c.frequency != module.lastFreq[k]) | (c.gain != module.lastGain[k]) | (c.bandwidth != module.lastBw[k]) |
           (c.type != module.lastType[k]);
}

// The bands that a poll at `position` designs, one bit each.
uint32_t changedBands(const Module &module, std::ptrdiff_t position) noexcept {
    uint32_t changed = 0;
    for (int32_t k = 0; k < bandCount; ++k) {
        BandControls controls;
        if (readControls(module, k, position, controls) && differsFromLastDesign(module, k, controls)) {
            changed |= 1u << k;
        }
    }
    return changed;
}

// True when a poll in this call may change a band's type, and so clear that
// band's histories: the type pins only change between calls.
bool typeMayChange(const Module &module) noexcept {
    for (int32_t k = 0; k < bandCount; ++k) {
        const BandPins &pins = module.bandPins[k];
        // The types first: they nearly always match, and then the buffers
        // need not be looked at.
        if (pins.type != module.bands[k]->currentType && isPolled(pins)) return true;
    }
    return false;
}

// Where the polls fall: the control read position of the next poll and the
// processed samples since the last one.
struct PollClock {
    std::ptrdiff_t position;
    int32_t counter;
};

// Designs the bands named (one bit each, as changedBands answers) from their
// controls at `position`.
using PollFunction = void (*)(Module &module, std::ptrdiff_t position, uint32_t bands) noexcept;

// Filters a run of samples, at most [0, limit), in pieces that end at polls,
// and settles every poll on the way, so that the histories stay in locals
// across them: only while no design can change a type, which would clear a
// band's histories. `runLength(from, to)` finds how far the run goes within a
// piece, and `filter(from, to)` filters it. Answers the samples done.
template <class RunLength, class Filter>
ORVANE_ALWAYS_INLINE std::ptrdiff_t throughPolls(Module &module, PollClock &clock, std::ptrdiff_t limit,
                                                 PollFunction poll, RunLength runLength, Filter filter) noexcept {
    std::ptrdiff_t done = 0;
    for (;;) {
        const bool pollDue = clock.counter >= pollInterval;
        const std::ptrdiff_t stop =
            std::min<std::ptrdiff_t>(limit, done + (pollDue ? pollInterval : pollInterval - clock.counter));
        const std::ptrdiff_t reached = done + runLength(done, stop);
        // A poll comes with the sample that it filters: none if the run ends first.
        if (reached == done) return done;
        if (pollDue) {
            // The designs come before the poll's sample, so they filter it.
            if (const uint32_t changed = changedBands(module, clock.position)) poll(module, clock.position, changed);
            clock.position += pollInterval;
            clock.counter = 0;
        }
        filter(done, reached);
        clock.counter += static_cast<int32_t>(reached - done);
        done = reached;
        if (reached != stop || done == limit) return done;
    }
}

// A run of nonzero input: counted loops with no test per sample.
template <class Rounding>
ORVANE_ALWAYS_INLINE std::ptrdiff_t filterSignalRun(Module &module, PollClock &clock, PollFunction poll,
                                                    History &history, const float *input, float *output,
                                                    std::ptrdiff_t limit, double &lastSample) noexcept {
    BandFilter *const *const bands = module.bands;
    const std::ptrdiff_t done = throughPolls(
        module, clock, limit, poll, [&](std::ptrdiff_t from, std::ptrdiff_t to) { return signalRun(input, from, to); },
        [&](std::ptrdiff_t from, std::ptrdiff_t to) {
            std::ptrdiff_t i = from;
            for (; i + 2 <= to; i += 2) stepPair<Rounding>(bands, history, input + i, output + i);
            if (i < to) output[i] = static_cast<float>(stepCascade<Rounding>(bands, history, input[i]));
        });
    if (done > 0) lastSample = history.y1[bandCount - 1]; // the last band's output is the last sample
    return done;
}

// A run of zero input, every sample nudged. From its third sample on, the first
// band's input history is the same every time: the zero before, nudged once, is
// exactly the nudge, and the one before that, nudged twice, exactly twice it.
// A run that carries on one cut at a poll starts in that state already.
template <class Rounding>
ORVANE_ALWAYS_INLINE std::ptrdiff_t filterNudgedRun(Module &module, PollClock &clock, PollFunction poll,
                                                    History &history, const float *input, float *output,
                                                    std::ptrdiff_t limit, double nudge, double &lastSample) noexcept {
    BandFilter *const *const bands = module.bands;
    const std::ptrdiff_t done = throughPolls(
        module, clock, limit, poll,
        [&](std::ptrdiff_t from, std::ptrdiff_t to) { return nudgedRun(input, output, from, to); },
        [&](std::ptrdiff_t from, std::ptrdiff_t to) {
            const bool zerosBefore = history.x1 == 0.0 && history.x2 == nudge;
            const std::ptrdiff_t ordinary = zerosBefore ? from : std::min<std::ptrdiff_t>(to, from + 2);
            for (std::ptrdiff_t i = from; i < ordinary; ++i) {
                nudgeHistory(history, nudge);
                output[i] = static_cast<float>(stepCascade<Rounding>(bands, history, input[i]));
            }
            if (to > ordinary) {
                const double once = history.x1 + nudge, twice = history.x2 + nudge;
                std::ptrdiff_t i = ordinary;
                for (; i + 2 <= to; i += 2) {
                    stepNudgedPair<Rounding>(bands, history, nudge, once, twice, input + i, output + i);
                }
                if (i < to) {
                    nudgeOutputHistories(history, nudge);
                    output[i] = static_cast<float>(stepCascade<Rounding>(bands, history, input[i], once, twice));
                }
                history.x1 = input[to - 1];
                history.x2 = once;
            }
        });
    if (done > 0) lastSample = history.y1[bandCount - 1];
    return done;
}

// Asks for the control samples of this call's later polls now: with many
// instances their buffers are out of cache, and each poll would otherwise wait
// for fifteen lines in the middle of the filtering. Only a hint: nothing is read.
void prefetchLaterPolls(const Module &module, std::ptrdiff_t firstPollSample, std::ptrdiff_t firstPosition,
                        std::ptrdiff_t end) noexcept {
#if defined(__GNUC__)
    for (std::ptrdiff_t sample = firstPollSample + pollInterval, position = firstPosition + pollInterval; sample < end;
         sample += pollInterval, position += pollInterval) {
        for (const BandPins &pins : module.bandPins) {
            if (!isPolled(pins)) continue;
            __builtin_prefetch(pins.freqBuffer + position);
            __builtin_prefetch(pins.gainBuffer + position);
            __builtin_prefetch(pins.bwBuffer + position);
        }
    }
#else
    (void)module, (void)firstPollSample, (void)firstPosition, (void)end;
#endif
}

template <class Rounding>
ORVANE_ALWAYS_INLINE void filterBlock(Module &module, int32_t startOffset, int32_t sampleCount,
                                      PollFunction poll) noexcept {
    const float *const input = module.inputBuffer;
    float *const output = module.outputBuffer;
    BandFilter *const *const bands = module.bands;
    const double nudge = 2.0 * antiDenormalOffset;

    const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(startOffset) + sampleCount;
    std::ptrdiff_t i = startOffset;
    // All 15 control read positions move together, so one index serves them.
    PollClock clock{startOffset, module.pollCounter};
    double lastSample = module.workSample;

    History history;
    loadHistory(history, bands);
    bool agreed = historiesAgree(bands);
    bool typeChanges = typeMayChange(module);
    prefetchLaterPolls(module, i + std::max<int32_t>(pollInterval - clock.counter, 0), clock.position, end);

    while (i < end) {
        const float x = input[i];
        if (x == 0.0f && isSilent(output[i])) {
            const std::ptrdiff_t silentEnd = copySilence(input, output, i, end);
            clock.position += silentEnd - i;
            lastSample = input[silentEnd - 1];
            i = silentEnd;
            continue;
        }

        if (agreed && !typeChanges) {
            // Each run is found a piece at a time as it is filtered; a zero
            // input here is over a slot that is not silent. No design touches
            // the histories, so a poll may come before its sample's nudge.
            if (x != 0.0f) {
                i += filterSignalRun<Rounding>(module, clock, poll, history, input + i, output + i, end - i,
                                               lastSample);
            } else {
                i += filterNudgedRun<Rounding>(module, clock, poll, history, input + i, output + i, end - i, nudge,
                                               lastSample);
            }
            continue;
        }

        // One sample at a time: a poll that may change a type, or bands whose
        // histories disagree.
        if (x == 0.0f) {
            if (agreed) {
                nudgeHistory(history, nudge);
            } else {
                for (BandFilter *band : module.bands) band->nudgeHistory(nudge);
            }
        }
        if (clock.counter >= pollInterval) {
            // The designs come before this sample's filtering, so they filter it.
            if (agreed) {
                // A type change clears that band's histories, so they go back first.
                storeHistory(history, bands);
                poll(module, clock.position, changedBands(module, clock.position));
                agreed = historiesAgree(bands);
                if (agreed) loadHistory(history, bands); // the bands cleared may all agree again
            } else {
                poll(module, clock.position, changedBands(module, clock.position));
            }
            typeChanges = typeMayChange(module);
            clock.position += pollInterval;
            clock.counter = 0;
        }
        ++clock.counter;
        if (agreed) {
            lastSample = stepCascade<Rounding>(bands, history, x);
        } else {
            lastSample = stepBands<Rounding>(bands, x);
            agreed = historiesAgree(bands);
            if (agreed) loadHistory(history, bands);
        }
        output[i] = static_cast<float>(lastSample);
        ++i;
    }
    if (agreed) storeHistory(history, bands);
    module.pollCounter = clock.counter;
    module.workSample = lastSample;
}

using BlockFunction = void (*)(Module &module, int32_t startOffset, int32_t sampleCount, PollFunction poll) noexcept;

void filterBlockSeparate(Module &module, int32_t startOffset, int32_t sampleCount, PollFunction poll) noexcept {
    filterBlock<SeparateRounding>(module, startOffset, sampleCount, poll);
}

#if ORVANE_HAS_FUSED_PATH
__attribute__((target("avx2,fma"))) void filterBlockFused(Module &module, int32_t startOffset, int32_t sampleCount,
                                                            PollFunction poll) noexcept {
    filterBlock<FusedRounding>(module, startOffset, sampleCount, poll);
}
#endif

bool fusedSupported() noexcept {
#if ORVANE_HAS_FUSED_PATH
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

BlockFunction blockFunctionFor(SampleLoopArithmetic arithmetic) noexcept {
#if ORVANE_HAS_FUSED_PATH
    if (arithmetic == SampleLoopArithmetic::Fused) return &filterBlockFused;
#endif
    (void)arithmetic;
    return &filterBlockSeparate;
}

// Chosen at the first initialise of any instance rather than while the library
// loads, so that loading runs no code of ours. Until then (and on processors
// without AVX2 and FMA) the plain path, which every SSE2 processor runs.
bool arithmeticChosen = false;
SampleLoopArithmetic chosenArithmetic = SampleLoopArithmetic::Separate;
BlockFunction chosenBlockFunction = &filterBlockSeparate;

void useArithmetic(SampleLoopArithmetic arithmetic) noexcept {
    chosenArithmetic = arithmetic;
    chosenBlockFunction = blockFunctionFor(arithmetic);
    arithmeticChosen = true;
}

} // namespace

void chooseSampleLoopArithmetic() noexcept {
    if (arithmeticChosen) return;
    useArithmetic(fusedSupported() ? SampleLoopArithmetic::Fused : SampleLoopArithmetic::Separate);
}

SampleLoopArithmetic sampleLoopArithmetic() noexcept { return chosenArithmetic; }

bool selectSampleLoopArithmetic(SampleLoopArithmetic arithmetic) noexcept {
    if (arithmetic == SampleLoopArithmetic::Fused && !fusedSupported()) return false;
    useArithmetic(arithmetic);
    return true;
}

void Module::pollControls(std::ptrdiff_t position, uint32_t changed) noexcept {
    for (int32_t k = 0; k < bandCount; ++k) {
        if ((changed >> k & 1u) == 0) continue;
        BandControls c;
        if (!readControls(*this, k, position, c)) continue; // not so for a band named: it is polled
        lastFreq[k] = c.frequency;
        lastGain[k] = c.gain;
        lastBw[k] = c.bandwidth;
        lastType[k] = c.type;
        bands[k]->design(c.type, static_cast<float>(controlScale * c.frequency),
                         static_cast<float>(controlScale * c.bandwidth), static_cast<float>(controlScale * c.gain));
    }
}

void Module::processBlock(int32_t startOffset, int32_t sampleCount) {
    if (sampleCount <= 0) return;
    if (inputBuffer == nullptr || outputBuffer == nullptr) return; // nothing to read from or write to
    chosenBlockFunction(*this, startOffset, sampleCount,
                        [](Module &module, std::ptrdiff_t position, uint32_t changed) noexcept {
                            module.pollControls(position, changed);
                        });
}
