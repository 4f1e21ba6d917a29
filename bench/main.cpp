// orvane-bench: times the module library through the host emulator, side by
// side with an in-binary reference cascade, in interleaved rounds.
#include "AllocationCounter.h"
#include "BenchSettings.h"
#include "DesignCost.h"
#include "HostedEqualiser.h"
#include "InProcessChecks.h"
#include "InterleavedRounds.h"
#include "ReferenceAgreement.h"
#include "Report.h"
#include "Scenarios.h"

#include "CascadeKernel.h"

#include "ModuleLibrary.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

using namespace orvane::bench;

// An empty path or an empty list means the option was not given, and run branches on that. The
// ranges of rounds and voices are enforced by the parser in main, not here.
struct Options {
    bool smoke = false;
    int32_t rounds = 31;
    std::string jsonPath;
    std::string libraryPath;
    std::string baselinePath; // another build of the library, timed beside it
    std::vector<std::string> only;
    int32_t voices = 256; // polyphony instances
};

// Put together from predefined macros and the pointer size, so it describes the build of this
// program, not that of the library it loads.
std::string buildDescription() {
    std::string build;
#if defined(_WIN32)
    build = "windows";
#elif defined(__linux__)
    build = "linux";
#else
    build = "other";
#endif
    build += sizeof(void *) == 8 ? " x86-64" : " i686";
#if defined(__VERSION__)
    build += ", compiler " __VERSION__;
#endif
    return build;
}

// The keys must match the names Scenarios gives its cases: run throws a logic_error for a timed
// case without an entry, so a new case needs its line here as well. The map is built on the first
// call and shared afterwards.
const std::map<std::string, std::string> &caseDescriptions() {
    static const std::map<std::string, std::string> descriptions = {
        {"reference", "in-binary cascade, input term added last, blocks of 256"},
        {"reference-input-first", "the same with the input term first"},
        {"fused-latency", "one fused multiply-add waiting on the one before (ns/sample: its latency)"},
        {"steady", "white noise, five fixed peaking bands, blocks of 256"},
        {"steady-separate-in-binary", "steady through the sample loop linked in, separate cascade kernel"},
        {"steady-fused-in-binary", "steady through the sample loop linked in, fused cascade kernel"},
        {"automation-peak-shelf", "every control of every band moving; shelves and peaks"},
        {"automation-types-0-5", "every control of every band moving; types 0-5"},
        {"automation-lfo", "one band's frequency swept by a 0.5 Hz LFO"},
        {"decay-tail", "zero blocks after a burst: filtered until at rest, then passed through"},
        {"silence", "zero input, the filter at rest throughout"},
        {"polyphony", "instances round-robin, blocks of 64"},
        {"polyphony-shared-controls", "the same, all voices' controls on one set of buffers"},
        {"block-1", "steady, blocks of 1"},
        {"block-4", "steady, blocks of 4"},
        {"block-8", "steady, blocks of 8"},
        {"block-16", "steady, blocks of 16"},
        {"block-64", "steady, blocks of 64"},
        {"block-4096", "steady, blocks of 4096"},
    };
    return descriptions;
}

// One ratio of two cases, each found by its name among the timings. With needsFused set, the
// target is still reported elsewhere but marked as not applying where the processor cannot run the
// fused cascade.
struct TargetLimit {
    const char *name;
    const char *numerator;
    const char *denominator;
    double limit;
    bool strict;
    bool needsFused;
};

constexpr TargetLimit targetLimits[] = {
    {"library steady / reference", "steady", "reference", 1.05, false, false},
    {"library steady / reference, AVX2+FMA cpu", "steady", "reference", 0.90, true, true},
    {"separate path (in-binary) / reference", "steady-separate-in-binary", "reference", 1.05, false, false},
    {"fused path (in-binary) / reference", "steady-fused-in-binary", "reference", 0.90, true, true},
    {"steady in fused multiply-add latencies", "steady", "fused-latency", 2.6, false, true},
    {"decay tail / steady", "decay-tail", "steady", 1.10, false, false},
    {"silence / steady", "silence", "steady", 0.10, false, false},
    {"automation, peaks and shelves / steady", "automation-peak-shelf", "steady", 2.0, false, false},
    {"automation, types 0-5 / steady", "automation-types-0-5", "steady", 2.0, false, false},
    {"automation, LFO on one band / steady", "automation-lfo", "steady", 1.30, false, false},
    {"polyphony / steady", "polyphony", "steady", 1.30, false, false},
    {"blocks of 64 / blocks of 4096", "block-64", "block-4096", 1.10, false, false},
    {"blocks of 16 / steady", "block-16", "steady", 1.40, false, false},
    {"blocks of 1 / steady", "block-1", "steady", 4.0, false, false},
    {"blocks of 256 / blocks of 4096", "steady", "block-4096", 1.10, false, false},
};

// Among all the other cases, the voices' data are evicted between timings:
// there the caches set the polyphony figure more than the module does.
constexpr double polyphonyLimitInFullRun = 1.6;

// A full run is one without --only. There the polyphony target's 1.30 gives way to 1.6; with
// --only, the table's own limit stands. The name is compared as a std::string because comparing
// two char pointers would compare addresses.
double limitOf(const TargetLimit &target, bool fullRun) {
    if (fullRun && std::string(target.numerator) == "polyphony") return polyphonyLimitInFullRun;
    return target.limit;
}

// What the baseline library's twin of a case is called among the timings.
std::string baselineName(const std::string &name) { return "baseline:" + name; }

// An empty list keeps everything. The remaining cases stay in their built order whatever the order
// of the names given, a name given twice counts once, and a name that matches no case has no
// effect.
void keepOnly(std::vector<TimedCase> &cases, const std::vector<std::string> &only) {
    if (only.empty()) return;
    const std::set<std::string> wanted(only.begin(), only.end());
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [&wanted](const TimedCase &c) { return wanted.count(c.name) == 0; }),
                cases.end());
}

// Given a bare file name, dlopen and LoadLibrary search their own paths (and
// LoadLibrary the program's folder first, where the library under test lies):
// a path given here means that file.
std::string fileAt(const std::string &path) { return std::filesystem::absolute(path).string(); }

// The order matters: libraries are loaded first, allocation counting starts before the first
// instance is made, and all instances exist before the rounds begin. Locals are destroyed in
// reverse, so the Scenarios objects, which keep a reference to their library, go before the
// libraries do. The result is the exit status of the program.
int run(const Options &options) {
    const std::string path =
        options.libraryPath.empty() ? orvane::host::moduleLibraryBesideExecutable() : fileAt(options.libraryPath);
    const orvane::host::ModuleLibrary library(path);
    // A second file with the same exports: the libraries export nothing else
    // and are loaded locally, so each keeps its own code and data.
    const std::string baselinePath = options.baselinePath.empty() ? "" : fileAt(options.baselinePath);
    std::unique_ptr<orvane::host::ModuleLibrary> baselineLibrary;
    if (!baselinePath.empty()) {
        baselineLibrary = std::make_unique<orvane::host::ModuleLibrary>(baselinePath);
        // A loader may hand back a library already loaded under the same name.
        if (baselineLibrary->makeModule() == library.makeModule()) {
            throw std::runtime_error("the baseline " + baselinePath + " loaded as the library " + path +
                                     " itself; give another file");
        }
    }

    BenchReport report;
    report.build = buildDescription();
    report.libraryPath = path;
    report.baselinePath = baselinePath;
    report.cpuHasAvx2Fma = processorRunsFusedCascade();
    report.smoke = options.smoke;
    report.rounds = options.rounds;

    // The address of makeModule lies inside the loaded library and so identifies whose allocations
    // are meant. Where counting is unavailable the second call is not made and counted stays
    // false.
    report.memory.counted = allocationCountingAvailable() &&
                            countAllocationsOf(reinterpret_cast<const void *>(library.makeModule()));
    {
        // The difference is taken while the instance is still alive, so it covers construction and
        // not destruction. The inner scope then ends the instance before the scenarios are built.
        const AllocationTally before = libraryAllocations();
        const HostedEqualiser one(library, steadyBlockSize);
        report.memory.instance = libraryAllocations() - before;
    }

    // The members are segment samples, polyphony voices and decay-tail blocks, in that order. A
    // smoke run takes 16 voices whatever --voices says, which is why the report reads the count
    // from sizes and not from the options.
    const ScenarioSizes sizes =
        options.smoke ? ScenarioSizes{4096, 16, 4} : ScenarioSizes{65536, options.voices, 16};
    report.voices = sizes.polyphonyVoices;
    // Must stay alive until the last use of its cases, since the equalisers they run belong to it.
    Scenarios scenarios(library, sizes);
    std::vector<TimedCase> cases = scenarios.cases();
    keepOnly(cases, options.only);
    std::unique_ptr<Scenarios> baselineScenarios;
    std::map<std::string, TimedCase> baselineCases;
    if (baselineLibrary) {
        // Built with the same sizes, so that a case and its twin do the same amount of work. The
        // in-binary cases are left out because they would not touch the baseline library.
        baselineScenarios = std::make_unique<Scenarios>(*baselineLibrary, sizes, ScenarioSet::libraryOnly);
        for (const TimedCase &twin : baselineScenarios->cases()) baselineCases[twin.name] = twin;
    }
    // Each case that times the library runs back to back with its twin
    // through the baseline.
    std::vector<CaseGroup> groups;
    // Looping over the filtered cases also drops the twins of those that --only excluded. A case
    // without a twin, such as the reference, forms a group of one.
    for (const TimedCase &timedCase : cases) {
        groups.push_back(CaseGroup{timedCase});
        const auto twin = baselineCases.find(timedCase.name);
        if (twin == baselineCases.end()) continue;
        TimedCase renamed = twin->second;
        // Both timings end up in one map keyed by name, where the twin would otherwise collide
        // with the case it accompanies.
        renamed.name = baselineName(timedCase.name);
        groups.back().push_back(renamed);
    }

    // Every instance has been built by now, so the difference taken after the rounds shows what
    // the library allocates while processing.
    const AllocationTally beforeRounds = libraryAllocations();
    const std::vector<CaseTimings> timings = runInterleaved(groups, options.rounds, options.smoke ? 1 : 3);
    report.memory.processing = libraryAllocations() - beforeRounds;

    // Holds pointers into timings, which is const and outlives the map, so they stay valid for the
    // rest of the function.
    std::map<std::string, const CaseTimings *> byName;
    for (const CaseTimings &t : timings) byName[t.name] = &t;
    // Takes the median of the ratios, not the ratio of the medians, so that a slow spell hitting
    // both cases in one round largely cancels. Timings of 2, 3, 10 over 1, 3, 4 give ratios 2, 1,
    // 2.5 and a median of 2, whereas the medians alone would give 3 / 3 = 1. A case that was not
    // timed yields NaN.
    auto ratio = [&byName](const std::string &numerator, const std::string &denominator) {
        const auto n = byName.find(numerator), d = byName.find(denominator);
        if (n == byName.end() || d == byName.end()) return std::numeric_limits<double>::quiet_NaN();
        return median(roundRatios(*n->second, *d->second));
    };
    for (const TimedCase &timedCase : cases) {
        const std::string &name = timedCase.name;
        const auto description = caseDescriptions().find(name);
        if (description == caseDescriptions().end()) throw std::logic_error("no description of case " + name);
        CaseFigure figure{name, description->second, median(byName.at(name)->nanosecondsPerSample),
                          ratio(name, "reference"), ratio(name, "steady"), std::nullopt};
        const auto twin = byName.find(baselineName(name));
        if (twin != byName.end()) {
            // The baseline is set against the shared reference and against its own steady case.
            // The last figure is the current library over the baseline: 0.9 means the current one
            // takes a tenth less time.
            figure.baseline = BaselineFigure{median(twin->second->nanosecondsPerSample),
                                             ratio(twin->first, "reference"),
                                             ratio(twin->first, baselineName("steady")), ratio(name, twin->first)};
        }
        report.cases.push_back(figure);
    }
    for (const TargetLimit &target : targetLimits) {
        if (byName.count(target.numerator) == 0 || byName.count(target.denominator) == 0) continue;
        const bool applies = !target.needsFused || report.cpuHasAvx2Fma;
        TargetFigure figure{target.name, ratio(target.numerator, target.denominator),
                            limitOf(target, options.only.empty()), target.strict, applies};
        // The baseline's side of a ratio over the in-binary reference keeps
        // the reference; a ratio of in-binary cases has no baseline side.
        const std::string numerator = baselineName(target.numerator), denominator = baselineName(target.denominator);
        // For decay-tail over steady both names have twins, so the baseline's ratio is taken
        // wholly within the baseline. For steady over reference only the numerator has one.
        if (byName.count(numerator) != 0) {
            figure.baselineRatio = ratio(numerator, byName.count(denominator) != 0 ? denominator : target.denominator);
        }
        report.targets.push_back(figure);
    }

    // Without a baseline the last ratio finds no baseline steady case and is NaN.
    if (byName.count("fused-latency") != 0) {
        report.fusedLatency = FusedLatencyFigure{median(byName.at("fused-latency")->nanosecondsPerSample),
                                                 ratio("steady", "fused-latency"),
                                                 ratio(baselineName("steady"), "fused-latency")};
    }
    // Estimates the fixed cost of one process call. Blocks of 4096 spread it so thin that their
    // time per sample stands for the sample work alone; whatever a shorter block takes beyond
    // that, times its length, is the cost per call. At 5 ns per sample for blocks of 16 and 3 ns
    // for 4096, that is 16 * 2 = 32 ns.
    if (const auto longBlocks = byName.find("block-4096"); longBlocks != byName.end()) {
        for (const auto &[name, blockSize] : {std::pair<const char *, int32_t>{"block-1", 1}, {"block-4", 4},
                                              {"block-8", 8}, {"block-16", 16},
                                              {"block-64", 64}, {"steady", steadyBlockSize}}) {
            const auto block = byName.find(name);
            if (block == byName.end()) continue;
            std::vector<double> beyond;
            const std::vector<double> &perSample = block->second->nanosecondsPerSample;
            // Both cases come from the same runInterleaved call, so one index means the same round
            // in each. A single difference may be negative through noise, and the median is taken
            // afterwards.
            for (size_t round = 0; round < perSample.size(); ++round) {
                beyond.push_back(blockSize * (perSample[round] - longBlocks->second->nanosecondsPerSample[round]));
            }
            report.callCosts.push_back(CallCost{blockSize, median(beyond)});
        }
    }
    report.decayTailSkippedShare = scenarios.decayTailSkippedShare();
    // Treats the passed-through samples as free and charges all the time to the filtered ones: a
    // ratio of 0.6 with half the samples skipped gives 0.6 / 0.5 = 1.2. It is NaN unless both
    // cases were timed.
    report.decayTailFilteredToSteady = ratio("decay-tail", "steady") / (1.0 - report.decayTailSkippedShare);
    // Runs even when --only leaves few cases, because the exit status rests on this agreement and
    // not on any timing.
    report.agreement = compareWithReference(library, options.smoke ? 16 : 256);
    if (baselineLibrary) report.baselineAgreement = compareWithReference(*baselineLibrary, options.smoke ? 16 : 256);
    report.arithmetic = compareArithmetic(options.smoke ? 16 : 128);
    report.histories = checkDecayHistories(options.smoke ? 44100 : 441000);
    report.design = measureDesignCost(options.smoke ? 3 : 21);

    printReport(report, std::cout);
    // Comes after the printed report, so a failed write still leaves the figures on the console.
    if (!options.jsonPath.empty()) {
        std::ofstream file(options.jsonPath);
        file << reportJson(report).dump(2) << "\n";
        // Tested once after writing, this catches a file that did not open as well as a write that
        // failed.
        if (!file) {
            std::cerr << "orvane-bench: cannot write " << options.jsonPath << "\n";
            return 1;
        }
    }
    // Timing never fails a run; a library that computes something else does,
    // and so does a baseline: timing it beside the library would mean nothing.
    const bool baselineAgrees = !report.baselineAgreement || report.baselineAgreement->withinTolerance;
    return report.agreement.withinTolerance && baselineAgrees ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    CLI::App app{"Times the Orvane module library through the host emulator against an in-binary reference."};
    app.add_flag("--smoke", options.smoke, "a seconds-long run that checks only that everything works");
    // The lower bound of 1 gives every median at least one round to work on.
    app.add_option("--rounds", options.rounds, "interleaved rounds to take medians over")->check(CLI::Range(1, 100000));
    app.add_option("--json", options.jsonPath, "also write the figures to this JSON file");
    app.add_option("--library", options.libraryPath, "the module library to load (default: beside this program)");
    app.add_option("--baseline", options.baselinePath,
                   "another build of the module library (e.g. the previous release), timed beside it in every round");
    app.add_option("--only", options.only, "time only these cases (e.g. for callgrind)");
    app.add_option("--voices", options.voices, "instances in the polyphony cases (default 256)")
        ->check(CLI::Range(1, 65536));
    // The macro returns from main by itself on --help or a bad argument, so nothing below it runs
    // then.
    CLI11_PARSE(app, argc, argv);
    // The count tells a given value from the default: --smoke alone runs 3 rounds, --smoke
    // --rounds 31 keeps 31.
    if (options.smoke && app.count("--rounds") == 0) options.rounds = 3;
    try {
        return run(options);
    } catch (const std::exception &error) {
        // Failures such as a baseline that loads as the library itself end here, with the same
        // status 1 as a disagreement with the reference.
        std::cerr << "orvane-bench: " << error.what() << "\n";
        return 1;
    }
}
