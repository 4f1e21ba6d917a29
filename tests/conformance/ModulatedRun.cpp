/*
 * Builds test inputs and control motions, drives the equaliser with them block by block, and
 * measures the output. A motion is a function of the sample index; runModulated writes it over the
 * start of the modulated bands' frequency buffers and leaves the settled value after it. The gain
 * to judge by comes from a reference cascade designed on the settled bands. Both scans at the end
 * count a NaN as too loud.
 */
#include "ModulatedRun.h"

#include "EqualiserRig.h"
#include "TestSignal.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <random>

namespace orvane::conformance {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int32_t pollInterval = 32;

const BandControls flat = {Peak, 100.0f, 0.0f, 0.1f};

} // namespace

std::vector<float> musicLike(int32_t length, float sampleRate, float peak, uint32_t seed) {
    const std::vector<float> hiss = noise(static_cast<size_t>(length), seed);
    const double partials[] = {110.0, 164.8, 220.0, 277.2, 440.0, 1318.5};
    std::vector<float> samples(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        double sum = 0.2 * hiss[static_cast<size_t>(i)];
        for (size_t p = 0; p < std::size(partials); ++p)
            sum += 0.13 / double(p + 1) * std::sin(2.0 * pi * partials[p] * i / sampleRate);
        samples[static_cast<size_t>(i)] = static_cast<float>(sum);
    }
    float largest = 0.0f;
    for (float s : samples) largest = std::max(largest, std::fabs(s));
    // Puts the loudest sample at `peak`, up to rounding. A signal of nothing but zeros would
    // divide by zero here.
    for (float &s : samples) s *= peak / largest;
    return samples;
}

Motion leaps(float lowTenths, float highTenths) {
    // Samples 0 to 31 get the low value, 32 to 63 the high one, 64 to 95 the low one again.
    return [=](int32_t i) { return (i / pollInterval) % 2 == 0 ? lowTenths : highTenths; };
}

Motion randomLeaps(float lowTenths, float highTenths, uint32_t seed) {
    // Shared, so that copies of the motion read one table drawn up front, and a sample index gives
    // the same value however often it is asked.
    auto values = std::make_shared<std::vector<float>>();
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> position(0.0f, 1.0f);
    // Equal steps of position multiply by equal ratios: between 1 and 2000, position 0.5 gives
    // about 44.7.
    for (int i = 0; i < 100000; ++i) values->push_back(lowTenths * std::pow(highTenths / lowTenths, position(random)));
    return [=](int32_t i) { return (*values)[static_cast<size_t>(i / pollInterval) % values->size()]; };
}

Motion lfo(float lowTenths, float highTenths, double hertz, float sampleRate) {
    return [=](int32_t i) {
        const double phase = 0.5 + 0.5 * std::sin(2.0 * pi * hertz * i / sampleRate);
        return static_cast<float>(lowTenths * std::pow(highTenths / lowTenths, phase));
    };
}

Measured runModulated(const ModulatedCase &c, const std::vector<float> &input) {
    const auto length = static_cast<int32_t>(input.size());
    // The input must be at least this long, as a control value is written for each of these
    // samples: 0.5 s at 48000 Hz takes 24000.
    const auto moving = static_cast<int32_t>(c.seconds * c.sampleRate);
    EqualiserRig rig(length, c.sampleRate);
    EqualiserControls settled;
    for (int32_t k = 0; k < bandCount; ++k) settled[k] = k < c.bands ? c.band : flat;
    rig.setBands(settled);
    for (int32_t i = 0; i < moving; ++i)
        for (int32_t k = 0; k < c.bands; ++k) rig.instance.buffer(freqPin(k))[i] = c.frequency(i);
    rig.setInput(input);
    rig.instance.initialise();
    for (int32_t start = 0; start < length; start += modulatedBlockSize)
        rig.instance.process(start, std::min(modulatedBlockSize, length - start));

    ReferenceCascade reference;
    reference.design(settled, radiansPerHertzAt(c.sampleRate));
    Measured m;
    m.output = rig.outputCopy();
    m.lastChange = moving;
    m.inputPeak = 0.0;
    for (float s : input) m.inputPeak = std::max(m.inputPeak, std::fabs(double(s)));
    m.settledGain = reference.largestGain(c.sampleRate);
    return m;
}

int32_t firstBeyond(const std::vector<float> &samples, int32_t from, int32_t to, double limit) {
    // The comparison is negated so that NaN, which is never `<=` anything, counts as beyond.
    for (int32_t i = std::max(from, 0); i < std::min<int32_t>(to, static_cast<int32_t>(samples.size())); ++i)
        if (!(std::fabs(double(samples[static_cast<size_t>(i)])) <= limit)) return i;
    return -1;
}

double loudestFrom(const std::vector<float> &samples, int32_t from, int32_t to) {
    double loudest = 0.0;
    for (int32_t i = std::max(from, 0); i < std::min<int32_t>(to, static_cast<int32_t>(samples.size())); ++i) {
        const double s = std::fabs(double(samples[static_cast<size_t>(i)]));
        // Once infinite, the maximum stays so: a later finite sample cannot hide an earlier bad
        // one.
        loudest = std::isfinite(s) ? std::max(loudest, s) : HUGE_VAL;
    }
    return loudest;
}

} // namespace orvane::conformance
