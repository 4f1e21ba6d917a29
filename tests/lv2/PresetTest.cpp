// The factory presets as hosts find them through lilv, each one's curve
// measured through the plug-in against `orvane response` with the same
// settings.
#include "PluginRendering.h"

#include <gtest/gtest.h>

#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <set>

namespace orvane::lv2test {
namespace {

struct LoadedPreset {
    std::string uri, label;
    std::map<std::string, float> values; // port symbol -> value
};

// A missing node reads as empty text, so a preset without a label shows up in the label comparison
// instead of crashing here.
std::string text(const LilvNode *node) { return node != nullptr ? lilv_node_as_string(node) : ""; }

// Asks lilv for the presets related to the plug-in, then reads each one's label and its port
// entries as symbol and value pairs.
std::vector<LoadedPreset> presetsOf(const char *pluginUri) {
    host::Lv2World &world = worldWithBundle();
    LilvWorld *w = world.get();
    const LilvPlugin *plugin = world.find(pluginUri);
    if (plugin == nullptr) throw std::runtime_error(std::string("no plug-in ") + pluginUri);
    LilvNode *presetClass = lilv_new_uri(w, LV2_PRESETS__Preset);
    LilvNode *label = lilv_new_uri(w, LILV_NS_RDFS "label");
    LilvNode *port = lilv_new_uri(w, LV2_CORE__port);
    LilvNode *symbol = lilv_new_uri(w, LV2_CORE__symbol);
    LilvNode *value = lilv_new_uri(w, LV2_PRESETS__value);
    std::vector<LoadedPreset> presets;
    LilvNodes *related = lilv_plugin_get_related(plugin, presetClass);
    LILV_FOREACH (nodes, i, related) {
        const LilvNode *preset = lilv_nodes_get(related, i);
        // Finding a preset does not read the file that describes it; lilv does that only on this
        // call, and the queries for the port entries below depend on it.
        lilv_world_load_resource(w, preset);
        LoadedPreset loaded{lilv_node_as_uri(preset), "", {}};
        // Nodes from lilv_world_get belong to the caller and are freed here, whereas those from
        // lilv_nodes_get belong to their collection and must not be.
        LilvNode *name = lilv_world_get(w, preset, label, nullptr);
        loaded.label = text(name);
        lilv_node_free(name);
        LilvNodes *ports = lilv_world_find_nodes(w, preset, port, nullptr);
        LILV_FOREACH (nodes, j, ports) {
            const LilvNode *entry = lilv_nodes_get(ports, j);
            LilvNode *s = lilv_world_get(w, entry, symbol, nullptr);
            LilvNode *v = lilv_world_get(w, entry, value, nullptr);
            // An entry lacking its symbol or value is skipped. The gap comes to light later, in
            // the count of values or when settingsOf asks for the control.
            if (s != nullptr && v != nullptr) loaded.values[text(s)] = lilv_node_as_float(v);
            lilv_node_free(s);
            lilv_node_free(v);
        }
        lilv_nodes_free(ports);
        presets.push_back(loaded);
    }
    lilv_nodes_free(related);
    for (LilvNode *node : {presetClass, label, port, symbol, value}) lilv_node_free(node);
    return presets;
}

// Throws when a control is absent, through at(), or when a type's value matches no scale point;
// the test below relies on both.
Settings settingsOf(const LoadedPreset &preset) {
    Settings settings;
    for (int band = 1; band <= 5; ++band) {
        const std::string n = std::to_string(band);
        BandSetting setting{scalePointLabel("type" + n, preset.values.at("type" + n)), preset.values.at("freq" + n),
                            preset.values.at("gain" + n), 0};
        // The width is filled in last because the type decides which port it comes from. A LoShelf
        // in band 1 reads slope1, a Peak there bw1.
        setting.width = preset.values.at((isShelf(setting) ? "slope" : "bw") + n);
        settings.push_back(setting);
    }
    return settings;
}

TEST(FactoryPresets, BothPluginsListTheSamePresetsEachSettingEveryBandControl) {
    const std::vector<LoadedPreset> mono = presetsOf(monoUri), stereo = presetsOf(stereoUri);
    std::set<std::string> labels;
    for (const LoadedPreset &preset : mono) labels.insert(preset.label);
    EXPECT_EQ(labels, (std::set<std::string>{"Rumble filter", "Vocal presence lift", "Telephone band", "De-mud cut"}));
    ASSERT_EQ(stereo.size(), mono.size());
    for (const LoadedPreset &preset : mono) {
        SCOPED_TRACE(preset.label);
        // Type, freq, gain, bw and slope for each band make 5 x 5 = 25. A preset that also stored
        // `enabled` would have 26 and fail.
        EXPECT_EQ(preset.values.size(), 25u) << "five controls for each of five bands";
        EXPECT_NO_THROW(settingsOf(preset));
    }
}

// Must agree with the "48000" passed to the tool as text; the check on sample_rate_hz catches a
// mismatch.
constexpr double sampleRate = 48000;

// Sends a single impulse through the plug-in, works out the level of its response at each
// frequency the tool reports, and compares the two in decibels.
TEST(FactoryPresets, EachCurveIsTheToolsResponseForTheSameSettings) {
    for (const LoadedPreset &preset : presetsOf(monoUri)) {
        SCOPED_TRACE(preset.label);
        const Settings settings = settingsOf(preset);
        ScratchFolder scratch;
        const std::string json = scratch.file("response.json");
        std::vector<std::string> arguments{"response", "--rate", "48000", "--points", "120", "--json", json};
        for (size_t band = 0; band < settings.size(); ++band) {
            arguments.push_back("--band");
            arguments.push_back(toolBand(static_cast<int>(band), settings[band]));
        }
        const ProcessResult tool = runProgram(ORVANE_CLI_PATH, arguments);
        ASSERT_EQ(tool.exitStatus, 0) << tool.output;
        std::ifstream file(json);
        const nlohmann::json response = nlohmann::json::parse(file);
        ASSERT_EQ(response.at("sample_rate_hz").get<double>(), sampleRate);

        host::HostedLv2Plugin plugin(worldWithBundle(), monoUri, sampleRate, 4096);
        // The plug-in gets both bw and slope for each band, while the tool gets only the one the
        // type uses, so a plug-in that let the other one matter would differ here.
        for (const auto &[symbol, value] : preset.values) plugin.setControl(symbol, value);
        // 65536 samples are about 1.37 s at 48 kHz; any ringing beyond that is lost to the sum
        // below. The length is 16 x 4096, so the loop's fixed blocks end exactly at the end of the
        // buffers.
        std::vector<float> impulse(1 << 16, 0.0f), output(impulse.size());
        impulse[0] = 1.0f;
        plugin.connectAudio({impulse.data()}, {output.data()});
        for (size_t done = 0; done < impulse.size(); done += 4096) {
            plugin.connectAudio({impulse.data() + done}, {output.data() + done});
            plugin.run(4096);
        }

        const auto &frequencies = response.at("frequencies_hz");
        const auto &magnitudes = response.at("overall").at("magnitude_db");
        ASSERT_EQ(frequencies.size(), magnitudes.size());
        double largestGain = -1e9;
        for (size_t i = 0; i < frequencies.size(); ++i) {
            const double f = frequencies[i].get<double>(), expected = magnitudes[i].get<double>();
            // Taken before the quiet points are skipped, so the loudness check covers the tool's
            // whole curve.
            largestGain = std::max(largestGain, expected);
            // Below -60 dB the float impulse response has too few bits left.
            if (expected < -60.0) continue;
            // A Fourier sum at one frequency, done directly because the tool's frequencies need
            // not fall on the grid of a fast transform. An output equal to the impulse gives re =
            // 1 and im = 0, hence 0 dB.
            double re = 0.0, im = 0.0;
            for (size_t n = 0; n < output.size(); ++n) {
                const double phase = 6.283185307179586 * f * static_cast<double>(n) / sampleRate;
                re += output[n] * std::cos(phase);
                im -= output[n] * std::sin(phase);
            }
            // re * re + im * im is already a squared magnitude, so the factor is 10 and not 20.
            EXPECT_NEAR(10.0 * std::log10(re * re + im * im), expected, 0.01) << f << " Hz";
        }
        EXPECT_LT(largestGain, 6.0) << "a factory preset should not be loud";
    }
}

} // namespace
} // namespace orvane::lv2test
