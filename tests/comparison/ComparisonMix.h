// The mix the comparison drives both libraries with: a list of seeded cases,
// and the generators of their input and control streams.
//
// Every case is reproducible from the mix seed and its index. The streams are
// computed with the platform's own sine and power functions, so two builds may
// see slightly different streams for the same seed; within one run both
// libraries always get exactly the same samples, which is all the comparison
// needs.
//
// What the mix holds to, so that two revisions of the sample loop must agree
// bit for bit: the input never holds an exact zero (those would go through
// the silence path) and is always finite; bandwidth control samples are never
// below the floor given (0.0001 by default: 0.001 octaves).
#pragma once

#include "Random.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::comparison {

constexpr int32_t bandCount = 5;
constexpr int16_t bandTypeCount = 9; // 0 ... 8

enum class BlockSizes {
    Wide,  // drawn from 1 ... 300
    Tiny,  // drawn from 1 ... 7
    Fixed, // one host block size for the whole case
    Mixed, // runs of wide and tiny blocks
};

enum class Offsets {
    Zero,        // every block from the start of the host buffers
    Random,      // anywhere in the host buffers
    Consecutive, // one host buffer cut into consecutive pieces
};

enum class Automation {
    Calm, // long holds and slow ramps
    Busy, // ramps and LFOs on every control
    Wild, // short segments, leaps, staircases and one-step jitter
};

struct CasePlan {
    int32_t index = 0;
    uint64_t seed = 0;
    float sampleRate = 44100.0f;
    BlockSizes blocks = BlockSizes::Wide;
    int32_t fixedBlockSize = 0; // for BlockSizes::Fixed
    Offsets offsets = Offsets::Zero;
    Automation automation = Automation::Busy;
    // Type changes come between blocks. Per band per 1000 samples, and at
    // most one chance in two between two blocks.
    double typeChangeRate = 0.0;
    double invalidTypeChance = 0.0;   // of a type change: a type outside 0 ... 8 (the band passes through)
    // Initialisations again between blocks, now and then at another rate, per 1000 samples.
    double reinitialiseRate = 0.0;
    int16_t initialTypes[bandCount] = {};
    int64_t length = 0;               // samples in the case
    float bandwidthFloor = 0.0001f;   // lowest bandwidth control sample

    std::string describe() const;
};

// The host buffers the comparison binds: every block lies within them.
constexpr int32_t bufferCapacity = 1024;

// The sample rates a case starts at, and that a re-initialise may move to.
extern const float mixSampleRates[5];

struct MixOptions {
    uint64_t seed = 1;
    int32_t cases = 40;
    double scale = 1.0; // multiplies every case's length
    float bandwidthFloor = 0.0001f;
};

std::vector<CasePlan> makeMix(const MixOptions &options);

// One control stream of one band, in control-stream units (a tenth of the
// design value): a sequence of segments, each a hold, a ramp, an LFO, a
// staircase, a leap, a hold at a bound or a one-step jitter, all changing
// from sample to sample within blocks.
class ControlTrajectory {
public:
    enum class Control { Frequency, Gain, Bandwidth };

    ControlTrajectory(Control control, float sampleRate, Automation automation, float bandwidthFloor, Random random);
    float next();

private:
    enum class Kind { Hold, Ramp, Lfo, Staircase, Leap, Bound, Jitter };

    void startSegment();
    double valueAt(double u) const; // design units from the normalised position
    float streamed(double u) const;  // control-stream units, with the floor applied

    Control control;
    float sampleRate;
    Automation automation;
    float bandwidthFloor;
    Random random;
    double low, high;
    bool logarithmic;

    double u = 0.5; // normalised position in [0, 1]
    Kind kind = Kind::Hold;
    int64_t remaining = 0;
    int64_t elapsed = 0;
    double from = 0.5, to = 0.5;
    double phase = 0.0, phaseStep = 0.0, depth = 0.0;
    int32_t stepEvery = 1;
    float held = 0.0f;
};

// The input stream: music-like notes, white and coloured noise, chirps,
// clicks, quiet and subnormal passages, offsets and loud square waves, in
// segments. Never an exact zero, never a non-finite sample.
class InputSignal {
public:
    InputSignal(float sampleRate, Random random);
    float next();

private:
    enum class Kind { Music, Noise, Pink, Chirp, Clicks, Quiet, Subnormal, Offset, Square };
    static constexpr int32_t partialCount = 5;

    void startSegment();
    double noise() { return random.between(-1.0, 1.0); }

    float sampleRate;
    Random random;
    Kind kind = Kind::Music;
    int64_t remaining = 0;
    int64_t elapsed = 0;
    double amplitude = 0.5;
    double phases[partialCount] = {}, steps[partialCount] = {}, levels[partialCount] = {};
    double envelope = 0.0, decay = 0.999;
    int64_t noteEvery = 4410;
    double pink[3] = {};
    double chirpPhase = 0.0, chirpStep = 0.0, chirpGrowth = 1.0;
    double offset = 0.0;
    int64_t clickEvery = 1000;
    double squareStep = 0.0, squarePhase = 0.0;
};

} // namespace orvane::comparison
