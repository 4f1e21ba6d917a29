/*
 * Turns the benchmark's peaking bands into the named control values of each LV2 equaliser. Every
 * entry of the peer table carries a pointer to the function that builds its controls, so a caller
 * can set up a peer without knowing its port names. Each of those functions answers one settings
 * map per instance in series, with unused bands switched off and units converted through
 * PeerConversions. Orvane's own plug-in takes the bands unconverted, through a separate function.
 */
#include "PeerEqualisers.h"

#include "PluginPorts.h"

#include <string>

namespace orvane::bench {

namespace {

// Four parametric sections: five peaks need two instances, bands 1-4 in the
// first and band 5 in section 4 of the second. Every other stage off.
std::vector<ControlSettings> fil4Controls(const std::vector<PeakingBand> &bands, double sampleRate) {
    const ControlSettings neutral = {{"enable", 1}, {"gain", 0},   {"HighPass", 0}, {"LowPass", 0},
                                     {"LSsec", 0},  {"LSgain", 0}, {"HSsec", 0},    {"HSgain", 0}};
    // Both instances start from the same neutral map; setSection then adds the per-section
    // entries.
    std::vector<ControlSettings> stages(2, neutral);
    auto setSection = [&](ControlSettings &stage, int section, const PeakingBand *band) {
        const std::string n = std::to_string(section);
        stage["sec" + n] = band != nullptr ? 1.0f : 0.0f;
        // An unused section gets only its switch, set to 0; its frequency, quality and gain are
        // left out of the map.
        if (band == nullptr) return;
        stage["freq" + n] = static_cast<float>(band->frequencyHz);
        stage["q" + n] = static_cast<float>(fil4Bandwidth(*band, sampleRate));
        stage["gain" + n] = static_cast<float>(band->gainDb);
    };
    for (int section = 1; section <= 4; ++section) {
        // Sections 1 to 4 of the first instance take bands[0] to bands[3], and bands[4] goes to
        // section 4 of the second. With three bands, section 4 gets a null pointer and is off in
        // both; a sixth band would not be read.
        const size_t first = static_cast<size_t>(section - 1), second = 4;
        setSection(stages[0], section, first < bands.size() ? &bands[first] : nullptr);
        setSection(stages[1], section, section == 4 && second < bands.size() ? &bands[second] : nullptr);
    }
    return stages;
}

std::vector<ControlSettings> lspControls(const std::vector<PeakingBand> &bands, double sampleRate) {
    constexpr int filters = 16;
    ControlSettings controls = {{"enabled", 1}, {"g_in", 1}, {"g_out", 1}, {"mode", 0}, {"fft", 0}, {"frqs", 0}};
    for (int j = 0; j < filters; ++j) {
        const std::string n = std::to_string(j);
        controls["xs_" + n] = 0; // solo
        controls["xm_" + n] = 0; // mute
        controls["s_" + n] = 0;  // slope x1
        controls["fm_" + n] = 0; // RLC, bilinear
        const bool used = static_cast<size_t>(j) < bands.size();
        controls["ft_" + n] = used ? 1.0f : 0.0f; // bell, or off
        if (!used) continue;
        const PeakingBand &band = bands[static_cast<size_t>(j)];
        controls["f_" + n] = static_cast<float>(band.frequencyHz);
        // The gain goes in as a linear factor, not in dB: 20 dB becomes 10, and 0 dB becomes 1.
        controls["g_" + n] = static_cast<float>(linearGain(band.gainDb));
        controls["q_" + n] = static_cast<float>(lspQuality(band, sampleRate));
    }
    // One instance holds all the bands, so the answer has a single map; bands past the sixteenth
    // are left out.
    return {controls};
}

std::vector<ControlSettings> calfControls(const std::vector<PeakingBand> &bands, double sampleRate) {
    constexpr int peaks = 8;
    ControlSettings controls = {{"bypass", 0},    {"level_in", 1},  {"level_out", 1}, {"analyzer", 0},
                                {"hp_active", 0}, {"lp_active", 0}, {"ls_active", 0}, {"hs_active", 0}};
    for (int p = 1; p <= peaks; ++p) {
        const std::string n = "p" + std::to_string(p) + "_";
        // The peaks count from 1 and the bands from 0, hence <= here and p - 1 below: with five
        // bands p = 5 reads bands[4] and p = 6 is switched off.
        const bool used = static_cast<size_t>(p) <= bands.size();
        controls[n + "active"] = used ? 1.0f : 0.0f; // both channels
        if (!used) continue;
        const PeakingBand &band = bands[static_cast<size_t>(p - 1)];
        controls[n + "freq"] = static_cast<float>(band.frequencyHz);
        controls[n + "level"] = static_cast<float>(linearGain(band.gainDb));
        controls[n + "q"] = static_cast<float>(digitalQ(band, sampleRate));
    }
    return {controls};
}

} // namespace

const std::vector<Peer> &peers() {
    // Built at the first call and kept until the program ends, so the reference stays valid
    // between calls.
    static const std::vector<Peer> all = {
        {"fil4-x2", "x42 fil4 mono, two in series", "http://gareus.org/oss/lv2/fil4#mono", "x42-plugins",
         "input gain stage, both shelves' code, output peak meter; computes in float", 2.0, fil4Controls},
        {"lsp-x16-mono", "LSP Parametric Equalizer x16 Mono", "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_mono",
         "lsp-plugins-lv2",
         "input and output meters, dry-delay and bypass stages, a scan of all 177 ports per run; computes in float",
         0.5, lspControls},
        {"calf-12band", "Calf Equalizer 12 Band (stereo, per channel)",
         "http://calf.sourceforge.net/plugins/Equalizer12Band", "calf-plugins",
         "VU meters, analyser buffer writes per sample, NaN checks on input and output, a parameter pass per run",
         1.0, calfControls},
    };
    return all;
}

ControlSettings orvanePluginControls(const std::vector<PeakingBand> &bands) {
    constexpr float peakType = lv2::typePortValue(host::Peak);
    ControlSettings controls;
    for (size_t band = 0; band < bands.size(); ++band) {
        // Port names count from 1, so bands[0] sets type1, freq1, gain1 and bw1.
        const std::string n = std::to_string(band + 1);
        controls["type" + n] = peakType;
        controls["freq" + n] = static_cast<float>(bands[band].frequencyHz);
        controls["gain" + n] = static_cast<float>(bands[band].gainDb);
        controls["bw" + n] = static_cast<float>(bands[band].bandwidthOctaves);
    }
    return controls;
}

} // namespace orvane::bench
