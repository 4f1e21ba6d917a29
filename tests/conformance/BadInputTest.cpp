// Values no host should send, and buffers it did not bind: the module stays
// finite and never writes where it must not.
#include "EqualiserRig.h"
#include "SampleMatch.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace orvane::conformance;

namespace {

// A NaN compares false with every number, so a limit built from < and > can let it through,
// whereas such a limit cuts an infinity to its end of the range. The cases need both kinds.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The three controls a case can spoil. The type is missing because it is set as a choice and not
// as a stream of floats.
enum class Control { Freq, Gain, Bw };

// Takes a band counted from 0. For band 2 the three pins are 9, 10 and 11.
int32_t controlPin(Control control, int32_t band) {
    switch (control) {
    case Control::Freq: return freqPin(band);
    case Control::Gain: return gainPin(band);
    // Bandwidth leaves the switch and shares the last return, so that every path through the
    // function returns a pin.
    case Control::Bw: break;
    }
    return bwPin(band);
}

// The reference's output over `input` with every band as designed from
// `controls` but `neutral`, which passes its input through.
std::vector<float> referenceWithBandNeutral(const EqualiserControls &controls, int32_t neutral,
                                            const std::vector<float> &input) {
    // The order matters: design works from the controls of all bands, the neutral one included, so
    // passThrough has to come after it to win. The rate is fixed at 44100, which means that a rig
    // compared with this result must run at its default rate.
    ReferenceCascade reference;
    reference.design(controls, radiansPerHertzAt(44100.0f));
    reference.bands[neutral].passThrough();
    return reference.process(input);
}

} // namespace

// Each case spoils one control of one band for 64 samples and then gives it back its sane value.
// From there on the output must match a cascade that never saw the bad value, which it cannot do
// if a NaN or an infinity has stayed in a coefficient or in a filter's memory.
TEST(BadInput, NonFiniteControlsGiveWayToAFreshDesignOnceSaneValuesReturn) {
    const struct {
        const char *name;
        Control control;
        float value;
        // Replaces the band's own type for the case; typicalControls makes band 2 a high shelf.
        int16_t type;
    } cases[] = {
        {"peak frequency NaN", Control::Freq, notANumber, Peak},    {"peak frequency +inf", Control::Freq, inf, Peak},
        {"peak frequency -inf", Control::Freq, -inf, Peak},  {"peak gain NaN", Control::Gain, notANumber, Peak},
        {"peak gain +inf", Control::Gain, inf, Peak},        {"peak gain -inf", Control::Gain, -inf, Peak},
        {"peak bandwidth NaN", Control::Bw, notANumber, Peak},      {"peak bandwidth +inf", Control::Bw, inf, Peak},
        {"peak bandwidth -inf", Control::Bw, -inf, Peak},    {"shelf bandwidth +inf", Control::Bw, inf, LoShelf},
        {"low-pass bandwidth NaN", Control::Bw, notANumber, LoPass}, {"low-pass bandwidth +inf", Control::Bw, inf, LoPass},
        {"low-pass bandwidth -inf", Control::Bw, -inf, LoPass}, {"low-pass frequency NaN", Control::Freq, notANumber, LoPass},
    };
    // Bad values during [0, 64), polled at 0 and 32 over an input too small to
    // matter (but not zero, so it is filtered and polled); sane values and a
    // signal from 64, where the next poll is.
    constexpr int32_t badUntil = 64;
    // Leaves 128 samples after the bad stretch, enough for the polls at 64, 96, 128 and 160.
    constexpr int32_t length = 192;
    // A middle band, so whatever it lets out runs on into the bands after it and could spoil their
    // memory too.
    constexpr int32_t band = 2;
    std::vector<float> input = noise(length);
    for (int32_t i = 0; i < badUntil; ++i) input[static_cast<size_t>(i)] *= 1e-30f;

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EqualiserControls controls = typicalControls();
        controls[band].type = c.type;
        EqualiserRig rig(length);
        rig.setBands(controls);
        const int32_t pin = controlPin(c.control, band);
        // setBands has already filled the whole stream with the sane value, so overwriting [0, 64)
        // leaves that value standing from 64 on. Doing it the other way round would wipe out the
        // bad values.
        std::fill(rig.instance.buffer(pin), rig.instance.buffer(pin) + badUntil, c.value);
        rig.setInput(input);
        std::fill(rig.output(), rig.output() + badUntil, 0.5f);
        rig.instance.initialise();
        rig.instance.process(0, length);

        // What the bands hold from the quiet stretch is far below the
        // tolerance, unless it is not finite.
        ReferenceCascade reference;
        reference.design(controls, radiansPerHertzAt(44100.0f));
        const std::vector<float> tail(input.begin() + badUntil, input.end());
        // The zeros only keep the indexes in step with rig.output(): the reference starts on the
        // tail, so its first sample belongs at 64. The comparison begins at badUntil and does not
        // look at them.
        std::vector<float> expected(badUntil, 0.0f);
        const std::vector<float> filtered = reference.process(tail);
        expected.insert(expected.end(), filtered.begin(), filtered.end());
        EXPECT_TRUE(samplesMatch(rig.output(), expected, badUntil, length));
    }
}

// No band can be designed for such a rate, so the samples must come out exactly as they went in.
// The check is for identical samples, as a signal that is not filtered leaves no rounding to allow
// for.
TEST(BadInput, AnUnusableSampleRatePassesTheSignalThrough) {
    constexpr int32_t length = 256;
    const std::vector<float> input = noise(length);
    for (const float rate : {0.0f, -0.0f, -44100.0f, notANumber, inf, -inf}) {
        SCOPED_TRACE(rate);
        // The rate is given before initialise, since a rate that arrives later waits for the next
        // one.
        EqualiserRig rig(length, rate);
        rig.setBands(typicalControls());
        rig.setInput(input);
        rig.instance.initialise();
        rig.instance.process(0, length);
        EXPECT_TRUE(samplesIdentical(rig.output(), input, 0, length));
    }
}

TEST(BadInput, ATypeOutsideTheListPassesTheSignalThrough) {
    constexpr int32_t length = 256;
    const std::vector<float> input = noise(length);
    constexpr int32_t badBand = 2;
    // The listed types run from 0 to 8, so 9 is the first number past the end. The negatives and
    // both ends of int16_t show that the range is checked on both sides.
    for (const int16_t type : {int16_t{9}, int16_t{10}, int16_t{100}, int16_t{-1}, int16_t{-6}, int16_t{32767},
                               int16_t{-32768}}) {
        SCOPED_TRACE(type);
        {
            // With no band filtering, the output has to be identical to the input.
            SCOPED_TRACE("every band");
            EqualiserControls controls = typicalControls();
            for (BandControls &band : controls) band.type = type;
            EqualiserRig rig(length);
            rig.setBands(controls);
            rig.setInput(input);
            rig.instance.initialise();
            rig.instance.process(0, length);
            EXPECT_TRUE(samplesIdentical(rig.output(), input, 0, length));
        }
        {
            // Here the other four bands still filter, so the result is computed and is compared
            // within a tolerance. One bad type must not switch off its neighbours.
            SCOPED_TRACE("one band among designed ones");
            EqualiserControls controls = typicalControls();
            controls[badBand].type = type;
            EqualiserRig rig(length);
            rig.setBands(controls);
            rig.setInput(input);
            rig.instance.initialise();
            rig.instance.process(0, length);
            // The reference is handed the bad type as well, but passThrough then overrides that
            // band.
            EXPECT_TRUE(samplesMatch(rig.output(), referenceWithBandNeutral(controls, badBand, input), 0, length));
        }
    }
}

TEST(BadInput, AHostHoldingFewerPinsGetsNothingWrittenIntoItsBuffers) {
    constexpr int32_t length = 64;
    // The equaliser has pins 0 to 21. With 21 of them the input and all controls are there and
    // only the output is missing; with 5 there are the input and the controls of band 0; with 1
    // there is the input alone.
    for (const int32_t pinCount : {0, 1, 5, 21}) {
        SCOPED_TRACE(pinCount);
        EqualiserRig rig(length, 44100.0f, {}, pinCount);
        // Ends the test on a mismatch, because the loops below reach for every pin under pinCount.
        ASSERT_EQ(rig.instance.boundPinCount(), pinCount);
        std::vector<std::vector<float>> before;
        for (int32_t pin = 0; pin < pinCount; ++pin) {
            // Gives each stream a level of its own, for example 0.375 for pin 3, so that one
            // buffer copied over another would show.
            if (rig.instance.pinDescriptor(pin).dataKind == PIN_KIND_STREAM) rig.instance.fill(pin, 0.125f * pin);
        }
        // Pin 0 is the input, so with no pins there is nothing to copy the noise into.
        if (pinCount > 0) rig.setInput(noise(length));
        for (int32_t pin = 0; pin < pinCount; ++pin) {
            float *samples = rig.instance.buffer(pin);
            // A pin without a buffer still gets an entry, an empty one, which keeps `before`
            // indexed by pin number and is skipped in the comparison.
            before.push_back(samples != nullptr ? std::vector<float>(samples, samples + length) : std::vector<float>{});
        }
        rig.instance.initialise();
        rig.instance.process(0, length); // the output member is still null
        for (int32_t pin = 0; pin < pinCount; ++pin) {
            if (before[pin].empty()) continue;
            EXPECT_TRUE(samplesIdentical(rig.instance.buffer(pin), before[pin], 0, length)) << pin;
        }
    }
}

TEST(BadInput, NullBuffersAreNeitherReadNorWritten) {
    constexpr int32_t length = 128;
    const std::vector<float> input = noise(length);
    const EqualiserControls controls = typicalControls();
    ReferenceCascade fresh;
    fresh.design(controls, radiansPerHertzAt(44100.0f));
    // What the module should give on its very first real call, for the block that starts without
    // an output buffer.
    const std::vector<float> freshOutput = fresh.process(input);
    {
        SCOPED_TRACE("no input buffer");
        EqualiserRig rig(length);
        rig.setBands(controls);
        // A mark that neither silence nor filtered noise would leave: clearing the output counts
        // as writing to it.
        rig.instance.fill(outputPin, 7.0f);
        float *output = rig.output();
        rig.instance.attachBuffer(inputPin, nullptr);
        rig.instance.initialise();
        rig.instance.process(0, length);
        EXPECT_TRUE(std::all_of(output, output + length, [](float sample) { return sample == 7.0f; }));
    }
    {
        SCOPED_TRACE("no output buffer, then one");
        EqualiserRig rig(length);
        rig.setBands(controls);
        rig.setInput(input);
        // Keeps the address while the pin is detached, so that the same buffer can be attached
        // again below.
        float *output = rig.output();
        rig.instance.attachBuffer(outputPin, nullptr);
        rig.instance.initialise();
        rig.instance.process(0, length);
        // With nowhere to write, the module must not filter the input in place either.
        EXPECT_TRUE(samplesIdentical(rig.input(), input, 0, length));
        // Nothing was counted or filtered meanwhile: the first real call starts afresh.
        rig.instance.attachBuffer(outputPin, output);
        rig.instance.process(0, length);
        EXPECT_TRUE(samplesMatch(output, freshOutput, 0, length));
    }
    {
        SCOPED_TRACE("no frequency buffer for one band");
        // The frequency pin of band 1 is pin 5. Its gain, bandwidth and type stay bound, so a
        // single missing stream is enough to leave the band neutral.
        constexpr int32_t unbound = 1;
        EqualiserRig rig(length);
        rig.setBands(controls);
        rig.setInput(input);
        rig.instance.attachBuffer(freqPin(unbound), nullptr);
        rig.instance.initialise();
        rig.instance.process(0, length);
        // A band it cannot read the controls of is never designed and stays neutral.
        EXPECT_TRUE(samplesMatch(rig.output(), referenceWithBandNeutral(controls, unbound, input), 0, length));
    }
}

TEST(BadInput, TwentyKilohertzAtLowSampleRatesStaysFiniteAndDecays) {
    // Noise, then an input too small to matter but not zero, so that nothing
    // is skipped and what remains is the bands' own ringing.
    constexpr int32_t excited = 1024;
    constexpr int32_t length = 16384;
    // The noise stops after 1024 samples, so the ringing has 14336 samples to die down before this
    // last stretch is measured.
    constexpr int32_t tail = 1024;
    std::vector<float> input = noise(length);
    std::fill(input.begin() + excited, input.end(), 1e-30f);
    // At 32 kHz the Nyquist frequency is 16 kHz, below the 20 kHz asked for; at 40 kHz the two are
    // equal. A design that used the frequency as it stands would meet its worst angles here.
    for (const float rate : {32000.0f, 40000.0f}) {
        // The type numbers have no gaps, so counting from 0 to 8 visits all nine.
        for (int16_t type = LoPass; type <= HiShelf; ++type) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, type " << type);
            EqualiserControls controls;
            controls.fill({type, 2000.0f, 1.2f, 0.01f}); // 20 kHz, +12 dB, a tenth of an octave
            EqualiserRig rig(length, rate);
            rig.setBands(controls);
            rig.setInput(input);
            rig.instance.initialise();
            rig.instance.process(0, length);

            const float *output = rig.output();
            // Has to come first and end the test on failure: comparisons with NaN are false, so
            // max_element below could step over one and report an ordinary peak.
            ASSERT_TRUE(std::all_of(output, output + length, [](float sample) { return std::isfinite(sample); }));
            // Orders by size without the sign, so that a large negative swing counts. max_element
            // still returns the signed sample, hence the fabs around each result.
            const auto magnitude = [](float a, float b) { return std::fabs(a) < std::fabs(b); };
            const float peak = std::fabs(*std::max_element(output, output + length, magnitude));
            const float tailPeak = std::fabs(*std::max_element(output + length - tail, output + length, magnitude));
            EXPECT_GT(peak, 0.0f);
            // A millionth of the peak is 120 dB down. The limit is relative because the peak
            // differs widely between the types.
            EXPECT_LT(tailPeak, 1e-6f * peak) << "the ringing must die away";
        }
    }
}
