// orvane-jump-bench: how far Orvane's plug-in and the installed LV2 peers
// overshoot when a +12 dB peak jumps across the spectrum, each peer set to the
// same band with its own parameters. Prints a Markdown table.
#include "PeerEqualisers.h"

#include "JumpTransient.h"
#include "LilvPlugin.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace orvane;

constexpr double sampleRate = 44100.0;

// One table column. The function pointer turns bands and a sample rate into one settings map per
// plug-in in series, so main can treat every equaliser alike.
struct Column {
    std::string name;
    std::string uri;
    double settleSeconds;
    std::vector<bench::ControlSettings> (*controls)(const std::vector<bench::PeakingBand> &, double);
};

// All bands fit in one instance, hence a single stage. Port symbols count from 1: with one band
// given, the loop sets type2 to type5 to 0. The unnamed sample rate is there to match the
// signature Column expects.
std::vector<bench::ControlSettings> orvaneControls(const std::vector<bench::PeakingBand> &bands, double) {
    bench::ControlSettings controls = bench::orvanePluginControls(bands);
    // The bands beyond those given are switched off.
    for (size_t band = bands.size(); band < 5; ++band) controls["type" + std::to_string(band + 1)] = 0.0f;
    return {controls};
}

} // namespace

int main() {
    try {
        host::Lv2World world;
        world.loadBundle(ORVANE_LV2_BUNDLE);
        std::vector<Column> columns = {{"Orvane plug-in", ORVANE_LV2_URI, 0.5, orvaneControls}};
        for (const bench::Peer &peer : bench::peers()) {
            // A peer that is not installed only loses its column. The notice goes to stderr, which
            // keeps the table on stdout intact.
            if (world.find(peer.uri) == nullptr) {
                std::fprintf(stderr, "orvane-jump-bench: %s is not installed (%s)\n", peer.displayName, peer.package);
                continue;
            }
            columns.push_back({peer.displayName, peer.uri, peer.settleSeconds, peer.controls});
        }
        std::printf("| jump |");
        for (const Column &column : columns) std::printf(" %s |", column.name.c_str());
        std::printf("\n|---|");
        for (size_t i = 0; i < columns.size(); ++i) std::printf("---|");
        std::printf("\n");
        for (const host::Jump &jump : host::standardJumps()) {
            std::printf("| %s, %+.0f dB, %.0f oct |", jump.name, jump.gainDb, jump.octaves);
            for (const Column &column : columns) {
                // Start and end settings differ in frequency alone; gain and width are the same,
                // so the figure shows the effect of the move.
                host::JumpSetup setup{column.uri,
                                      column.controls({{jump.fromHz, jump.gainDb, jump.octaves}}, sampleRate),
                                      column.controls({{jump.toHz, jump.gainDb, jump.octaves}}, sampleRate),
                                      sampleRate, column.settleSeconds};
                std::printf(" %.1f dB |", host::jumpTransientDb(world, setup, jump));
            }
            // Rows are printed as they are measured, so those finished before an exception remain.
            std::printf("\n");
        }
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "orvane-jump-bench: %s\n", error.what());
        return 1;
    }
}
