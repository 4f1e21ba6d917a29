// orvane-peer-bench: Orvane's module and LV2 plug-in timed beside the LV2
// equalisers Linux users pick, each set to the same five peaking bands and
// checked to make the same curve before it is timed, in interleaved rounds.
#include "CurveCheck.h"
#include "Lv2Equaliser.h"
#include "ModuleEqualiser.h"
#include "PeerEqualisers.h"

#include "BenchSettings.h"
#include "InterleavedRounds.h"
#include "Signals.h"

#include "LilvPlugin.h"
#include "ModuleLibrary.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvane::bench;

// 262144 samples, far more than the largest block of 8192, so a cursor set back to 0 has room for
// a whole block.
constexpr int32_t noiseLength = 1 << 18; // six seconds at 44.1 kHz
constexpr const char *moduleCase = "orvane-module";
constexpr const char *pluginCase = "orvane-plugin";

struct Options {
    bool smoke = false;
    int32_t rounds = 31;
    int32_t blockSize = steadyBlockSize;
    int32_t segmentSamples = 65536; // per timing
    std::string jsonPath;
};

// One row of the report. A peer that failed to load keeps a null equaliser, empty gains and a
// refusal, so it is still listed but neither measured nor timed.
struct Contender {
    std::string caseName;
    std::string displayName;
    std::string cannotSwitchOff;
    std::unique_ptr<TimedEqualiser> equaliser;
    // One gain per entry of checkFrequenciesHz, in that order; empty when the curve was not
    // measured.
    std::vector<double> gainsDb;
    double largestDeviationDb = 0.0; // from Orvane's module
    bool timed = false;
    // Empty means accepted. An exception while loading or settling fills it, and so does a curve
    // outside the tolerance.
    std::string refusal;
};

std::vector<PeakingBand> steadyBands() {
    std::vector<PeakingBand> bands;
    for (const BandSetting &band : steadySetting) bands.push_back({band.frequencyHz, band.gainDb, band.bandwidthOctaves});
    return bands;
}

// The format must take exactly one double; text past 63 characters is cut.
std::string fixed(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Fresh module and plug-in fed the same noise must give the same bits: the
// plug-in is the module behind an adaptor, not a copy of it.
bool pluginMatchesModule(const orvane::host::ModuleLibrary &library, const orvane::host::Lv2World &world,
                         const std::vector<float> &noise, uint32_t blockSize) {
    ModuleEqualiser module(library, steadySetting, blockSize);
    Lv2Equaliser plugin(world, ORVANE_LV2_URI, {orvanePluginControls(steadyBands())}, sampleRate, blockSize);
    // Compares whole blocks within the first 65536 samples. Blocks of 5000 give 13 rounds, 65000
    // samples, and the remainder is not compared.
    for (size_t start = 0; start + blockSize <= 16 * 4096; start += blockSize) {
        const float *a = module.process(noise.data() + start, blockSize);
        const float *b = plugin.process(noise.data() + start, blockSize);
        // Compares bits rather than values: 0.0 against -0.0 counts as a difference, and NaNs with
        // equal bits count as a match.
        if (std::memcmp(a, b, blockSize * sizeof(float)) != 0) return false;
    }
    return true;
}

// Checks the plug-in against the module, loads the contenders, compares their curves, times those
// that pass and reports the results. Answers the exit code: 1 when the plug-in differs from the
// module or the JSON file cannot be written, 2 when a contender was refused, otherwise 0.
int run(const Options &options) {
    const auto blockSize = static_cast<uint32_t>(options.blockSize);
    // The library and the world are declared before the contenders, so they are destroyed after
    // the equalisers built from them.
    const orvane::host::ModuleLibrary library(orvane::host::moduleLibraryBesideExecutable());
    orvane::host::Lv2World world;
    world.loadBundle(ORVANE_LV2_BUNDLE);
    const std::vector<float> noise = whiteNoise(noiseLength, 0.5f, 20240601);
    const std::vector<PeakingBand> bands = steadyBands();

    // A mismatch does not stop the run: it is reported with the figures and decides the exit code
    // at the end.
    const bool identical = pluginMatchesModule(library, world, noise, blockSize);

    std::vector<Contender> contenders;
    // The module has to be the first contender: the curve check takes contenders.front() as its
    // reference.
    contenders.push_back({moduleCase, "Orvane module (host emulator)", "nothing to switch off",
                          std::make_unique<ModuleEqualiser>(library, steadySetting, blockSize)});
    contenders.push_back({pluginCase, "Orvane LV2 plug-in (lilv)", "nothing to switch off",
                          std::make_unique<Lv2Equaliser>(world, ORVANE_LV2_URI,
                                                         std::vector<ControlSettings>{orvanePluginControls(bands)},
                                                         sampleRate, blockSize)});
    std::vector<std::string> missing;
    for (const Peer &peer : peers()) {
        // A peer that is not installed never becomes a contender, so it is named in the report but
        // does not affect the exit code.
        if (world.find(peer.uri) == nullptr) {
            missing.push_back(std::string(peer.displayName) + " (install " + peer.package + ")");
            continue;
        }
        Contender contender{peer.caseName, peer.displayName, peer.cannotSwitchOff, nullptr};
        // A failure here refuses this peer only and the others go on. Orvane's own two are built
        // outside the try, so an exception from them ends the run.
        try {
            contender.equaliser = std::make_unique<Lv2Equaliser>(world, peer.uri, peer.controls(bands, sampleRate),
                                                                 sampleRate, blockSize);
            // Peers that glide to their settings must arrive before the curve is measured, or the
            // check would see a curve still moving.
            settle(*contender.equaliser, noise, peer.settleSeconds, sampleRate, blockSize);
        } catch (const std::exception &error) {
            contender.refusal = error.what();
        }
        contenders.push_back(std::move(contender));
    }

    // Every curve against the module's, measured the same way.
    for (Contender &contender : contenders) {
        if (!contender.equaliser) continue;
        contender.gainsDb = measureGainsDb(*contender.equaliser, checkFrequenciesHz, sampleRate, blockSize);
        for (size_t i = 0; i < checkFrequenciesHz.size(); ++i) {
            // The module is measured in the first pass, so its gains are ready for every later
            // contender, and its own deviation comes out as 0.
            const double deviation = std::fabs(contender.gainsDb[i] - contenders.front().gainsDb[i]);
            contender.largestDeviationDb = std::max(contender.largestDeviationDb, deviation);
        }
        if (contender.largestDeviationDb > curveToleranceDb) {
            contender.refusal = "curve off by " + fixed("%.4f", contender.largestDeviationDb) + " dB";
        }
        // A peer that loaded but threw while settling has its curve measured too, yet its refusal
        // still keeps it from being timed.
        contender.timed = contender.refusal.empty();
    }

    std::vector<TimedCase> cases;
    // Sized once and not resized afterwards, because the timed cases keep pointers to its
    // elements.
    std::vector<int32_t> cursors(contenders.size(), 0);
    for (size_t index = 0; index < contenders.size(); ++index) {
        Contender &contender = contenders[index];
        if (!contender.timed) continue;
        TimedEqualiser *equaliser = contender.equaliser.get();
        int32_t *cursor = &cursors[index];
        const int32_t segment = options.segmentSamples;
        cases.push_back(TimedCase{contender.caseName, {}, [equaliser, cursor, segment, blockSize, &noise] {
                                      // Rounds up to whole blocks: 65536 samples in blocks of 1000
                                      // make 66 blocks, 66000 samples. The count answered below is
                                      // the one really filtered.
                                      const int32_t blocks = (segment + static_cast<int32_t>(blockSize) - 1) /
                                                             static_cast<int32_t>(blockSize);
                                      for (int32_t b = 0; b < blocks; ++b) {
                                          // The cursor outlives the call, so the next segment
                                          // reads on from here. It goes back to 0 when a whole
                                          // block no longer fits: with blocks of 1000, after 262
                                          // of them.
                                          if (*cursor + static_cast<int32_t>(blockSize) > noiseLength) *cursor = 0;
                                          equaliser->process(noise.data() + *cursor, blockSize);
                                          *cursor += static_cast<int32_t>(blockSize);
                                      }
                                      // Counts every channel filtered: 65536 input samples through
                                      // a stereo peer count as 131072.
                                      return static_cast<int64_t>(blocks) * blockSize * equaliser->channels();
                                  }});
    }
    const std::vector<CaseTimings> timings = runInterleaved(cases, options.rounds, options.smoke ? 1 : 3);
    // Holds pointers into timings, which must therefore stay unchanged while the report is
    // written.
    std::map<std::string, const CaseTimings *> byName;
    for (const CaseTimings &t : timings) byName[t.name] = &t;

    std::cout << "orvane-peer-bench: " << sampleRate << " Hz, blocks of " << blockSize
              << ", the steady case's five peaking bands, " << options.rounds << " interleaved rounds of "
              << options.segmentSamples << " samples\n"
              << "plug-in output equals the module's, bit for bit: " << (identical ? "yes" : "NO") << "\n\n"
              << "Curves, gain in dB measured with sines (a peer more than " << curveToleranceDb
              << " dB off Orvane's module is not timed):\n";
    std::cout << "  " << std::string(48, ' ');
    for (double f : checkFrequenciesHz) std::cout << fixed("%9.0f", f);
    std::cout << "   largest deviation\n";
    nlohmann::json json = {{"sampleRate", sampleRate}, {"blockSize", blockSize}, {"rounds", options.rounds},
                           {"pluginEqualsModule", identical}, {"contenders", nlohmann::json::array()}};
    for (const Contender &contender : contenders) {
        std::string line = "  " + contender.displayName;
        // Pads or cuts the name to 50 characters, the two spaces and 48 more that the heading
        // leaves before its frequencies.
        line.resize(50, ' ');
        for (double gain : contender.gainsDb) line += fixed("%9.4f", gain);
        std::cout << line << (contender.gainsDb.empty() ? "" : fixed("   %.5f dB", contender.largestDeviationDb))
                  << (contender.refusal.empty() ? "" : "   NOT TIMED: " + contender.refusal) << "\n";
    }
    for (const std::string &absent : missing) std::cout << "  not installed: " << absent << "\n";

    std::cout << "\nTime per sample per channel (median over rounds; ratios are medians of round-by-round ratios):\n"
              << "  case            ns/sample   x module   x plug-in   cannot be switched off\n";
    for (const Contender &contender : contenders) {
        nlohmann::json entry = {{"case", contender.caseName},       {"name", contender.displayName},
                                {"gainsDb", contender.gainsDb},     {"largestDeviationDb", contender.largestDeviationDb},
                                {"cannotSwitchOff", contender.cannotSwitchOff}, {"timed", contender.timed}};
        // An untimed contender has a refusal in the JSON and no time or ratios; a timed one has
        // the reverse.
        if (!contender.timed) {
            entry["refusal"] = contender.refusal;
            json["contenders"].push_back(entry);
            continue;
        }
        const CaseTimings &own = *byName.at(contender.caseName);
        const double nanoseconds = median(own.nanosecondsPerSample);
        // The module deviates from itself by 0 and so is always timed, which is why at() is
        // enough. The plug-in can be refused by the curve check, and then its ratio is NaN,
        // written as null in the JSON.
        const double toModule = median(roundRatios(own, *byName.at(moduleCase)));
        const double toPlugin = byName.count(pluginCase) ? median(roundRatios(own, *byName.at(pluginCase))) : NAN;
        std::string name = "  " + contender.caseName;
        name.resize(16, ' ');
        std::cout << name << fixed("%10.2f", nanoseconds) << fixed("%11.2f", toModule) << fixed("%12.2f", toPlugin)
                  << "   " << contender.cannotSwitchOff << "\n";
        entry["nanosecondsPerSample"] = nanoseconds;
        entry["ratioToModule"] = toModule;
        entry["ratioToPlugin"] = toPlugin;
        json["contenders"].push_back(entry);
    }

    if (!options.jsonPath.empty()) {
        std::ofstream file(options.jsonPath);
        file << json.dump(2) << "\n";
        // One test covers opening and writing, since writing to a stream that failed to open fails
        // too.
        if (!file) {
            std::cerr << "orvane-peer-bench: cannot write " << options.jsonPath << "\n";
            return 1;
        }
    }
    // Timing never fails a run; a plug-in that is not the module does, and so
    // does an installed peer whose curve the conversions no longer reach.
    bool peerRefused = false;
    // Orvane's own plug-in is among the contenders, so a refusal of its curve counts here as well.
    for (const Contender &contender : contenders) peerRefused = peerRefused || !contender.timed;
    // Comes first, so a plug-in mismatch answers 1 even when a peer was refused too.
    if (!identical) return 1;
    return peerRefused ? 2 : 0;
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    CLI::App app{"Times Orvane's module and LV2 plug-in beside the installed LV2 peer equalisers."};
    app.add_flag("--smoke", options.smoke, "a seconds-long run that checks only that everything works");
    app.add_option("--rounds", options.rounds, "interleaved rounds to take medians over")->check(CLI::Range(1, 100000));
    // The lower bound keeps the division by the block size in run valid, and the upper one keeps
    // blocks shorter than the noise.
    app.add_option("--block-size", options.blockSize, "samples per run call")->check(CLI::Range(1, 8192));
    app.add_option("--samples", options.segmentSamples, "samples per timing")->check(CLI::Range(1, 1 << 24));
    app.add_option("--json", options.jsonPath, "also write the figures to this JSON file");
    // The macro returns from main by itself after --help or a bad argument.
    CLI11_PARSE(app, argc, argv);
    if (options.smoke) {
        // Looks at whether the option was given, not at its value: --smoke --rounds 31 keeps 31
        // rounds, although that is also the default.
        if (app.count("--rounds") == 0) options.rounds = 3;
        if (app.count("--samples") == 0) options.segmentSamples = 4096;
    }
    try {
        return run(options);
    } catch (const std::exception &error) {
        std::cerr << "orvane-peer-bench: " << error.what() << "\n";
        return 1;
    }
}
