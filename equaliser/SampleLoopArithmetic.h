// Which arithmetic the sample loop runs. Chosen once, at the first initialise,
// from the processor's features; selectable for tests and measurements that
// compare the two.
#pragma once

enum class SampleLoopArithmetic {
    Separate, // a rounded multiply and a rounded add per term; any SSE2 processor
    Fused     // fused multiply-adds; processors with AVX2 and FMA
};

// Picks the fastest arithmetic the processor has, unless one was selected.
void chooseSampleLoopArithmetic() noexcept;

SampleLoopArithmetic sampleLoopArithmetic() noexcept;

// False, changing nothing, when the processor lacks what `arithmetic` needs.
// Not for use while any instance is processing.
bool selectSampleLoopArithmetic(SampleLoopArithmetic arithmetic) noexcept;
