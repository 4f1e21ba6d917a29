// The sample loop, with each cascade kernel, against a model that takes it one
// sample at a time with its own five bands and its own arithmetic of each
// kind. The loop merges the band histories into locals, filters runs between
// polls without a test per sample and scans for silence four samples at a
// time; none of that may change what it computes, to the bit. Both are driven
// through the same long run of host calls.
#include "Module.h"
#include "ModulePins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cfloat>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t bufferLength = 1024;
constexpr int32_t maxSampleCount = 300;
constexpr int32_t callCount = 6000;
constexpr float sampleRate = 44100.0f;
constexpr int32_t samplesPerPoll = 32; // its own: a wrong constant in the module must not move the model too

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// One band output as each kernel sums it: the separate sum is the band's own
// step; the fused one is written out with the processor's fused multiply-add
// (not every C library's fma rounds once, as the instruction does).
using BandOutput = double (*)(const BandFilter &band, double x);

double separateOutput(const BandFilter &band, double x) {
    return BandFilter::directFormOutput(band.b0, band.b1, band.b2, band.a1, band.a2, x, band.x1, band.x2, band.y1,
                                        band.y2);
}

#if ORVANE_HAS_FUSED_CASCADE
__attribute__((target("fma"))) double fusedOutput(const BandFilter &band, double x) {
    double sum = band.b2 * band.x2;
    sum = __builtin_fma(-band.a2, band.y2, sum);
    sum = __builtin_fma(band.b1, band.x1, sum);
    sum = __builtin_fma(-band.a1, band.y1, sum);
    return __builtin_fma(band.b0, x, sum);
}
#endif

// The loop as defined: per sample, rest test, poll with its health check,
// five steps.
struct PerSampleLoop {
    explicit PerSampleLoop(BandOutput bandOutput) : output(bandOutput) {
        // The starting state that Module::initialise sets.
        for (int32_t k = 0; k < bandCount; ++k) {
            lastFreq[k] = -10.0f;
            lastGain[k] = -1000.0f;
            lastBw[k] = -5.0f;
            lastType[k] = Peak;
        }
    }

    void process(const float *input, float *out, const std::array<BandPins, bandCount> &pins, int32_t startOffset,
                 int32_t sampleCount) {
        slots.assign(bufferLength, Slot::Untouched);
        if (sampleCount <= 0) return;

        std::ptrdiff_t control = startOffset;
        for (std::ptrdiff_t i = startOffset; i < startOffset + sampleCount; ++i) {
            const double x = input[i];
            if (x == 0.0 && atRest()) {
                for (BandFilter &band : bands) band.x1 = band.x2 = band.y1 = band.y2 = 0.0;
                out[i] = input[i];
                slots[i] = Slot::Skipped;
                ++control;
                continue;
            }
            if (pollCounter == samplesPerPoll) {
                poll(pins, control, x == 0.0);
                pollCounter = 0;
                control += samplesPerPoll;
            }
            ++pollCounter;
            double sample = x;
            for (BandFilter &band : bands) {
                // A NaN input leaves the peak as it was.
                if (std::fabs(sample) > band.inputPeak) band.inputPeak = std::fabs(sample);
                const double y = output(band, sample);
                band.x2 = band.x1;
                band.x1 = sample;
                band.y2 = band.y1;
                band.y1 = y;
                sample = y;
            }
            slots[i] = Slot::Filtered;
            out[i] = static_cast<float>(sample);
        }
    }

    bool atRest() const {
        for (const BandFilter &band : bands)
            for (double value : {band.x1, band.x2, band.y1, band.y2})
                if (!(std::fabs(value) <= 1e-12)) return false;
        return true;
    }

    // A band with an unbound control buffer has nothing to read and is not
    // polled; its last-seen values and design stay as they were.
    void poll(const std::array<BandPins, bandCount> &pins, std::ptrdiff_t position, bool silentInput) {
        for (int32_t k = 0; k < bandCount; ++k) {
            const BandPins &p = pins[k];
            if (p.freqBuffer == nullptr || p.gainBuffer == nullptr || p.bwBuffer == nullptr) continue;
            const float f = p.freqBuffer[position], g = p.gainBuffer[position], w = p.bwBuffer[position];
            const int16_t t = p.type;
            if (f == lastFreq[k] && g == lastGain[k] && w == lastBw[k] && t == lastType[k]) continue;
            lastFreq[k] = f;
            lastGain[k] = g;
            lastBw[k] = w;
            lastType[k] = t;
            bands[k].design(t, static_cast<float>(10.0 * f), static_cast<float>(10.0 * w),
                            static_cast<float>(10.0 * g), 2.0 * 3.141592653589793 / sampleRate);
        }
        // Every band, polled or not, restarts once its history is beyond its
        // bound, or, at a silent input sample, fades far below the rest bound
        // without being silent yet.
        double ceiling = FLT_MAX; // what the band before may pass on
        double steadyCeiling = FLT_MAX; // what it makes of its input, so counted, in the steady state
        bool upstreamCleared = false;
        for (int32_t k = 0; k < bandCount; ++k) {
            BandFilter &band = bands[k];
            const bandBound::SectionBound &bound = band.bound;
            double headroom = FLT_MAX;
            for (int32_t j = bandCount - 1; j > k; --j) headroom *= bands[j].bound.headroomShare;
            const double recent = std::max(std::min(band.inputPeak, ceiling), band.heldPeak);
            double limit = std::min(std::max(bound.limitPerPeak * recent, 1e-12), headroom);
            const double steadyPeak = std::min(recent, steadyCeiling);
            const double steady = std::max(bound.largestGain, 1.0) * steadyPeak;
            // For some polls after its poles leapt, a band is held to its steady output.
            if (band.leapAge > 0) {
                // For the polls that span a quarter turn at the band's frequency, and one more.
                const bool windowOver = (band.leapAge - 2) * 32.0 * band.omega > 0.5 * 3.141592653589793 ||
                                        band.leapAge > 65536;
                band.leapAge = windowOver ? 0 : band.leapAge + 1;
                if (!windowOver) limit = std::min(limit, std::max(4.0 * steady, 1e-12));
            }
            band.inputPeak = 0.0;
            band.heldPeak = recent * bound.peakDecay;
            ceiling = std::min(std::min(std::max(bound.limitPerPeak * recent, 1e-12), headroom) * bound.ceilingPerLimit,
                               double(FLT_MAX));
            steadyCeiling = std::min(steady, double(FLT_MAX));
            bool within = true, inRange = true, faded = true, silent = true;
            for (double value : {band.x1, band.x2, band.y1, band.y2}) {
                within = within && std::fabs(value) <= limit;
                inRange = inRange && std::fabs(value) <= FLT_MAX;
                faded = faded && std::fabs(value) < 1e-100;
                silent = silent && value == 0.0;
            }
            // A band beyond its bound restarts the bands after it too.
            upstreamCleared = upstreamCleared || !within;
            if (upstreamCleared || (silentInput && faded && !silent)) band.x1 = band.x2 = band.y1 = band.y2 = 0.0;
            clearedWithinRange += !within && inRange;
        }
        // In silence, a band beyond its bound ends every band's tail.
        if (silentInput && upstreamCleared)
            for (BandFilter &band : bands) band.x1 = band.x2 = band.y1 = band.y2 = 0.0;
    }

    BandFilter bands[bandCount];
    float lastFreq[bandCount];
    float lastGain[bandCount];
    float lastBw[bandCount];
    int16_t lastType[bandCount];
    int32_t pollCounter = samplesPerPoll;
    BandOutput output;
    int64_t clearedWithinRange = 0; // bands beyond their bound, though in the float range

    // Of the last call: what became of each output slot.
    enum class Slot { Untouched, Skipped, Filtered };
    std::vector<Slot> slots;
};

template <class T> bool sameBits(T a, T b) {
    if (std::isnan(a) && std::isnan(b)) return true; // NaN payloads are not part of the result
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Host {
    std::vector<float> input = std::vector<float>(bufferLength);
    std::vector<float> output = std::vector<float>(bufferLength);
    std::vector<float> frequency[bandCount], gain[bandCount], bandwidth[bandCount];

    Host() {
        for (int32_t k = 0; k < bandCount; ++k) {
            frequency[k].assign(bufferLength, 0.0f);
            gain[k].assign(bufferLength, 0.0f);
            bandwidth[k].assign(bufferLength, 0.0f);
        }
    }
};

struct Setting {
    float frequency, gain, bandwidth; // as the control streams carry them: a tenth of the design value
};

// One host call's worth of random decisions: buffer contents, pin values and
// the stretch to process.
class Scenario {
public:
    explicit Scenario(uint32_t seed) : random(seed) {
        for (Setting &setting : settings) setting = ordinarySetting();
    }

    // Changes what a host changes between calls, then picks the stretch.
    void prepare(Host &host, Module &module, int32_t pollCounter, int32_t &startOffset, int32_t &sampleCount) {
        changeTypes(module);
        changeBinding(host, module);
        sampleCount = pickCount(pollCounter);
        startOffset = uniform(0, bufferLength - std::max(sampleCount, 1));
        const int32_t end = startOffset + std::max(sampleCount, 0);
        for (int32_t k = 0; k < bandCount; ++k) writeControls(host, k, startOffset, end);
        writeInput(host, startOffset, end);
        writeOutputSlots(host, startOffset, end);
    }

    // Binds the host's buffers, as a host writes the stream pins' variables.
    void bind(Host &host, Module &module) {
        inputStream(module) = host.input.data();
        outputStream(module) = host.output.data();
        for (int32_t k = 0; k < bandCount; ++k) {
            const BandPinVariables pins = bandPins(module, k);
            pins.freqBuffer = host.frequency[k].data();
            pins.gainBuffer = host.gain[k].data();
            pins.bwBuffer = host.bandwidth[k].data();
        }
    }

private:
    int32_t uniform(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); }
    float between(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }
    template <class T, std::size_t n> T oneOf(const T (&values)[n]) { return values[uniform(0, n - 1)]; }

    Setting ordinarySetting() {
        return {2.0f * std::pow(1000.0f, between(0.0f, 1.0f)), between(-2.0f, 2.0f), between(0.01f, 0.4f)};
    }

    // Mostly one band at a time; now and then all five at once, as a preset
    // change does, which clears every history in the same poll.
    void changeTypes(Module &module) {
        static const int16_t unlisted[] = {9, -3, 12, -1, 32767, -32768};
        const bool preset = chance(0.01);
        for (int32_t k = 0; k < bandCount; ++k) {
            if (!preset && !chance(0.05)) continue;
            const BandPinVariables pins = bandPins(module, k);
            const int16_t type = chance(0.8) ? static_cast<int16_t>(uniform(0, 8)) : oneOf(unlisted);
            pins.type = preset && type == pins.type ? static_cast<int16_t>(type ^ 1) : type;
        }
    }

    // Now and then one control buffer of one band goes unbound for a stretch of calls.
    void changeBinding(Host &host, Module &module) {
        if (unboundCalls > 0 && --unboundCalls == 0) bind(host, module);
        if (unboundCalls == 0 && chance(0.01)) {
            bind(host, module);
            const BandPinVariables pins = bandPins(module, uniform(0, bandCount - 1));
            float **buffers[] = {&pins.freqBuffer, &pins.gainBuffer, &pins.bwBuffer};
            *oneOf(buffers) = nullptr;
            unboundCalls = uniform(5, 40);
        }
    }

    int32_t pickCount(int32_t pollCounter) {
        const int32_t untilPoll = std::max(samplesPerPoll - pollCounter, 1);
        switch (uniform(0, 19)) {
        case 0: return uniform(-3, 0);
        case 1: return maxSampleCount;
        case 2:
        case 3:
        case 4: return uniform(1, 8);
        case 5:
        case 6:
        case 7: return std::max(untilPoll + uniform(-1, 1), 1); // ends at, just before or just after a poll
        case 8:
        case 9: return std::min(samplesPerPoll * uniform(1, 9) + uniform(-1, 1), maxSampleCount);
        default: return uniform(1, maxSampleCount);
        }
    }

    // The controls hold each band's setting, with changes at random positions
    // within the call: a new setting from some sample on, a short spike of an
    // unusual value, or a stretch that differs at every sample.
    void writeControls(Host &host, int32_t k, int32_t start, int32_t end) {
        fill(host, k, settings[k], start, end);
        if (end <= start || !chance(0.3)) return;
        const int32_t at = uniform(start, end - 1);
        switch (uniform(0, 3)) {
        case 0:
        case 1:
            settings[k] = ordinarySetting();
            fill(host, k, settings[k], at, end);
            break;
        case 2: spike(host, k, at, std::min(end, at + uniform(1, 40))); break;
        default:
            for (int32_t i = at, stop = std::min(end, at + uniform(1, 200)); i < stop; ++i)
                fill(host, k, ordinarySetting(), i, i + 1);
        }
    }

    void fill(Host &host, int32_t k, const Setting &setting, int32_t from, int32_t to) {
        std::fill(host.frequency[k].begin() + from, host.frequency[k].begin() + to, setting.frequency);
        std::fill(host.gain[k].begin() + from, host.gain[k].begin() + to, setting.gain);
        std::fill(host.bandwidth[k].begin() + from, host.bandwidth[k].begin() + to, setting.bandwidth);
    }

    // Kept short: a negative or zero bandwidth makes types 0-5 unstable or
    // undamped, and that must not run long enough to overflow.
    void spike(Host &host, int32_t k, int32_t from, int32_t to) {
        static const float frequencies[] = {nan, inf, -inf, -3.0f, 0.0f, 1e6f, 5000.0f};
        static const float gains[] = {nan, inf, -inf, 5.0f, -7.0f};
        static const float bandwidths[] = {nan, inf, -inf, 0.0f, 100.0f, -0.02f, 1e-5f};
        switch (uniform(0, 2)) {
        case 0: std::fill(host.frequency[k].begin() + from, host.frequency[k].begin() + to, oneOf(frequencies)); break;
        case 1: std::fill(host.gain[k].begin() + from, host.gain[k].begin() + to, oneOf(gains)); break;
        default: std::fill(host.bandwidth[k].begin() + from, host.bandwidth[k].begin() + to, oneOf(bandwidths));
        }
    }

    // Noise at several levels, with runs of exact zeros of either sign, and
    // now and then one sample no finite filter can take.
    void writeInput(Host &host, int32_t start, int32_t end) {
        static const float levels[] = {1.0f, 0.01f, 1e-6f, 1e-11f, 1e-30f};
        static const float bad[] = {nan, inf, -inf, FLT_MAX, -FLT_MAX};
        for (int32_t i = start; i < end;) {
            const int32_t stop = std::min(end, i + uniform(1, 60));
            if (chance(0.55)) {
                const float level = oneOf(levels);
                for (; i < stop; ++i) host.input[i] = level * between(-1.0f, 1.0f);
                if (chance(0.01)) host.input[stop - 1] = oneOf(bad);
            } else {
                const int signs = uniform(0, 2); // all +0.0, all -0.0, or mixed
                for (; i < stop; ++i) host.input[i] = (signs == 1 || (signs == 2 && chance(0.5))) ? -0.0f : 0.0f;
            }
        }
    }

    // The output buffer is the host's and is reused from call to call; what
    // it holds before a call must never matter.
    void writeOutputSlots(Host &host, int32_t start, int32_t end) {
        static const float slots[] = {0.5f,  1e-18f, -1e-18f, 1e-19f, -1e-19f, 1e-21f,
                                      -0.0f, 0.0f,   nan,     inf,    std::numeric_limits<float>::denorm_min()};
        if (chance(0.05)) std::fill(host.output.begin() + start, host.output.begin() + end, 0.0f);
        for (int32_t i = start; i < end;) {
            if (host.input[i] != 0.0f) {
                ++i;
                continue;
            }
            const int mode = uniform(0, 2);
            for (; i < end && host.input[i] == 0.0f; ++i) {
                if (mode == 1) host.output[i] = chance(0.5) ? -0.0f : 0.0f;
                if (mode == 2) host.output[i] = oneOf(slots);
            }
        }
    }

    std::mt19937 random;
    Setting settings[bandCount];
    int32_t unboundCalls = 0;
};

// Everything the loop keeps from call to call, and every output slot, to the bit.
::testing::AssertionResult matchesModel(const Module &module, const PerSampleLoop &model, const float *output,
                                        const float *modelOutput) {
    std::ostringstream why;
    why.precision(17);

    for (int32_t i = 0; i < bufferLength; ++i) {
        if (sameBits(output[i], modelOutput[i])) continue;
        static const char *const slotNames[] = {"left alone", "skipped", "filtered"};
        why << "output[" << i << "] is " << output[i] << ", the model's " << modelOutput[i] << " ("
            << slotNames[static_cast<int>(model.slots[i])] << " by the model)";
        return ::testing::AssertionFailure() << why.str();
    }
    if (module.samplesSincePoll() != model.pollCounter)
        return ::testing::AssertionFailure() << "pollCounter " << module.samplesSincePoll() << ", the model's "
                                             << model.pollCounter;
    for (int32_t k = 0; k < bandCount; ++k) {
        const BandFilter &band = module.band(k);
        const BandFilter &expected = model.bands[k];
        const LastSeen seen = module.lastSeen(k);
        why << "band " << k + 1 << ": ";
        if (!sameBits(seen.frequency, model.lastFreq[k]) || !sameBits(seen.gain, model.lastGain[k]) ||
            !sameBits(seen.bandwidth, model.lastBw[k]) || seen.type != model.lastType[k]) {
            why << "last seen " << seen.frequency << ", " << seen.gain << ", " << seen.bandwidth << ", "
                << seen.type << "; the model's " << model.lastFreq[k] << ", " << model.lastGain[k] << ", "
                << model.lastBw[k] << ", " << model.lastType[k];
            return ::testing::AssertionFailure() << why.str();
        }
        const double designed[] = {band.b0, band.b1, band.b2, band.a1, band.a2};
        const double designedByModel[] = {expected.b0, expected.b1, expected.b2, expected.a1, expected.a2};
        const char *coefficientNames[] = {"b0", "b1", "b2", "a1", "a2"};
        for (int j = 0; j < 5; ++j) {
            if (sameBits(designed[j], designedByModel[j])) continue;
            why << coefficientNames[j] << " " << designed[j] << ", the model's " << designedByModel[j];
            return ::testing::AssertionFailure() << why.str();
        }
        if (band.currentType != expected.currentType || !sameBits(band.cachedFrequency, expected.cachedFrequency) ||
            !sameBits(band.cachedGain, expected.cachedGain) ||
            !sameBits(band.cachedBandwidth, expected.cachedBandwidth)) {
            why << "type or cached design inputs differ from the model's";
            return ::testing::AssertionFailure() << why.str();
        }
        // The bound's state too: every arithmetic must judge alike.
        const double history[] = {band.x1, band.x2, band.y1, band.y2, band.inputPeak, band.heldPeak};
        const double historyOfModel[] = {expected.x1,        expected.x2,       expected.y1,
                                         expected.y2,        expected.inputPeak, expected.heldPeak};
        const char *historyNames[] = {"x1", "x2", "y1", "y2", "inputPeak", "heldPeak"};
        for (int j = 0; j < 6; ++j) {
            if (sameBits(history[j], historyOfModel[j])) continue;
            why << historyNames[j] << " " << history[j] << ", the model's " << historyOfModel[j];
            return ::testing::AssertionFailure() << why.str();
        }
        why.str("");
    }
    return ::testing::AssertionSuccess();
}

struct ArithmeticCase {
    const char *name;
    const CascadeKernel *kernel; // null where this build has no such kernel
    bool (*processorRuns)();
    BandOutput modelOutput;
};

const ArithmeticCase arithmeticCases[] = {
    {"Separate", &separateCascade, [] { return true; }, &separateOutput},
#if ORVANE_HAS_FUSED_CASCADE
    {"Fused", &fusedCascade, [] { return processorRunsFusedCascade(); }, &fusedOutput},
#endif
};

void PrintTo(const ArithmeticCase &arithmeticCase, std::ostream *out) { *out << arithmeticCase.name; }

class SampleLoopMatchesModel : public ::testing::TestWithParam<ArithmeticCase> {};

TEST_P(SampleLoopMatchesModel, ThroughRandomisedHostCalls) {
    const ArithmeticCase &arithmeticCase = GetParam();
    // Not silent: the emulated-processor runs of this suite cover it.
    if (!arithmeticCase.processorRuns())
        GTEST_SKIP() << "this processor lacks what the " << arithmeticCase.name
                     << " kernel needs; its emulated run (qemu -cpu max) tests it";

    Host host;
    Module module(nullptr, 0);
    module.assignSampleRate(sampleRate);
    module.initialise();
    Scenario scenario(20240611u);
    scenario.bind(host, module);
    PerSampleLoop model(arithmeticCase.modelOutput);
    std::vector<float> modelOutput(bufferLength);
    int32_t skipped = 0, nonFinite = 0;

    for (int32_t call = 0; call < callCount; ++call) {
        int32_t startOffset = 0, sampleCount = 0;
        const int32_t pollCounterBefore = model.pollCounter;
        scenario.prepare(host, module, model.pollCounter, startOffset, sampleCount);
        // Now and then in place, as a host may: the output buffer holds the input.
        const bool inPlace = call % 7 == 3 && sampleCount > 0;
        if (inPlace) {
            std::copy(host.input.begin() + startOffset, host.input.begin() + startOffset + sampleCount,
                      host.output.begin() + startOffset);
            inputStream(module) = host.output.data();
        }
        modelOutput = host.output;
        const std::vector<float> modelInput = inPlace ? host.output : host.input;

        module.processWith(startOffset, sampleCount, *arithmeticCase.kernel);
        model.process(modelInput.data(), modelOutput.data(), bandPinValues(module), startOffset, sampleCount);
        if (inPlace) inputStream(module) = host.input.data();

        ASSERT_TRUE(matchesModel(module, model, host.output.data(), modelOutput.data()))
            << "call " << call << ": processBlock(" << startOffset << ", " << sampleCount
            << ") with pollCounter " << pollCounterBefore << " before it";
        for (int32_t i = 0; i < bufferLength; ++i) {
            skipped += model.slots[i] == PerSampleLoop::Slot::Skipped;
            nonFinite += model.slots[i] == PerSampleLoop::Slot::Filtered && !std::isfinite(host.output[i]);
        }
    }
    // The run must have reached what it is for: rest and skips, and recovery
    // from samples no filter can take.
    EXPECT_GT(skipped, 1000);
    EXPECT_GT(nonFinite, 0);
    EXPECT_GT(model.clearedWithinRange, 0);
}

std::string caseName(const ::testing::TestParamInfo<ArithmeticCase> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Kernels, SampleLoopMatchesModel, ::testing::ValuesIn(arithmeticCases), caseName);

} // namespace
