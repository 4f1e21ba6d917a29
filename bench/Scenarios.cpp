/*
 * Prepares the filter instances, settings and signals for the benchmark cases, then hands out the
 * cases as callables that process a segment and return how many samples they got through.
 * Allocation and the filling of automation ramps happen in the constructor, outside those
 * callables. The callables refer to this object's instances, signals and cursors, so it must stay
 * in place and outlive them. Filter state and read positions carry on from one segment to the
 * next.
 */
#include "Scenarios.h"

#include "FusedLatency.h"
#include "Signals.h"

namespace orvane::bench {

namespace {

constexpr int32_t noiseLength = 65536; // a multiple of every block size
constexpr int32_t polyphonyBlockSize = 64;
constexpr int32_t lfoBand = 2;
constexpr float lfoHz = 0.5f;
constexpr int32_t sweepBlocks = 344; // about one LFO period in blocks of 256
constexpr int32_t blockSizeCases[] = {1, 4, 8, 16, 64, 4096};

// Rounds up, so a segment is at least as long as asked: 1000 samples in blocks of 256 make 4
// blocks, or 1024 samples.
int32_t wholeBlocks(int32_t samples, int32_t blockSize) { return (samples + blockSize - 1) / blockSize; }

} // namespace

// The cases that run a library equaliser have instances of their own, so one case's filter state
// and controls cannot disturb another's.
Scenarios::Scenarios(const host::ModuleLibrary &moduleLibrary, const ScenarioSizes &scenarioSizes, ScenarioSet set)
    : library(moduleLibrary), sizes(scenarioSizes), inBinary(set == ScenarioSet::all),
      noise(whiteNoise(noiseLength, 0.5f, 20240601)), zeros(static_cast<size_t>(noiseLength), 0.0f),
      sweep(frequencySweep(sweepBlocks * steadyBlockSize, lfoHz, 1000.0f, 4000.0f)),
      referenceOutput(static_cast<size_t>(steadyBlockSize)), reference(steadySetting),
      referenceInputFirst(steadySetting) {
    steady = std::make_unique<HostedEqualiser>(library, steadyBlockSize);
    steady->setAll(steadySetting);

    peakShelf = std::make_unique<HostedEqualiser>(library, steadyBlockSize);
    fillAutomation(*peakShelf, peakShelfSetting);
    typesZeroToFive = std::make_unique<HostedEqualiser>(library, steadyBlockSize);
    fillAutomation(*typesZeroToFive, typesZeroToFiveSetting);

    lfo = std::make_unique<HostedEqualiser>(library, steadyBlockSize);
    lfo->setAll(steadySetting);
    decay = std::make_unique<HostedEqualiser>(library, steadyBlockSize);
    decay->setAll(steadySetting);
    silence = std::make_unique<HostedEqualiser>(library, steadyBlockSize);
    silence->setAll(steadySetting);

    for (int32_t voice = 0; voice < sizes.polyphonyVoices; ++voice) {
        voices.push_back(std::make_unique<HostedEqualiser>(library, polyphonyBlockSize));
        voices.back()->setAll(steadySetting);
    }
    // The same voices again, but with every voice's controls on the first
    // voice's buffers, as a host may give unconnected pins one shared buffer.
    for (int32_t voice = 0; voice < sizes.polyphonyVoices; ++voice) {
        sharedControlVoices.push_back(std::make_unique<HostedEqualiser>(library, polyphonyBlockSize));
        HostedEqualiser &shared = *sharedControlVoices.back();
        shared.setAll(steadySetting);
        // On the first pass front() is the voice itself, which thus keeps its own buffers; later
        // voices are pointed at that same memory. Writing to the first voice's controls would
        // therefore reach the whole group.
        for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
            for (BandControl control : {BandControl::frequency, BandControl::gain, BandControl::bandwidth}) {
                shared.pointControl(band, control, sharedControlVoices.front()->controlBuffer(band, control));
            }
        }
    }
    for (int32_t blockSize : blockSizeCases) {
        blockSizes.push_back(std::make_unique<HostedEqualiser>(library, blockSize));
        blockSizes.back()->setAll(steadySetting);
    }
    // A library-only set stops here and leaves both in-binary pointers null, which cases() tests
    // before adding their cases.
    if (!inBinary) return;
    separateInBinary = std::make_unique<DirectEqualiser>(steadyBlockSize, separateCascade);
    separateInBinary->setAll(steadySetting);
#if ORVANE_HAS_FUSED_CASCADE
    // The kernel must be compiled in and the processor must be able to run it; otherwise the
    // pointer stays null and the case is left out.
    if (processorRunsFusedCascade()) {
        fusedInBinary = std::make_unique<DirectEqualiser>(steadyBlockSize, fusedCascade);
        fusedInBinary->setAll(steadySetting);
    }
#endif
}

Scenarios::~Scenarios() = default;

void Scenarios::fillAutomation(HostedEqualiser &equaliser, const EqualiserSetting &base) {
    equaliser.setAll(base);
    const int32_t length = equaliser.blockSize();
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        const BandSetting &setting = base[static_cast<size_t>(band)];
        const std::vector<float> streams[] = {
            controlRamp(length, setting.frequencyHz * 0.8f, setting.frequencyHz * 1.25f),
            controlRamp(length, setting.gainDb - 3.0f, setting.gainDb + 3.0f),
            controlRamp(length, setting.bandwidthOctaves * 0.8f, setting.bandwidthOctaves * 1.25f),
        };
        const BandControl controls[] = {BandControl::frequency, BandControl::gain, BandControl::bandwidth};
        for (int32_t c = 0; c < 3; ++c) {
            float *buffer = equaliser.controlBuffer(band, controls[c]);
            for (int32_t i = 0; i < length; ++i) buffer[i] = streams[c][static_cast<size_t>(i)];
        }
    }
}

// Hands out the next stretch of the shared noise without copying. A request that would run past
// the end restarts at 0: with blocks of 256, a cursor at 65280 still yields a full block, and the
// next call wraps. count must not exceed noiseLength, because the restart is not followed by a
// second test.
const float *Scenarios::nextNoise(Cursor &cursor, int32_t count) {
    if (cursor.position + count > noiseLength) cursor.position = 0;
    const float *samples = noise.data() + cursor.position;
    cursor.position += count;
    return samples;
}

// Returns the samples really processed, not the number asked for, so that a time per sample
// divides by the right count: a segment of 1000 in blocks of 4096 reports 4096.
int64_t Scenarios::runBlocks(HostedEqualiser &equaliser, Cursor &cursor, int32_t blockSize) {
    const int32_t blocks = wholeBlocks(sizes.segmentSamples, blockSize);
    for (int32_t b = 0; b < blocks; ++b) equaliser.process(nextNoise(cursor, blockSize), blockSize);
    return static_cast<int64_t>(blocks) * blockSize;
}

// The lambda holds references, so the equaliser and the cursor must live as long as the returned
// case. The empty second field means that nothing has to happen before the segment; the decay case
// is the one that fills it.
TimedCase Scenarios::blockCase(const char *name, HostedEqualiser &equaliser, Cursor &cursor) {
    return TimedCase{name, {}, [this, &equaliser, &cursor] {
                         return runBlocks(equaliser, cursor, equaliser.blockSize());
                     }};
}

// Interleaves the voices, one block per voice in turn, so their states and buffers compete for the
// caches as in a playing synthesiser. The count is rounded up to whole rounds: 16 voices make 1024
// samples a round, and a segment of 10000 becomes 10 rounds, or 10240 samples. The group must not
// be empty, as perRound is a divisor.
TimedCase Scenarios::polyphonyCase(const char *name, std::vector<std::unique_ptr<HostedEqualiser>> &group,
                                   Cursor &cursor) {
    return TimedCase{name, {}, [this, &group, &cursor] {
                         const int64_t perRound = static_cast<int64_t>(group.size()) * polyphonyBlockSize;
                         const int64_t rounds = (sizes.segmentSamples + perRound - 1) / perRound;
                         for (int64_t r = 0; r < rounds; ++r) {
                             for (auto &voice : group) {
                                 voice->process(nextNoise(cursor, polyphonyBlockSize), polyphonyBlockSize);
                             }
                         }
                         return rounds * perRound;
                     }};
}

// Feeds the in-binary kernels the way runBlocks feeds the library, with the block size fixed to
// the one these instances were built with.
TimedCase Scenarios::inBinaryCase(const char *name, DirectEqualiser &equaliser, Cursor &cursor) {
    return TimedCase{name, {}, [this, &equaliser, &cursor] {
                         const int32_t blocks = wholeBlocks(sizes.segmentSamples, steadyBlockSize);
                         for (int32_t b = 0; b < blocks; ++b) {
                             equaliser.process(nextNoise(cursor, steadyBlockSize), steadyBlockSize);
                         }
                         return static_cast<int64_t>(blocks) * steadyBlockSize;
                     }};
}

std::vector<TimedCase> Scenarios::cases() {
    std::vector<TimedCase> all;
    // Gives a case a read position of its own. The lambdas keep the reference, so the container
    // must not move its elements when later cases add theirs.
    auto cursor = [this]() -> Cursor & { return cursors.emplace_back(); };

    if (inBinary) {
        Cursor &referenceCursor = cursor();
        // Both reference cases write into the same output buffer, as nothing reads it afterwards;
        // their filter histories are separate.
        all.push_back(TimedCase{"reference", {}, [this, &referenceCursor] {
                                    const int32_t blocks = wholeBlocks(sizes.segmentSamples, steadyBlockSize);
                                    for (int32_t b = 0; b < blocks; ++b) {
                                        reference.process(nextNoise(referenceCursor, steadyBlockSize),
                                                          referenceOutput.data(), steadyBlockSize);
                                    }
                                    return static_cast<int64_t>(blocks) * steadyBlockSize;
                                }});
        Cursor &inputFirstCursor = cursor();
        all.push_back(TimedCase{"reference-input-first", {}, [this, &inputFirstCursor] {
                                    const int32_t blocks = wholeBlocks(sizes.segmentSamples, steadyBlockSize);
                                    for (int32_t b = 0; b < blocks; ++b) {
                                        referenceInputFirst.processInputFirst(
                                            nextNoise(inputFirstCursor, steadyBlockSize), referenceOutput.data(),
                                            steadyBlockSize);
                                    }
                                    return static_cast<int64_t>(blocks) * steadyBlockSize;
                                }});
    }

    // Timed among the others, so that steady over it is taken moments apart.
    if (inBinary && fusedLatencyProbeRuns()) {
        all.push_back(TimedCase{"fused-latency", {}, [this] {
                                    // Widened before the multiplication, which could overflow 32
                                    // bits for a long segment.
                                    return runFusedChain(static_cast<int64_t>(sizes.segmentSamples) * 4);
                                }});
    }
    all.push_back(blockCase("steady", *steady, cursor()));
    if (separateInBinary) all.push_back(inBinaryCase("steady-separate-in-binary", *separateInBinary, cursor()));
    if (fusedInBinary) all.push_back(inBinaryCase("steady-fused-in-binary", *fusedInBinary, cursor()));
    all.push_back(blockCase("automation-peak-shelf", *peakShelf, cursor()));
    all.push_back(blockCase("automation-types-0-5", *typesZeroToFive, cursor()));

    Cursor &lfoCursor = cursor();
    all.push_back(TimedCase{"automation-lfo", {}, [this, &lfoCursor] {
                                const int32_t blocks = wholeBlocks(sizes.segmentSamples, steadyBlockSize);
                                for (int32_t b = 0; b < blocks; ++b) {
                                    // sweepPosition is a member, so the sweep goes on where the
                                    // last segment stopped. It restarts when less than a full
                                    // block is left, because process reads a whole block of
                                    // control values from the pointer set below.
                                    if (sweepPosition + steadyBlockSize > static_cast<int32_t>(sweep.size())) {
                                        sweepPosition = 0;
                                    }
                                    lfo->pointControl(lfoBand, BandControl::frequency, sweep.data() + sweepPosition);
                                    sweepPosition += steadyBlockSize;
                                    lfo->process(nextNoise(lfoCursor, steadyBlockSize), steadyBlockSize);
                                }
                                return static_cast<int64_t>(blocks) * steadyBlockSize;
                            }});

    Cursor &burstCursor = cursor();
    all.push_back(TimedCase{"decay-tail",
                            [this, &burstCursor] {
                                // One block of noise sets the filter ringing before the zeros.
                                // Without a fresh burst, a filter that had come to rest would stay
                                // there and the case would measure silence instead of a decay.
                                decay->process(nextNoise(burstCursor, steadyBlockSize), steadyBlockSize);
                            },
                            [this] {
                                for (int32_t b = 0; b < sizes.decayTailBlocks; ++b) {
                                    decay->process(zeros.data(), steadyBlockSize);
                                }
                                return static_cast<int64_t>(sizes.decayTailBlocks) * steadyBlockSize;
                            }});

    // This instance is fed nothing but zeros and so has no tail to ring out, unlike the decay
    // case.
    all.push_back(TimedCase{"silence", {}, [this] {
                                const int32_t blocks = wholeBlocks(sizes.segmentSamples, steadyBlockSize);
                                for (int32_t b = 0; b < blocks; ++b) silence->process(zeros.data(), steadyBlockSize);
                                return static_cast<int64_t>(blocks) * steadyBlockSize;
                            }});

    all.push_back(polyphonyCase("polyphony", voices, cursor()));
    // Does the same filtering as the case before and differs in where the controls are read from,
    // so the gap between the two shows what separate control buffers cost.
    all.push_back(polyphonyCase("polyphony-shared-controls", sharedControlVoices, cursor()));

    for (size_t i = 0; i < blockSizes.size(); ++i) {
        // Matched to blockSizeCases by position: a size added, removed or moved there needs the
        // same change here, or cases get the wrong name or read past the list.
        static const char *const names[] = {"block-1", "block-4", "block-8", "block-16", "block-64", "block-4096"};
        all.push_back(blockCase(names[i], *blockSizes[i], cursor()));
    }
    return all;
}

// Replays the decay case on an in-binary instance whose histories can be inspected, and returns
// the fraction of tail samples passed through at rest. State carries over the 8 bursts. With 4
// tail blocks of 256 there are 8192 samples, and 2048 skipped ones give 0.25. decayTailBlocks must
// be at least 1, since the total is the divisor.
double Scenarios::decayTailSkippedShare() {
    // The bursts the timed case starts from, one after another.
    DirectEqualiser probe(steadyBlockSize);
    probe.setAll(steadySetting);
    Cursor burstCursor;
    int64_t skipped = 0, total = 0;
    for (int32_t repeat = 0; repeat < 8; ++repeat) {
        probe.process(nextNoise(burstCursor, steadyBlockSize), steadyBlockSize);
        // One sample per call, its own input being zeros. Histories all zero
        // after a zero sample: it found the filter at rest and was passed
        // through; a filtered one leaves its output in the histories.
        for (int32_t n = 0; n < sizes.decayTailBlocks * steadyBlockSize; ++n) {
            probe.processOwnInput(n % steadyBlockSize, 1);
            if (probe.historiesZero()) ++skipped;
            ++total;
        }
    }
    return static_cast<double>(skipped) / static_cast<double>(total);
}

} // namespace orvane::bench
