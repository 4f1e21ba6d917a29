// A validator's sweep through the loaded module library: sample rates from
// 1 kHz to 768 kHz, block sizes from 1 to 8192 and random ones, blocks handed
// over whole or in random pieces, in-place and separate buffers, automated
// controls and every band type. The output must hold no NaN, no infinity and
// no subnormal number, and a separate input buffer must come back untouched.
#include "ControlAutomation.h"
#include "EqualiserPins.h"
#include "ModuleInstance.h"
#include "ModuleLibrary.h"
#include "SampleCensus.h"
#include "SweepInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::robustness {
namespace {

using conformance::bandCount;
using conformance::bwPin;
using conformance::freqPin;
using conformance::gainPin;
using conformance::inputPin;
using conformance::outputPin;
using conformance::typePin;

constexpr int32_t maxBlockSize = 8192;
// Tried first: the smallest blocks, sizes around the 32-sample poll, the largest.
constexpr int32_t fixedBlockSizes[] = {1, 2, 3, 31, 32, 33, 63, 64, 65, 100, 511, 512, 1024, 4096, 8191, 8192};
// Checked only before a block starts, so a case may overrun it by up to 8191 samples. The sixteen
// fixed blocks use 22920 of these; even if each later block had the full 8192 samples, 47 more
// would follow.
constexpr int64_t samplesPerCase = 400000;
// Types run from 0 to 8, the remainders that the stagger below produces.
constexpr int16_t typeCount = 9;
constexpr int blocksPerTypeChange = 4;

const host::ModuleLibrary &library() {
    // Loaded on the first call and shared by each case after it; as a static it outlives the
    // instances the tests create on the stack.
    static const host::ModuleLibrary loaded(host::moduleLibraryBesideExecutable());
    return loaded;
}

struct SweepCase {
    float sampleRateHz;
    bool inPlace;
};

std::string caseName(const ::testing::TestParamInfo<SweepCase> &info) {
    // The cast to long drops the decimals, since a test name may not contain a point: 48000 in
    // place gives "48000Hz_InPlace".
    return std::to_string(static_cast<long>(info.param.sampleRateHz)) + "Hz" +
           (info.param.inPlace ? "_InPlace" : "_SeparateBuffers");
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SweepCase.
void PrintTo(const SweepCase &sweep, std::ostream *out) {
    *out << sweep.sampleRateHz << " Hz, " << (sweep.inPlace ? "in place" : "separate buffers");
}

// Where the first bad output sample came from, for the failure message.
std::string describeSettings(int64_t position, const int16_t *types, const BandControls *controls) {
    std::ostringstream text;
    text << "first at stream sample " << position << "; bands (type, freq, gain, bw):";
    for (int32_t k = 0; k < bandCount; ++k) {
        text << " (" << types[k] << ", " << controls[k].freq << ", " << controls[k].gain << ", " << controls[k].bw
             << ")";
    }
    return text.str();
}

std::vector<SweepCase> sweepCases() {
    static constexpr float rates[] = {1000.0f,  8000.0f,  22050.0f,  44100.0f,  48000.0f,
                                      88200.0f, 96000.0f, 192000.0f, 384000.0f, 768000.0f};
    std::vector<SweepCase> cases;
    for (const float rate : rates) {
        cases.push_back({rate, false});
        cases.push_back({rate, true});
    }
    return cases;
}

class ValidatorSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(ValidatorSweep, OutputHasNoNanInfinityOrSubnormalAndInputIsUntouched) {
    const SweepCase sweep = GetParam();
    host::ModuleInstance instance(library());
    instance.setSampleRate(sweep.sampleRateHz);
    instance.bindPins(maxBlockSize);
    instance.initialise();
    // Sized for the largest block, because in place both audio pins use this memory and processing
    // overwrites the input.
    std::vector<float> shared(maxBlockSize);
    if (sweep.inPlace) {
        instance.attachBuffer(inputPin, shared.data());
        instance.attachBuffer(outputPin, shared.data());
    }
    // Taken after the buffers are attached, so that in place both pointers refer to the shared
    // memory.
    float *const input = instance.buffer(inputPin);
    const float *const output = instance.buffer(outputPin);
    ASSERT_NE(input, nullptr);
    ASSERT_NE(output, nullptr);
    float *freq[bandCount], *gain[bandCount], *bw[bandCount];
    for (int32_t k = 0; k < bandCount; ++k) {
        freq[k] = instance.buffer(freqPin(k));
        gain[k] = instance.buffer(gainPin(k));
        bw[k] = instance.buffer(bwPin(k));
        ASSERT_TRUE(freq[k] != nullptr && gain[k] != nullptr && bw[k] != nullptr);
    }

    // Differs for each case, so a failure can be repeated: 48000 Hz gives 96000 with separate
    // buffers and 96001 in place.
    const auto seed = static_cast<uint32_t>(sweep.sampleRateHz) * 2u + (sweep.inPlace ? 1u : 0u);
    std::mt19937 random(seed);
    SweepInput signal(seed + 1);
    std::vector<ControlAutomation> automation;
    for (int32_t k = 0; k < bandCount; ++k) automation.emplace_back(seed + 2 + static_cast<uint32_t>(k));
    BandControls controls[bandCount] = {};
    int16_t types[bandCount] = {};
    // Keeps the controls of each sample in the block, because by the time the output is checked
    // the controls array holds only the last ones drawn.
    std::vector<BandControls> blockControls[bandCount];
    std::string firstBadOutput;

    SampleCensus census;
    int64_t inputSamplesChanged = 0;
    std::vector<float> inputBefore;
    int64_t position = 0;
    for (int block = 0; position < samplesPerCase; ++block) {
        const int32_t size = block < static_cast<int>(std::size(fixedBlockSizes))
                                 ? fixedBlockSizes[block]
                                 : std::uniform_int_distribution<int32_t>(1, maxBlockSize)(random);
        // Staggered so that the bands hold different types; each band meets all nine.
        for (int32_t k = 0; k < bandCount; ++k) {
            // Blocks 0 to 3 give the five bands types 0, 2, 4, 6, 8, and blocks 4 to 7 give 1, 3,
            // 5, 7, 0. A full cycle takes 36 blocks.
            types[k] = static_cast<int16_t>((block / blocksPerTypeChange + 2 * k) % typeCount);
            instance.setChoice(typePin(k), types[k]);
            // A value drawn for a peak or shelf may be too wide for the new type.
            if (types[k] < conformance::Peak) {
                // Controls outlast a block. Block 4 starts at stream sample 37 and turns the last
                // band from type 8 to type 0, but the next draw comes at sample 64; until then the
                // old bandwidth, perhaps 2.0, would still apply, so it is cut to 0.2.
                controls[k].bw = std::min(controls[k].bw, ControlAutomation::maxUnlimitedBw);
            }
            blockControls[k].resize(static_cast<size_t>(size));
        }
        for (int32_t i = 0; i < size; ++i) {
            // Counted along the stream, not from the block's start, so short blocks do not cause
            // extra draws. Sample 0 always draws, which keeps the zeroed starting controls off the
            // pins.
            if ((position + i) % 32 == 0) {
                for (int32_t k = 0; k < bandCount; ++k) controls[k] = automation[k].next(types[k] >= conformance::Peak);
            }
            for (int32_t k = 0; k < bandCount; ++k) {
                freq[k][i] = controls[k].freq;
                gain[k][i] = controls[k].gain;
                bw[k][i] = controls[k].bw;
                blockControls[k][static_cast<size_t>(i)] = controls[k];
            }
            input[i] = signal.next();
        }
        // Must be copied before processing. In place there is nothing to compare, as the output
        // replaces the input.
        if (!sweep.inPlace) inputBefore.assign(input, input + size);

        // A host may hand a block over whole or in pieces at any offset.
        const bool inPieces = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        for (int32_t start = 0; start < size;) {
            // At least one sample and at most what is left, so the pieces cover the block exactly
            // once and in order: of 100 samples, a first piece of 60 leaves 1 to 40 for the next.
            const int32_t count = inPieces ? std::uniform_int_distribution<int32_t>(1, size - start)(random) : size;
            instance.process(start, count);
            start += count;
        }

        census.add(output, static_cast<size_t>(size));
        for (int32_t i = 0; i < size && firstBadOutput.empty(); ++i) {
            // Zero is not a normal number, so it is let through separately; the comparison accepts
            // both of its signs.
            if (std::isnormal(output[i]) || output[i] == 0.0f) continue;
            BandControls at[bandCount];
            for (int32_t k = 0; k < bandCount; ++k) at[k] = blockControls[k][static_cast<size_t>(i)];
            // Once filled, this text ends the search for the rest of the case, while the census
            // goes on counting.
            firstBadOutput = describeSettings(position + i, types, at);
        }
        if (!sweep.inPlace) {
            for (int32_t i = 0; i < size; ++i) {
                // Compares bits, because 0.0f == -0.0f would hide a changed sign and the input
                // contains both zeros.
                if (std::memcmp(&input[i], &inputBefore[static_cast<size_t>(i)], sizeof(float)) != 0) {
                    ++inputSamplesChanged;
                }
            }
        }
        position += size;
    }

    EXPECT_EQ(census.nan, 0) << firstBadOutput;
    EXPECT_EQ(census.infinite, 0) << firstBadOutput;
    EXPECT_EQ(census.subnormal, 0) << firstBadOutput;
    // In place the count is never raised, so this check has force only with separate buffers.
    EXPECT_EQ(inputSamplesChanged, 0);
}

// Ten rates with two buffer layouts each make twenty cases.
INSTANTIATE_TEST_SUITE_P(RatesAndBuffers, ValidatorSweep, ::testing::ValuesIn(sweepCases()), caseName);

} // namespace
} // namespace orvane::robustness
