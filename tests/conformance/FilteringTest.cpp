// End-to-end filtering through the library against the reference cascade,
// and when a new sample rate takes effect.
#include "EqualiserRig.h"
#include "SampleMatch.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane::conformance;

namespace {

// Frequencies below the Nyquist frequency of 22.05 kHz by a margin.
EqualiserControls lowRateControls() {
    // Only band 4 needs changing. At a rate of 22.05 kHz the Nyquist frequency is 11.025 kHz,
    // below the 15 kHz of the typical low-pass, while the next highest band sits at 6 kHz.
    EqualiserControls controls = typicalControls();
    controls[4] = {LoPass, 800.0f, 0.0f, 0.2f}; // 8 kHz
    return controls;
}

} // namespace

// Runs each set of five bands through the module and compares the whole output with a cascade
// designed from the same controls. As the comments on the cases show, frequency is held to 10 Hz
// to 20 kHz and gain to 20 dB either way, while the upper bandwidth limit of 20 octaves depends on
// the type.
TEST(Filtering, MatchesTheReferenceCascade) {
    const struct {
        const char *name;
        float sampleRate;
        // Handed to the rig and to the reference as written, so each side has to apply the limits
        // itself.
        EqualiserControls controls;
    } cases[] = {
        {"flat peaks at the default frequencies",
         44100.0f,
         {{{Peak, 20.0f, 0.0f, 0.3f}, {Peak, 50.0f, 0.0f, 0.3f}, {Peak, 200.0f, 0.0f, 0.3f},
           {Peak, 500.0f, 0.0f, 0.3f}, {Peak, 1500.0f, 0.0f, 0.3f}}}},
        {"boosts, cuts and shelves", 44100.0f, typicalControls()},
        {"pass, stop and all-pass sections",
         48000.0f,
         {{{HiPass, 3.0f, 0.0f, 0.2f}, {LoPass, 1200.0f, 0.0f, 0.15f}, {Notch, 500.0f, 0.0f, 0.05f},
           {AllPass, 200.0f, 0.0f, 0.1f}, {BandPass2, 100.0f, 0.0f, 0.4f}}}},
        {"band-pass whose gain follows the bandwidth, at 96 kHz",
         96000.0f,
         {{{BandPass1, 100.0f, 0.0f, 0.2f}, {Peak, 40.0f, 1.0f, 0.1f}, {HiShelf, 800.0f, 0.4f, 0.1f},
           {LoShelf, 10.0f, -0.5f, 0.2f}, {Peak, 2500.0f, -0.3f, 0.1f}}}},
        {"values beyond every limit",
         44100.0f,
         {{{Peak, 0.2f, 3.0f, 3.0f},        // 2 Hz, 30 dB, 30 octaves: 10 Hz, 20 dB, 20 octaves
           {Peak, 100.0f, 0.6f, 0.00001f},  // 0.0001 octaves: 0.001
           {LoShelf, 3000.0f, -3.0f, 0.1f}, // 30 kHz, -30 dB: 20 kHz, -20 dB
           {HiShelf, 50.0f, 0.5f, 3.0f},    // 30 octaves: 20
           {HiPass, 1.0f, 5.0f, 0.1f}}}},   // the gain is ignored
        {"bandwidths beyond the limits, taken as they are by the sections that do not limit them",
         44100.0f,
         {{{AllPass, 100.0f, 0.0f, 3.0f},   // 30 octaves
           {Notch, 300.0f, 0.0f, 2.5f},     // 25 octaves
           {BandPass1, 200.0f, 0.0f, 2.2f}, // 22 octaves
           {AllPass, 50.0f, 0.0f, 0.1f},
           {Peak, 100.0f, 0.3f, 0.1f}}}},
        {"a band-pass narrower than the lower limit, which every section has",
         44100.0f,
         {{{BandPass2, 100.0f, 0.0f, 0.00005f}, // 0.0005 octaves
           {Peak, 50.0f, 0.0f, 0.3f}, {Peak, 200.0f, 0.0f, 0.3f}, {Peak, 500.0f, 0.0f, 0.3f},
           {Peak, 1500.0f, 0.0f, 0.3f}}}},
    };
    constexpr int32_t length = 512;
    const std::vector<float> input = noise(length);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EqualiserRig rig(length, c.sampleRate);
        rig.setBands(c.controls);
        rig.setInput(input);
        rig.instance.initialise();
        // Block boundaries must not matter while the controls hold.
        rig.instance.process(0, 37);
        // Neither 37 nor 237 is a multiple of 32, so both cuts fall between two polls of the
        // controls. The module has to carry its poll count and the filters' memory across them.
        rig.instance.process(37, 200);
        rig.instance.process(237, length - 237);
        EXPECT_TRUE(samplesMatch(rig.output(), referenceOutput(c.controls, c.sampleRate, input), 0, length));
    }
}

// Processes the same input twice with the rate halved in between. The first run must still match
// the old rate and the second the new one.
TEST(Filtering, ANewSampleRateWaitsForTheNextInitialise) {
    constexpr int32_t length = 256;
    const std::vector<float> input = noise(length);
    const EqualiserControls controls = lowRateControls();
    EqualiserRig rig(length, 44100.0f);
    rig.setBands(controls);
    rig.setInput(input);
    rig.instance.initialise();
    // If this took effect at once, every band would be designed for a frequency twice as high
    // relative to the rate, and the comparison with 44100 below would fail.
    rig.instance.setSampleRate(22050.0f);
    rig.instance.process(0, length);
    EXPECT_TRUE(samplesMatch(rig.output(), referenceOutput(controls, 44100.0f, input), 0, length));

    // Besides taking up the new rate this empties the filters. Otherwise the second run, which
    // begins again at sample 0, would carry the ringing of the first and miss a reference that
    // starts empty.
    rig.instance.initialise();
    rig.instance.process(0, length);
    EXPECT_TRUE(samplesMatch(rig.output(), referenceOutput(controls, 22050.0f, input), 0, length));
}
