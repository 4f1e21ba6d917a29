/*
 * Drives two module instances through one planned case and records where their outputs part. Each
 * block's size, offset, type changes and samples are drawn once and then given to both instances,
 * so a difference in output cannot come from the input. The output buffer is filled with a marker
 * before each block, which lets unwritten and stray samples be told from computed ones. The case
 * runs to its end after a difference: the counters keep going, while only the first difference is
 * kept in detail.
 */
#include "LibraryComparison.h"

#include "EqualiserPins.h"
#include "ModuleInstance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace orvane::comparison {

namespace {

using conformance::bwPin;
using conformance::freqPin;
using conformance::gainPin;
using conformance::inputPin;
using conformance::outputPin;
using conformance::typePin;
// The pin functions come from the other namespace but are called with band numbers counted by this
// one, so the two must agree.
static_assert(conformance::bandCount == bandCount);

// What the host leaves in its output buffer before each block: a quiet NaN
// with a payload no filter computes, so that a sample the module did not write,
// and one it wrote outside its block, both show.
constexpr uint32_t untouchedBits = 0x7fe5a5a5u;

uint32_t bitsOf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float untouched() {
    float value;
    std::memcpy(&value, &untouchedBits, sizeof value);
    return value;
}

std::string sampleText(float value) {
    char text[64];
    if (bitsOf(value) == untouchedBits) {
        std::snprintf(text, sizeof text, "0x%08lx (not written: the host's fill)", static_cast<unsigned long>(untouchedBits));
    } else {
        // Nine significant digits are enough to tell any two different floats apart.
        std::snprintf(text, sizeof text, "0x%08lx (%.9g)", static_cast<unsigned long>(bitsOf(value)),
                      static_cast<double>(value));
    }
    return text;
}

// Both instances, every call made to both in the same order with the same
// arguments; each has its own host-owned buffers.
class InstancePair {
public:
    // Sets both up for the full buffer capacity, so that any block within the buffers can be
    // processed later without binding again. Side 0 is library A and side 1 library B.
    InstancePair(const host::ModuleLibrary &a, const host::ModuleLibrary &b, float sampleRate)
        : sides{std::make_unique<host::ModuleInstance>(a), std::make_unique<host::ModuleInstance>(b)} {
        for (auto &side : sides) {
            side->setSampleRate(sampleRate);
            side->setBlockSize(bufferCapacity);
            side->bindPins(bufferCapacity);
        }
    }

    host::ModuleInstance &operator[](size_t side) { return *sides[side]; }
    auto begin() { return sides.begin(); }
    auto end() { return sides.end(); }

private:
    std::array<std::unique_ptr<host::ModuleInstance>, 2> sides;
};

// The block sizes of a case, as its plan draws them.
class BlockSizer {
public:
    // Keeps a reference to the plan, which has to outlive the sizer.
    BlockSizer(const CasePlan &casePlan, Random generator) : plan(casePlan), random(generator) {}

    int32_t next() {
        switch (plan.blocks) {
        case BlockSizes::Wide: return random.integer(1, 300);
        case BlockSizes::Tiny: return random.integer(1, 7);
        // Must be from 1 to bufferCapacity: a size of 0 would keep runCase from ever advancing,
        // and a larger one would not fit the buffers.
        case BlockSizes::Fixed: return plan.fixedBlockSize;
        case BlockSizes::Mixed:
            if (runLeft <= 0) {
                // The flag starts false and is flipped before use, so the first run is of tiny
                // blocks. A run lasts 1 to 40 blocks.
                tiny = !tiny;
                runLeft = random.integer(1, 40);
            }
            --runLeft;
            return tiny ? random.integer(1, 7) : random.integer(1, 300);
        }
        return 1;
    }

    // Expects the final block length, after any trimming at the end of the case, so that the
    // offset and the cursor match what is processed.
    int32_t offsetFor(int32_t count) {
        switch (plan.offsets) {
        case Offsets::Zero: return 0;
        case Offsets::Random: return random.integer(0, bufferCapacity - count);
        case Offsets::Consecutive:
            // Goes back to the start when the block would not fit: with the cursor at 900, a block
            // of 200 would end at 1100, so it is placed at 0 and the next one starts at 200. A
            // block ending exactly at 1024 still fits.
            if (cursor + count > bufferCapacity) cursor = 0;
            cursor += count;
            return cursor - count;
        }
        return 0;
    }

private:
    const CasePlan &plan;
    Random random;
    bool tiny = false;
    int32_t runLeft = 0;
    int32_t cursor = 0;
};

int16_t drawType(Random &random, double invalidChance) {
    static constexpr int16_t invalid[] = {9, 10, -1, 255, 32767, -32768};
    if (invalidChance > 0 && random.chance(invalidChance)) return random.pick(invalid);
    // May return the type the band already has. runCase sets and counts that as a change all the
    // same.
    return static_cast<int16_t>(random.integer(0, bandTypeCount - 1));
}

} // namespace

std::string describe(const Difference &d) {
    std::ostringstream text;
    text << "block " << d.block << " (start " << d.start << ", " << d.count << " samples), sample " << d.sampleInBlock
         << " of the block (" << d.sampleInCase << " of the case): ";
    if (!d.what.empty()) {
        text << d.what;
    } else {
        text << "A " << sampleText(d.a) << ", B " << sampleText(d.b);
    }
    return text.str();
}

CaseResult runCase(const CasePlan &plan, const host::ModuleLibrary &libraryA, const host::ModuleLibrary &libraryB) {
    CaseResult result;
    // Starts again from the plan's seed and splits off a generator for each consumer, so that
    // drawing more in one does not shift the others. The order of the splits fixes which stream
    // each one gets.
    Random random(plan.seed);
    BlockSizer sizer(plan, random.split());
    InputSignal input(plan.sampleRate, random.split());
    std::vector<ControlTrajectory> controls; // frequency, gain, bandwidth of each band in turn
    for (int32_t k = 0; k < bandCount; ++k) {
        controls.emplace_back(ControlTrajectory::Control::Frequency, plan.sampleRate, plan.automation,
                              plan.bandwidthFloor, random.split());
        controls.emplace_back(ControlTrajectory::Control::Gain, plan.sampleRate, plan.automation,
                              plan.bandwidthFloor, random.split());
        controls.emplace_back(ControlTrajectory::Control::Bandwidth, plan.sampleRate, plan.automation,
                              plan.bandwidthFloor, random.split());
    }
    Random betweenBlocks = random.split();

    InstancePair pair(libraryA, libraryB, plan.sampleRate);
    int16_t types[bandCount];
    std::copy(std::begin(plan.initialTypes), std::end(plan.initialTypes), types);
    for (auto &side : pair) {
        // The types are set before initialise(), so both instances start with the plan's types.
        for (int32_t k = 0; k < bandCount; ++k) side->setChoice(typePin(k), types[k]);
        side->initialise();
        side->sendPinStatus(inputPin, 2); // streaming
    }

    std::vector<float> inputSamples(bufferCapacity);
    std::vector<float> controlSamples(static_cast<size_t>(3 * bandCount) * bufferCapacity);
    int32_t sampleClock = 0;
    int64_t done = 0;
    int32_t previousCount = 0;
    for (int64_t block = 0; done < plan.length; ++block) {
        // Trims the last block to what is left of the case. The count is never below 1 here, so
        // the loop always advances.
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(sizer.next(), plan.length - done));
        const int32_t start = sizer.offsetFor(count);

        // Between blocks: now and then a new type on a band, or a fresh start.
        if (block > 0) {
            // Scaling by the previous block's length makes the rate hold per sample, whatever the
            // block size: at 30 per 1000, a block of 10 gives a chance of 0.3, and one of 300
            // would give 9 and is capped at 0.5.
            const double typeChangeChance = std::min(0.5, plan.typeChangeRate * previousCount / 1000.0);
            for (int32_t k = 0; k < bandCount; ++k) {
                if (!betweenBlocks.chance(typeChangeChance)) continue;
                types[k] = drawType(betweenBlocks, plan.invalidTypeChance);
                ++result.typeChanges;
                for (auto &side : pair) side->setChoice(typePin(k), types[k]);
            }
            if (betweenBlocks.chance(plan.reinitialiseRate * previousCount / 1000.0)) {
                const bool newRate = betweenBlocks.chance(0.5);
                // Drawn even when the rate stays as it is, so both outcomes use up the same number
                // of draws. Only the instances move to the new rate, while the stream generators
                // keep the plan's.
                const float rate = betweenBlocks.pick(mixSampleRates);
                for (auto &side : pair) {
                    if (newRate) side->setSampleRate(rate);
                    side->initialise();
                }
                ++result.reinitialisations;
            }
        }

        for (int32_t i = 0; i < count; ++i) {
            inputSamples[i] = input.next();
            // Each control has its own row of bufferCapacity samples, three rows to a band in the
            // order in which the controls were created: the gain of band 2 is row 7.
            for (size_t c = 0; c < controls.size(); ++c) controlSamples[c * bufferCapacity + i] = controls[c].next();
        }
        for (auto &side : pair) {
            host::ModuleInstance &instance = *side;
            std::copy_n(inputSamples.data(), count, instance.buffer(inputPin) + start);
            for (int32_t k = 0; k < bandCount; ++k) {
                const int32_t pins[3] = {freqPin(k), gainPin(k), bwPin(k)};
                for (int32_t c = 0; c < 3; ++c) {
                    std::copy_n(controlSamples.data() + (static_cast<size_t>(3 * k + c) * bufferCapacity), count,
                                instance.buffer(pins[c]) + start);
                }
            }
            // Fills the whole buffer, not just the block, so that writes before or after the block
            // show up too.
            instance.fill(outputPin, untouched());
            instance.sampleClock = sampleClock;
            instance.process(start, count);
        }
        // Added as unsigned because signed overflow is undefined, while this wraps round.
        sampleClock = static_cast<int32_t>(static_cast<uint32_t>(sampleClock) + static_cast<uint32_t>(count));

        const float *outA = pair[0].buffer(outputPin);
        const float *outB = pair[1].buffer(outputPin);
        Difference here;
        here.block = block;
        here.start = start;
        here.count = count;
        // A quick test of the whole block, with the loop below run only when some bit differs.
        if (std::memcmp(outA + start, outB + start, sizeof(float) * static_cast<size_t>(count)) != 0) {
            for (int32_t i = 0; i < count; ++i) {
                if (bitsOf(outA[start + i]) == bitsOf(outB[start + i])) continue;
                ++result.differing;
                if (!result.first) {
                    here.sampleInBlock = i;
                    here.sampleInCase = done + i;
                    here.a = outA[start + i];
                    here.b = outB[start + i];
                    result.first = here;
                }
            }
        }
        // Every sample of the block written, none outside it.
        for (int32_t i = 0; i < bufferCapacity && !result.first; ++i) {
            const bool inside = i >= start && i < start + count;
            for (int32_t side = 0; side < 2; ++side) {
                const float *out = side == 0 ? outA : outB;
                // True in both bad cases: the marker still there inside the block, or gone outside
                // it.
                if ((bitsOf(out[i]) == untouchedBits) == inside) {
                    // Negative for a sample in front of the block: with start 100, index 98 gives
                    // -2.
                    here.sampleInBlock = i - start;
                    here.sampleInCase = done + (i - start);
                    here.what = std::string("library ") + (side == 0 ? "A" : "B") +
                                (inside ? " left this output sample unwritten"
                                        : " wrote an output sample outside its block, at buffer index " +
                                              std::to_string(i));
                    result.first = here;
                    ++result.differing;
                    break;
                }
            }
        }
        // Looks at library A only, and these counts have no bearing on whether the two agree.
        for (int32_t i = start; i < start + count; ++i) {
            if (!std::isfinite(outA[i])) {
                ++result.nonFinite;
            } else if (outA[i] != 0.0f && std::fabs(outA[i]) < std::numeric_limits<float>::min()) {
                ++result.subnormal;
            }
        }
        result.compared += count;
        result.blocks = block + 1;
        done += count;
        previousCount = count;
    }
    return result;
}

} // namespace orvane::comparison
