/*
 * Turns case numbers into plans and plans into sample streams. makeMix derives some plan fields by
 * modular arithmetic on the case number and draws the others from a generator seeded for that
 * case. The two stream classes work alike: the constructor starts a segment, next() hands out its
 * samples, and once it is used up next() calls startSegment() for another. Position, phases and
 * filter state carry over from segment to segment. The order of random draws is part of the
 * result, so an added, removed or moved draw changes what follows it for the same seed.
 */
#include "ComparisonMix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace orvane::comparison {

namespace {

constexpr double pi = 3.141592653589793;

const char *blockSizesName(BlockSizes blocks) {
    switch (blocks) {
    case BlockSizes::Wide: return "blocks 1..300";
    case BlockSizes::Tiny: return "blocks 1..7";
    case BlockSizes::Fixed: return "fixed blocks";
    case BlockSizes::Mixed: return "blocks 1..300 and 1..7 in runs";
    }
    // Reached only by a value that is none of the enumerators, as in the two functions below.
    return "?";
}

const char *offsetsName(Offsets offsets) {
    switch (offsets) {
    case Offsets::Zero: return "offset 0";
    case Offsets::Random: return "random offsets";
    case Offsets::Consecutive: return "consecutive offsets";
    }
    return "?";
}

const char *automationName(Automation automation) {
    switch (automation) {
    case Automation::Calm: return "calm automation";
    case Automation::Busy: return "busy automation";
    case Automation::Wild: return "wild automation";
    }
    return "?";
}

// Samples in a case before scaling: tiny blocks cost the most per sample.
int64_t baseLength(BlockSizes blocks) {
    switch (blocks) {
    case BlockSizes::Wide: return 40000;
    case BlockSizes::Tiny: return 12000;
    case BlockSizes::Fixed: return 40000;
    case BlockSizes::Mixed: return 25000;
    }
    return 25000;
}

} // namespace

// makeMix indexes this table by case number, so reordering it gives the same case numbers other
// rates.
const float mixSampleRates[5] = {44100.0f, 48000.0f, 96000.0f, 22050.0f, 192000.0f};

std::string CasePlan::describe() const {
    std::ostringstream text;
    text << static_cast<long>(sampleRate) << " Hz, " << blockSizesName(blocks);
    // The size is printed only here because makeMix draws one for every plan, whatever its block
    // kind.
    if (blocks == BlockSizes::Fixed) text << " of " << fixedBlockSize;
    text << ", " << offsetsName(offsets) << ", " << automationName(automation) << ", types";
    for (int16_t type : initialTypes) text << ' ' << type;
    text << ", " << typeChangeRate << " type changes per band per 1000 samples";
    if (invalidTypeChance > 0) text << " (some outside 0..8)";
    if (reinitialiseRate > 0) text << ", re-initialised now and then";
    text << ", " << length << " samples, seed " << seed;
    return text.str();
}

// Neither the number of cases nor the scale affects a draw, so a longer list begins with the same
// cases as a shorter one, and a rescaled list differs only in its lengths.
std::vector<CasePlan> makeMix(const MixOptions &options) {
    static constexpr BlockSizes blockSizes[] = {BlockSizes::Wide, BlockSizes::Tiny, BlockSizes::Fixed,
                                                BlockSizes::Mixed};
    static constexpr Automation automations[] = {Automation::Calm, Automation::Busy, Automation::Wild};
    static constexpr Offsets offsets[] = {Offsets::Zero, Offsets::Random, Offsets::Consecutive};
    static constexpr int32_t fixedSizes[] = {16, 31, 32, 33, 64, 100, 128, 256, 441, 512, 1000, 1024};
    // Type changes per band per 1000 samples.
    static constexpr double typeChangeRates[] = {0.0, 0.5, 3.0, 30.0};
    constexpr int32_t rateCount = static_cast<int32_t>(sizeof mixSampleRates / sizeof mixSampleRates[0]);

    std::vector<CasePlan> plans;
    Random seeds(options.seed);
    for (int32_t c = 0; c < options.cases; ++c) {
        CasePlan plan;
        plan.index = c;
        plan.seed = seeds.next();
        // A generator for each case keeps a varying number of draws in one plan from disturbing
        // the next.
        Random random(plan.seed);
        // The sample rates and the block-size kinds go round in step, so
        // every pair of them comes up within 20 cases; the automation shifts
        // by one every 20 cases so that the next 20 meet it differently.
        plan.sampleRate = mixSampleRates[c % rateCount];
        // The kind moves on after each full round of rates: case 7 has rate 7 % 5 = 2, which is
        // 96000 Hz, and kind 7 / 5 = 1, which is Tiny.
        plan.blocks = blockSizes[(c / rateCount) % 4];
        plan.automation = automations[(c + c / 20) % 3];
        // The extra shift every 12 cases breaks the plain round of three: case 11 gets
        // Consecutive, and case 12 gets (12 + 1) % 3 = 1, Random, instead of Zero.
        plan.offsets = offsets[(c + c / 12) % 3];
        plan.fixedBlockSize = random.pick(fixedSizes);
        // Shifts by one every four cases: cases 0 to 3 take entries 0, 1, 2, 3 and cases 4 to 7
        // take 1, 2, 3, 0.
        plan.typeChangeRate = typeChangeRates[(c + c / 4) % 4];
        // The condition groups as (rate > 0 && chance) ? 0.05 : 0.0, so a plan without type
        // changes makes no draw here.
        plan.invalidTypeChance = plan.typeChangeRate > 0 && random.chance(0.3) ? 0.05 : 0.0;
        plan.reinitialiseRate = random.chance(0.25) ? 0.2 : 0.0;
        // Every type on some band of every nine cases, whatever changes later.
        for (int32_t k = 0; k < bandCount; ++k) {
            // Steps of 2 modulo 9 give the five bands of a case different types: case 0 gets 0, 2,
            // 4, 6, 8 and case 1 gets 5, 7, 0, 2, 4.
            plan.initialTypes[k] = static_cast<int16_t>((c * bandCount + k * 2) % bandTypeCount);
        }
        // At scale 1 a Wide case has 30000 to 50000 samples. The lower limit of 1 keeps a very
        // small scale from rounding a case down to nothing.
        plan.length = std::max<int64_t>(1, std::llround(static_cast<double>(baseLength(plan.blocks)) *
                                                       random.between(0.75, 1.25) * options.scale));
        plan.bandwidthFloor = options.bandwidthFloor;
        plans.push_back(plan);
    }
    return plans;
}

// --- controls -------------------------------------------------------------------

ControlTrajectory::ControlTrajectory(Control which, float rate, Automation how, float floor, Random generator)
    : control(which), sampleRate(rate), automation(how), bandwidthFloor(floor), random(generator) {
    switch (control) {
    case Control::Frequency:
        // Below 10 Hz, above 20 kHz and above 0.95 of Nyquist now and then:
        // the design limits those.
        low = 5.0;
        // At 44100 Hz the 26000 applies, and at 22050 Hz the limit is 13230, still above that
        // rate's Nyquist frequency of 11025.
        high = std::min(0.6 * sampleRate, 26000.0);
        logarithmic = true;
        break;
    case Control::Gain:
        low = -26.0; // beyond +-20 dB now and then
        high = 26.0;
        logarithmic = false;
        break;
    case Control::Bandwidth:
        // The floor is in stream units, a tenth of the design value, hence the factor 10. It must
        // be above zero, because valueAt divides by low on the logarithmic scale.
        low = 10.0 * static_cast<double>(bandwidthFloor);
        high = 5.0;
        logarithmic = true;
        break;
    }
    // Must come before startSegment(), which takes u as the starting point of the first segment.
    u = random.uniform();
    startSegment();
}

double ControlTrajectory::valueAt(double position) const {
    const double clamped = std::clamp(position, 0.0, 1.0);
    // Position 0.5 gives the geometric mean on the logarithmic scale and the arithmetic mean on
    // the linear one: 0 dB for gain, and about 0.07 for a bandwidth running from 0.001 to 5.
    return logarithmic ? low * std::pow(high / low, clamped) : low + (high - low) * clamped;
}

float ControlTrajectory::streamed(double position) const {
    const float sample = static_cast<float>(valueAt(position) / 10.0);
    // Going to design units and back can round to just under the floor, so the limit is applied
    // again to the finished float.
    return control == Control::Bandwidth ? std::max(sample, bandwidthFloor) : sample;
}

void ControlTrajectory::startSegment() {
    // Weights of hold, ramp, LFO, staircase, leap, bound, jitter.
    static constexpr double calm[] = {0.55, 0.25, 0.1, 0.0, 0.03, 0.05, 0.02};
    static constexpr double busy[] = {0.15, 0.35, 0.3, 0.08, 0.04, 0.03, 0.05};
    static constexpr double wild[] = {0.08, 0.2, 0.15, 0.2, 0.22, 0.05, 0.1};
    const double *weights = automation == Automation::Calm ? calm : automation == Automation::Busy ? busy : wild;
    double pickAt = random.uniform();
    int32_t chosen = 0;
    // Walks the cumulative weights by subtraction. In calm automation a draw of 0.70 leaves 0.15
    // after the hold's 0.55, which is below 0.25, so a ramp is chosen. Stopping at 6 gives the
    // last kind whatever rounding leaves over. The weights must stay in the order of Kind.
    for (; chosen < 6 && pickAt >= weights[chosen]; ++chosen) pickAt -= weights[chosen];
    kind = static_cast<Kind>(chosen);

    const double shortest = automation == Automation::Calm ? 2000.0 : automation == Automation::Busy ? 200.0 : 8.0;
    const double longest = automation == Automation::Calm ? 40000.0 : automation == Automation::Busy ? 12000.0 : 3000.0;
    remaining = static_cast<int64_t>(random.logBetween(shortest, longest));
    elapsed = 0;
    // Ramps and LFOs start from where the last segment left u, so they join on without a jump.
    from = u;
    switch (kind) {
    case Kind::Hold: break;
    case Kind::Ramp: {
        const double reach = automation == Automation::Calm ? 0.3 : 1.0;
        to = std::clamp(u + random.between(-reach, reach), 0.0, 1.0);
        break;
    }
    case Kind::Lfo:
        depth = random.between(0.01, automation == Automation::Calm ? 0.1 : 0.3);
        phase = 0.0;
        // The LFO rate is drawn in Hz and turned into radians per sample.
        phaseStep = 2.0 * pi * random.logBetween(0.05, automation == Automation::Wild ? 40.0 : 10.0) / sampleRate;
        break;
    case Kind::Staircase: stepEvery = random.integer(1, 400); break;
    case Kind::Leap:
        // A narrow band leaping across the spectrum rings up (the README says
        // so): frequency leaps go at most an octave and a half or so while
        // the automation is not wild.
        u = automation == Automation::Wild || control != Control::Frequency
                ? random.uniform()
                : std::clamp(u + random.between(-0.15, 0.15), 0.0, 1.0);
        break;
    case Kind::Bound:
        // Exactly at a bound of the control's range, in stream units.
        switch (control) {
        // In design units these are 10 Hz and 20 kHz, and the gains below are -20 and 20 dB. u is
        // left alone, so the next segment goes on from the position before the bound.
        case Control::Frequency: held = random.chance(0.5) ? 1.0f : 2000.0f; break;
        case Control::Gain: held = random.chance(0.5) ? -2.0f : 2.0f; break;
        case Control::Bandwidth: held = random.chance(0.7) ? bandwidthFloor : 2.0f; break;
        }
        break;
    case Kind::Jitter: held = streamed(u); break;
    }
}

float ControlTrajectory::next() {
    if (remaining <= 0) startSegment();
    --remaining;
    ++elapsed;
    switch (kind) {
    case Kind::Hold:
    case Kind::Leap: return streamed(u);
    case Kind::Ramp: {
        // One counter falls as the other rises, so the total stays constant through the segment,
        // and on its last sample elapsed equals it and u arrives at the target.
        const int64_t total = elapsed + remaining;
        u = from + (to - from) * static_cast<double>(elapsed) / static_cast<double>(total);
        return streamed(u);
    }
    case Kind::Lfo:
        phase += phaseStep;
        // Near the ends of the range the clamp flattens the peaks of the wave.
        u = std::clamp(from + depth * std::sin(phase), 0.0, 1.0);
        return streamed(u);
    case Kind::Staircase:
        if (elapsed % stepEvery == 0) u = std::clamp(u + random.between(-0.05, 0.05), 0.0, 1.0);
        return streamed(u);
    case Kind::Bound: return held;
    case Kind::Jitter: {
        // The smallest changes there are: one or two steps of the float.
        float sample = held;
        for (int32_t steps = random.integer(-2, 2); steps != 0; steps += steps > 0 ? -1 : 1) {
            sample = std::nextafter(sample, steps > 0 ? std::numeric_limits<float>::max() : 0.0f);
        }
        // A step down from a value at the floor would land below it.
        return control == Control::Bandwidth ? std::max(sample, bandwidthFloor) : sample;
    }
    }
    return streamed(u);
}

// --- input --------------------------------------------------------------------------

InputSignal::InputSignal(float rate, Random generator) : sampleRate(rate), random(generator) { startSegment(); }

void InputSignal::startSegment() {
    static constexpr double weights[] = {0.35, 0.14, 0.1, 0.1, 0.08, 0.07, 0.04, 0.06, 0.06};
    double pickAt = random.uniform();
    int32_t chosen = 0;
    // The same weighted choice as for the controls, here over nine kinds, with the last one taking
    // the remainder.
    for (; chosen < 8 && pickAt >= weights[chosen]; ++chosen) pickAt -= weights[chosen];
    kind = static_cast<Kind>(chosen);
    remaining = static_cast<int64_t>(random.logBetween(300.0, 30000.0));
    elapsed = 0;
    amplitude = random.logBetween(0.01, 1.5);
    switch (kind) {
    case Kind::Music:
        noteEvery = static_cast<int64_t>(sampleRate * random.between(0.05, 0.5));
        // The envelope falls to 1/e of its height after the drawn time, between 0.02 and 0.6
        // seconds.
        decay = std::exp(-1.0 / (sampleRate * random.between(0.02, 0.6)));
        envelope = 0.0;
        break;
    case Kind::Chirp:
        chirpStep = 2.0 * pi * random.logBetween(20.0, 2000.0) / sampleRate;
        // Up or down by a factor of up to 100 over the segment.
        chirpGrowth = std::pow(random.logBetween(0.01, 100.0), 1.0 / static_cast<double>(remaining));
        break;
    case Kind::Clicks: clickEvery = random.integer(20, 5000); break;
    case Kind::Offset: offset = random.between(-0.8, 0.8); break;
    case Kind::Square: squareStep = random.logBetween(30.0, 5000.0) / sampleRate; break;
    default: break;
    }
}

float InputSignal::next() {
    if (remaining <= 0) startSegment();
    --remaining;
    double x = 0.0;
    switch (kind) {
    case Kind::Music:
        // elapsed is still 0 on the first sample, since it goes up only at the end of next(), so a
        // segment opens with a note and sets its partials before they are used.
        if (elapsed % noteEvery == 0) {
            // A new note: a fundamental from the keyboard and a few partials.
            const double fundamental = 27.5 * std::pow(2.0, random.integer(0, 84) / 12.0);
            for (int32_t p = 0; p < partialCount; ++p) {
                const double partial = fundamental * (p + 1) * random.between(0.995, 1.005);
                // A partial too close to Nyquist gets a step of 0, so its phase stands still
                // instead of aliasing: at 22050 Hz the limit is 9922.5 Hz.
                steps[p] = partial < 0.45 * sampleRate ? 2.0 * pi * partial / sampleRate : 0.0;
                levels[p] = random.between(0.2, 1.0) / (p + 1);
            }
            envelope = 1.0;
        }
        for (int32_t p = 0; p < partialCount; ++p) {
            phases[p] += steps[p];
            // One subtraction is enough because a step is always below 0.9 pi.
            if (phases[p] > 2.0 * pi) phases[p] -= 2.0 * pi;
            x += levels[p] * std::sin(phases[p]);
        }
        envelope *= decay;
        x = amplitude * (0.5 * envelope * x + 0.01 * noise());
        break;
    case Kind::Noise: x = amplitude * noise(); break;
    case Kind::Pink: {
        // A rough pink: three one-pole low-passes of white noise.
        const double white = noise();
        pink[0] = 0.99765 * pink[0] + 0.0990460 * white;
        pink[1] = 0.96300 * pink[1] + 0.2965164 * white;
        pink[2] = 0.57000 * pink[2] + 1.0526913 * white;
        x = amplitude * 0.25 * (pink[0] + pink[1] + pink[2] + 0.1848 * white);
        break;
    }
    case Kind::Chirp:
        chirpPhase += chirpStep;
        if (chirpPhase > 2.0 * pi) chirpPhase -= 2.0 * pi;
        // The cap keeps a rising chirp below Nyquist, and its phase step small enough for the
        // single wrap above.
        chirpStep = std::min(chirpStep * chirpGrowth, 0.95 * pi);
        x = amplitude * std::sin(chirpPhase);
        break;
    case Kind::Clicks:
        x = elapsed % clickEvery == 0 ? amplitude * (random.chance(0.5) ? 1.0 : -1.0) : 1e-6 * noise();
        break;
    case Kind::Quiet: x = random.logBetween(1e-36, 1e-8) * noise(); break;
    case Kind::Subnormal: x = random.logBetween(1e-45, 1e-38) * noise(); break; // many round to zero
    case Kind::Offset: x = offset + 0.05 * amplitude * noise(); break;
    case Kind::Square:
        // This phase counts cycles, not radians, so it wraps at 1 and the wave changes sign at
        // 0.5.
        squarePhase += squareStep;
        if (squarePhase >= 1.0) squarePhase -= 1.0;
        x = (squarePhase < 0.5 ? amplitude : -amplitude) + 0.001 * noise();
        break;
    }
    ++elapsed;
    float sample = static_cast<float>(x);
    // Never an exact zero: that would take the silence path, which the
    // promise leaves out.
    if (sample == 0.0f) {
        sample = std::copysign(std::numeric_limits<float>::denorm_min(), static_cast<float>(random.chance(0.5) ? 1 : -1));
    }
    return sample;
}

} // namespace orvane::comparison
