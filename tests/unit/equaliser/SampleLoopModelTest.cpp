// Module::processBlock against a model that takes the sample loop one sample at
// a time, with its own five bands. The loop itself merges the band histories,
// runs straight through polls that design nothing, scans for silence four
// samples at a time and may fuse its multiply-adds; none of that may change
// what it computes. Both are driven through the same long run of host calls.
#include "Module.h"
#include "SampleLoopArithmetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The fused path may differ from the separate one only by rounding: each band
// output rounds once per product instead of twice, a few units in the last
// place of its largest term. The recursion of a narrow 10 Hz band (where
// limited frequencies land) carries such a difference along for the rest of a
// call and can grow it by about 1e5 in 300 samples: 1e-16 * 1e5, with room to
// spare. It is relative to the largest value that met a band in the call, as
// near a zero crossing the terms, not the output, set the scale. Measured on
// this run: at most 1.3e-12 of it (6e-13 on x86-64). The model takes the
// module's histories after every call, so the bound is that of one call, not
// of the drift over thousands.
constexpr double fusedTolerance = 1e-10;

const float quiet = std::nextafter(1e-18f, 0.0f); // the largest float below 1e-18
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// The loop as defined: per sample, silence test, nudge, poll, five steps.
struct PerSampleLoop {
    PerSampleLoop() {
        // The starting state that Module::initialise sets.
        for (int32_t k = 0; k < bandCount; ++k) {
            lastFreq[k] = -10.0f;
            lastGain[k] = -1000.0f;
            lastBw[k] = -5.0f;
            lastType[k] = Peak;
        }
    }

    void process(const float *input, float *output, const BandPins (&pins)[bandCount], int32_t startOffset,
                 int32_t sampleCount) {
        filtered.assign(bufferLength, 0.0);
        slots.assign(bufferLength, Slot::Untouched);
        magnitude = 0.0;
        for (const BandFilter &band : bands)
            for (double value : {band.x1, band.x2, band.y1, band.y2}) grow(value);
        if (sampleCount <= 0) return;

        std::ptrdiff_t control = startOffset;
        for (std::ptrdiff_t i = startOffset; i < startOffset + sampleCount; ++i) {
            const double x = input[i];
            workSample = x;
            if (x == 0.0) {
                const double o = output[i];
                if (o > -1e-18 && o < 1e-18) {
                    output[i] = input[i];
                    slots[i] = Slot::Skipped;
                    ++control;
                    continue;
                }
                for (BandFilter &band : bands) band.nudgeHistory(2.0 * antiDenormalOffset);
            }
            if (pollCounter == samplesPerPoll) {
                poll(pins, control);
                pollCounter = 0;
                control += samplesPerPoll;
            }
            ++pollCounter;
            grow(workSample);
            for (BandFilter &band : bands) {
                workSample = band.step(workSample);
                grow(workSample);
            }
            filtered[i] = workSample;
            slots[i] = Slot::Filtered;
            output[i] = static_cast<float>(workSample);
        }
    }

    // A band with an unbound control buffer has nothing to read and is not
    // polled; its last-seen values and design stay as they were.
    void poll(const BandPins (&pins)[bandCount], std::ptrdiff_t position) {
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
                            static_cast<float>(10.0 * g));
        }
    }

    void grow(double value) { magnitude = std::fmax(magnitude, std::fabs(value)); }

    BandFilter bands[bandCount];
    float lastFreq[bandCount];
    float lastGain[bandCount];
    float lastBw[bandCount];
    int16_t lastType[bandCount];
    int32_t pollCounter = samplesPerPoll;
    double workSample = 0.0;

    // Of the last call: what became of each output slot, each filtered
    // sample's output before rounding, and the largest value that met a band.
    enum class Slot { Untouched, Skipped, Filtered };
    std::vector<Slot> slots;
    std::vector<double> filtered;
    double magnitude = 0.0;
};

template <class T> bool sameBits(T a, T b) {
    if (std::isnan(a) && std::isnan(b)) return true; // NaN payloads are not part of the result
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool near(double a, double b, double tolerance) {
    if (std::isnan(a) || std::isnan(b) || std::isinf(a) || std::isinf(b)) return sameBits(a, b);
    return std::fabs(a - b) <= tolerance;
}

// True when `written` is the float rounding of some double within `tolerance`
// of `exact`; rounding to nearest is monotonic, so the two ends bound it.
bool roundsFromNear(float written, double exact, double tolerance) {
    if (std::isnan(exact) || std::isinf(exact)) return sameBits(static_cast<double>(written), exact);
    return written >= static_cast<float>(exact - tolerance) && written <= static_cast<float>(exact + tolerance);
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
        module.inputBuffer = host.input.data();
        module.outputBuffer = host.output.data();
        for (int32_t k = 0; k < bandCount; ++k) {
            module.bandPins[k].freqBuffer = host.frequency[k].data();
            module.bandPins[k].gainBuffer = host.gain[k].data();
            module.bandPins[k].bwBuffer = host.bandwidth[k].data();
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
        for (BandPins &pins : module.bandPins) {
            if (!preset && !chance(0.05)) continue;
            const int16_t type = chance(0.8) ? static_cast<int16_t>(uniform(0, 8)) : oneOf(unlisted);
            pins.type = preset && type == pins.type ? static_cast<int16_t>(type ^ 1) : type;
        }
    }

    // Now and then one control buffer of one band goes unbound for a stretch of calls.
    void changeBinding(Host &host, Module &module) {
        if (unboundCalls > 0 && --unboundCalls == 0) bind(host, module);
        if (unboundCalls == 0 && chance(0.01)) {
            bind(host, module);
            BandPins &pins = module.bandPins[uniform(0, bandCount - 1)];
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

    // Noise at several levels, with runs of exact zeros of either sign.
    void writeInput(Host &host, int32_t start, int32_t end) {
        static const float levels[] = {1.0f, 0.01f, 1e-6f, 1e-30f};
        for (int32_t i = start; i < end;) {
            const int32_t stop = std::min(end, i + uniform(1, 60));
            if (chance(0.55)) {
                const float level = oneOf(levels);
                for (; i < stop; ++i) host.input[i] = level * between(-1.0f, 1.0f);
            } else {
                const int signs = uniform(0, 2); // all +0.0, all -0.0, or mixed
                for (; i < stop; ++i) host.input[i] = (signs == 1 || (signs == 2 && chance(0.5))) ? -0.0f : 0.0f;
            }
        }
    }

    // The output buffer is the host's and is reused from call to call; in the
    // zero-input slots the host sometimes leaves silence or values either side
    // of the silence bound.
    void writeOutputSlots(Host &host, int32_t start, int32_t end) {
        static const float slots[] = {0.5f,   1e-18f, -1e-18f, quiet, -quiet, 1e-19f, -1e-19f, 1e-21f,
                                      -0.0f,  0.0f,   nan,     inf,   std::numeric_limits<float>::denorm_min()};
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

// Everything the loop keeps from call to call, and every output slot. With a
// tolerance of zero every value must be the model's to the bit; otherwise the
// filtered values may differ by the tolerance and all else must still match.
::testing::AssertionResult matchesModel(const Module &module, const PerSampleLoop &model, const float *output,
                                        const float *modelOutput, double relativeTolerance) {
    const bool exact = relativeTolerance == 0.0;
    const double tolerance = relativeTolerance * model.magnitude;
    auto filteredValue = [&](double actual, double expected) {
        return exact ? sameBits(actual, expected) : near(actual, expected, tolerance);
    };
    std::ostringstream why;
    why.precision(17);

    for (int32_t i = 0; i < bufferLength; ++i) {
        const PerSampleLoop::Slot slot = model.slots[i];
        if ((!exact && slot == PerSampleLoop::Slot::Filtered) ? roundsFromNear(output[i], model.filtered[i], tolerance)
                                                             : sameBits(output[i], modelOutput[i]))
            continue;
        static const char *const slotNames[] = {"left alone", "skipped", "filtered"};
        why << "output[" << i << "] is " << output[i] << ", the model's " << modelOutput[i] << " ("
            << slotNames[static_cast<int>(slot)] << " by the model)";
        return ::testing::AssertionFailure() << why.str();
    }
    if (module.pollCounter != model.pollCounter)
        return ::testing::AssertionFailure() << "pollCounter " << module.pollCounter << ", the model's "
                                             << model.pollCounter;
    if (!filteredValue(module.workSample, model.workSample))
        return ::testing::AssertionFailure() << "workSample " << module.workSample << ", the model's "
                                             << model.workSample;
    for (int32_t k = 0; k < bandCount; ++k) {
        const BandFilter &band = *module.bands[k];
        const BandFilter &expected = model.bands[k];
        why << "band " << k + 1 << ": ";
        if (!sameBits(module.lastFreq[k], model.lastFreq[k]) || !sameBits(module.lastGain[k], model.lastGain[k]) ||
            !sameBits(module.lastBw[k], model.lastBw[k]) || module.lastType[k] != model.lastType[k]) {
            why << "last seen " << module.lastFreq[k] << ", " << module.lastGain[k] << ", " << module.lastBw[k] << ", "
                << module.lastType[k] << "; the model's " << model.lastFreq[k] << ", " << model.lastGain[k] << ", "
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
        const double history[] = {band.x1, band.x2, band.y1, band.y2};
        const double historyOfModel[] = {expected.x1, expected.x2, expected.y1, expected.y2};
        const char *historyNames[] = {"x1", "x2", "y1", "y2"};
        for (int j = 0; j < 4; ++j) {
            if (filteredValue(history[j], historyOfModel[j])) continue;
            why << historyNames[j] << " " << history[j] << ", the model's " << historyOfModel[j];
            return ::testing::AssertionFailure() << why.str();
        }
        why.str("");
    }
    return ::testing::AssertionSuccess();
}

struct ArithmeticCase {
    const char *name;
    SampleLoopArithmetic arithmetic;
    double relativeTolerance;
};

const ArithmeticCase arithmeticCases[] = {
    {"Separate", SampleLoopArithmetic::Separate, 0.0},
    {"Fused", SampleLoopArithmetic::Fused, fusedTolerance},
};

void PrintTo(const ArithmeticCase &arithmeticCase, std::ostream *out) { *out << arithmeticCase.name; }

class SampleLoopMatchesModel : public ::testing::TestWithParam<ArithmeticCase> {
protected:
    void SetUp() override {
        chooseSampleLoopArithmetic();
        automatic = sampleLoopArithmetic();
    }
    void TearDown() override { selectSampleLoopArithmetic(automatic); }

    SampleLoopArithmetic automatic = SampleLoopArithmetic::Separate;
};

TEST_P(SampleLoopMatchesModel, ThroughRandomisedHostCalls) {
    const ArithmeticCase &arithmeticCase = GetParam();
    if (!selectSampleLoopArithmetic(arithmeticCase.arithmetic))
        GTEST_SKIP() << "this processor lacks what the " << arithmeticCase.name << " arithmetic needs";

    Host host;
    Module module(nullptr, 0);
    module.assignSampleRate(sampleRate);
    module.initialise();
    ASSERT_EQ(sampleLoopArithmetic(), arithmeticCase.arithmetic);
    Scenario scenario(20240611u);
    scenario.bind(host, module);
    PerSampleLoop model;
    std::vector<float> modelOutput(bufferLength);

    for (int32_t call = 0; call < callCount; ++call) {
        int32_t startOffset = 0, sampleCount = 0;
        const int32_t pollCounterBefore = model.pollCounter;
        scenario.prepare(host, module, model.pollCounter, startOffset, sampleCount);
        modelOutput = host.output;

        module.processBlock(startOffset, sampleCount);
        model.process(host.input.data(), modelOutput.data(), module.bandPins, startOffset, sampleCount);

        ASSERT_TRUE(matchesModel(module, model, host.output.data(), modelOutput.data(),
                                 arithmeticCase.relativeTolerance))
            << "call " << call << ": processBlock(" << startOffset << ", " << sampleCount
            << ") with pollCounter " << pollCounterBefore << " before it";

        // Rounding differences would otherwise carry over into every later call.
        if (arithmeticCase.relativeTolerance == 0.0) continue;
        for (int32_t k = 0; k < bandCount; ++k) {
            const BandFilter &band = *module.bands[k];
            model.bands[k].x1 = band.x1;
            model.bands[k].x2 = band.x2;
            model.bands[k].y1 = band.y1;
            model.bands[k].y2 = band.y2;
        }
        model.workSample = module.workSample;
    }
}

std::string caseName(const ::testing::TestParamInfo<ArithmeticCase> &info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Arithmetics, SampleLoopMatchesModel, ::testing::ValuesIn(arithmeticCases), caseName);

} // namespace
