// Eight instances on eight threads at eight rates, as a multi-threaded host
// runs them: created, initialised, run, asked for their process reference and
// destroyed over and over, each must compute exactly what it computes alone.
// Built with ThreadSanitizer (the native-tsan preset), it also shows that the
// library shares nothing unguarded between them.
#include "EqualiserRig.h"
#include "TestSignal.h"

#include "module_record.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace orvane::conformance;

namespace {

constexpr float rates[] = {8000.0f, 11025.0f, 22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 192000.0f};
constexpr int32_t threadCount = sizeof rates / sizeof rates[0];
constexpr int32_t blockSize = 64;
constexpr int32_t blocks = 24;
constexpr int32_t length = blockSize * blocks;
constexpr int32_t rounds = 12;

// One instance's life; its output, or empty when its process reference named
// another instance.
std::vector<float> live(int32_t thread) {
    EqualiserRig rig(length, rates[thread]);
    EqualiserControls controls = typicalControls();
    controls[4] = {LoPass, 300.0f, 0.0f, 0.2f}; // 3 kHz: below every Nyquist frequency here
    rig.setBands(controls);
    for (int32_t i = 0; i < length; ++i) rig.instance.buffer(freqPin(0))[i] = 20.0f + 0.05f * i; // a ramp
    rig.setInput(noise(length, static_cast<uint32_t>(thread + 1)));
    rig.instance.initialise();
    for (int32_t b = 0; b < blocks; ++b) {
        rig.instance.process(b * blockSize, blockSize);
        const auto *answer = reinterpret_cast<const ProcessReferenceAnswer *>(
            rig.instance.dispatch(MODULE_GET_PROCESS_REFERENCE));
        if (answer == nullptr || answer->reference->entry != rig.instance.record()->processEntry) return {};
    }
    return rig.outputCopy();
}

} // namespace

TEST(Threads, InstancesOnTheirOwnThreadsComputeExactlyWhatEachComputesAlone) {
    std::vector<std::vector<float>> alone;
    for (int32_t t = 0; t < threadCount; ++t) alone.push_back(live(t));

    std::atomic<int32_t> differing{0};
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &alone, &differing] {
            for (int32_t round = 0; round < rounds; ++round) {
                const std::vector<float> output = live(t);
                const std::vector<float> &expected = alone[static_cast<size_t>(t)];
                if (output.size() != expected.size() ||
                    std::memcmp(output.data(), expected.data(), output.size() * sizeof(float)) != 0) {
                    ++differing;
                }
            }
        });
    }
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(differing.load(), 0) << "of " << threadCount * rounds << " lives";
}
