// orvane-compare-libraries: loads two Orvane module libraries by path, drives
// one instance of each identically through the exported C ABI with a wide,
// seeded mix (sample rates, every band type, automation within blocks, leaps,
// type changes between blocks, blocks of 1 to 300 and of 1 to 7 samples), and
// compares every output sample bit for bit.
//
//   orvane-compare-libraries [options] LIBRARY_A LIBRARY_B
//
// Exit status: 0 when every sample is bit-identical, 1 at any difference (the
// first is named: case, block, sample and both values), 2 for a bad command
// line or a library that cannot be loaded.
#include "ComparisonMix.h"
#include "LibraryComparison.h"
#include "ModuleLibrary.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace orvane;
using namespace orvane::comparison;

namespace {

constexpr const char *programName = "orvane-compare-libraries";

const char *usageText =
    "usage: orvane-compare-libraries [options] LIBRARY_A LIBRARY_B\n"
    "\n"
    "Drives one instance of each module library identically and compares every\n"
    "output sample bit for bit. Exit status 0: bit-identical; 1: a difference\n"
    "(the first is named); 2: bad command line or a library that cannot be loaded.\n"
    "\n"
    "options:\n"
    "  --seed N             seed of the mix (default 1)\n"
    "  --cases N            number of cases (default 40)\n"
    "  --scale X            multiplies every case's length (default 1)\n"
    "  --bandwidth-floor X  lowest bandwidth control sample (default 0.0001: 0.001 octaves)\n"
    "  --verbose            one line per case\n"
    "  --help               this text\n";

// Ends the process with status 2. Callers rely on its not returning: after a failed check they go
// straight on to use the value.
[[noreturn]] void usageError(const std::string &message) {
    std::cerr << programName << ": error: " << message << "\n(" << programName << " --help tells more)\n";
    std::exit(2);
}

// Takes the whole text as one number from low to high, both included, or ends the program. strtod
// stops at the first character it cannot use, so "40x" leaves end on the x and is refused; errno
// catches overflow, and isfinite catches "inf" and "nan", which strtod accepts.
double numberArgument(const std::string &option, const char *text, double low, double high) {
    if (text == nullptr) usageError(option + " needs a value");
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value) || value < low || value > high) {
        usageError(option + ": not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " +
                   text);
    }
    return value;
}

uint64_t seedArgument(const char *text) {
    if (text == nullptr) usageError("--seed needs a value");
    char *end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the notation: "0x10" is 16 and "010" is 8. strtoull would also
    // accept "-1" and wrap it to the largest value, hence the test for a leading minus sign.
    const unsigned long long value = std::strtoull(text, &end, 0);
    if (end == text || *end != '\0' || errno != 0 || text[0] == '-') usageError(std::string("--seed: not a seed: ") + text);
    return value;
}

// Only feeds the processor line that main prints; it does not choose how either library computes.
// Both features must be present, and on other compilers or processors the answer is false.
bool fusedProcessor() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

} // namespace

// Reads the options, loads both libraries, then runs each planned case on the pair and adds up the
// results. The totals are printed after the last case, and only then is the exit status for a
// difference decided.
int main(int argc, char **argv) {
    MixOptions mix;
    bool verbose = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Null when the option is the last argument; the helpers that read a value refuse null.
        // Each option that uses the value then steps i past it, so it is not taken for a path.
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (argument == "--help" || argument == "-h") {
            std::cout << usageText;
            return 0;
        } else if (argument == "--seed") {
            mix.seed = seedArgument(value);
            ++i;
        } else if (argument == "--cases") {
            // The fraction is cut off, so 2.7 runs 2 cases; the upper limit fits an int32_t with
            // room to spare.
            mix.cases = static_cast<int32_t>(numberArgument(argument, value, 1, 100000));
            ++i;
        } else if (argument == "--scale") {
            mix.scale = numberArgument(argument, value, 1e-6, 1e6);
            ++i;
        } else if (argument == "--bandwidth-floor") {
            // Even the smallest value let through, 1e-30, is well within a float's range and does
            // not become zero when narrowed.
            mix.bandwidthFloor = static_cast<float>(numberArgument(argument, value, 1e-30, 2.0));
            ++i;
        } else if (argument == "--verbose") {
            verbose = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            usageError("unknown option " + argument);
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.size() != 2) usageError("give exactly two module libraries, LIBRARY_A and LIBRARY_B");

    // Optional, so that loading happens inside the try block while the libraries live on until
    // main ends.
    std::optional<host::ModuleLibrary> libraryA, libraryB;
    try {
        libraryA.emplace(paths[0]);
        libraryB.emplace(paths[1]);
    } catch (const std::exception &error) {
        std::cerr << programName << ": error: " << error.what() << "\n";
        return 2;
    }
    // Loaded as one (the same file twice), the two instances would share the
    // library's process-wide state, and the comparison would prove nothing.
    if (libraryA->makeModule() == libraryB->makeModule()) {
        std::cerr << programName << ": error: " << paths[0] << " and " << paths[1]
                  << " load as one library; compare two different files (a copy will do)\n";
        return 2;
    }

    std::cout << "A: " << paths[0] << "\nB: " << paths[1] << "\n";
    std::cout << "processor: AVX2 and FMA " << (fusedProcessor() ? "present: the fused path" : "absent: the separate path")
              << "\n";

    // The plans are made once, before any case runs, and each plan goes to both libraries
    // together.
    const std::vector<CasePlan> plans = makeMix(mix);
    int64_t compared = 0, differing = 0, nonFinite = 0, subnormal = 0, blocks = 0, typeChanges = 0, restarts = 0;
    int32_t casesDiffering = 0;
    std::optional<std::string> firstDifference;
    for (const CasePlan &plan : plans) {
        CaseResult result;
        try {
            result = runCase(plan, *libraryA, *libraryB);
        } catch (const std::exception &error) {
            // A case that throws ends the whole run with status 2, without totals, as the
            // comparison is then incomplete.
            std::cerr << programName << ": error: case " << plan.index << ": " << error.what() << "\n";
            return 2;
        }
        compared += result.compared;
        differing += result.differing;
        nonFinite += result.nonFinite;
        subnormal += result.subnormal;
        blocks += result.blocks;
        typeChanges += result.typeChanges;
        restarts += result.reinitialisations;
        // A case that differs is printed even without --verbose; identical ones stay silent unless
        // it is given.
        if (verbose || result.first) {
            std::cout << "case " << plan.index << " (" << plan.describe() << "): " << result.compared
                      << " samples in " << result.blocks << " blocks, ";
            if (result.first) {
                std::cout << result.differing << " differ; first at " << describe(*result.first) << "\n";
            } else {
                std::cout << "bit-identical\n";
            }
        }
        if (result.first) {
            ++casesDiffering;
            // Only the first difference is kept for the summary, but the loop goes on, so the
            // totals cover the cases after it too.
            if (!firstDifference) {
                firstDifference = "case " + std::to_string(plan.index) + " (" + plan.describe() + "), " +
                                  describe(*result.first);
            }
        }
    }

    // Printed whatever the outcome, so that a bit-identical result also shows how much the mix
    // exercised. The non-finite and subnormal counts describe the output of A alone.
    std::cout << "mix: seed " << mix.seed << ", " << plans.size() << " cases, " << blocks << " blocks, "
              << typeChanges << " type changes, " << restarts << " re-initialisations; output of A: " << nonFinite
              << " non-finite, " << subnormal << " subnormal samples\n";
    if (firstDifference) {
        std::cout << "first difference: " << *firstDifference << "\n";
        std::cout << "compared " << compared << " samples: " << differing << " differ, in " << casesDiffering
                  << " of " << plans.size() << " cases\n";
        return 1;
    }
    std::cout << "compared " << compared << " samples: bit-identical\n";
    return 0;
}
