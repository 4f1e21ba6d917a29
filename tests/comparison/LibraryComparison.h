// Runs one case of the mix on an instance of each of two module libraries,
// driven identically through the host emulator, and compares every output
// sample bit for bit.
#pragma once

#include "ComparisonMix.h"
#include "ModuleLibrary.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane::comparison {

struct Difference {
    int64_t block = 0;         // blocks of the case, from 0
    int32_t start = 0;         // the block's start offset in the host buffers
    int32_t count = 0;         // its length
    int32_t sampleInBlock = 0; // from 0
    int64_t sampleInCase = 0;  // from 0
    float a = 0.0f, b = 0.0f;
    std::string what;          // set when the difference is not in the samples themselves
};

struct CaseResult {
    int64_t compared = 0;  // output samples compared
    int64_t differing = 0; // of those, not bit-identical
    int64_t blocks = 0;
    int64_t nonFinite = 0; // output samples of library A that are NaN or infinite
    int64_t subnormal = 0; // and subnormal
    int64_t typeChanges = 0;
    int64_t reinitialisations = 0;
    std::optional<Difference> first;
};

// The first difference as one line.
std::string describe(const Difference &difference);

// Creates one instance of each library, runs the case through both and
// compares. Throws host::LoadError when an instance cannot be made.
CaseResult runCase(const CasePlan &plan, const host::ModuleLibrary &a, const host::ModuleLibrary &b);

} // namespace orvane::comparison
