/*
 * Renders one set of band settings either through the plug-in hosted in this process or through
 * the command-line tool as a child process, so that tests can compare the samples. Both ways start
 * from the same Settings: controlValues turns them into port symbols and values, with type labels
 * looked up in the bundle's own scale points, and toolBand turns them into --band text. The
 * lookups and the hosted plug-in share one lilv world, loaded on first use. A missing port, an
 * unknown scale point or a failed tool run ends in a runtime_error.
 */
#include "PluginRendering.h"

#include "ShelfSlope.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace orvane::lv2test {

const char *const monoUri = ORVANE_LV2_URI;
const char *const stereoUri = ORVANE_LV2_STEREO_URI;

namespace {

// The scale point of the port `symbol` that `matches`, as (label, value).
template <class Matches> std::pair<std::string, float> findScalePoint(const std::string &symbol, Matches matches) {
    host::Lv2World &world = worldWithBundle();
    const LilvPlugin *plugin = world.find(monoUri);
    LilvNode *symbolNode = lilv_new_string(world.get(), symbol.c_str());
    const LilvPort *port = lilv_plugin_get_port_by_symbol(plugin, symbolNode);
    lilv_node_free(symbolNode);
    if (port == nullptr) throw std::runtime_error("the plug-in has no port " + symbol);
    LilvScalePoints *points = lilv_port_get_scale_points(plugin, port);
    std::pair<std::string, float> found;
    bool any = false;
    LILV_FOREACH (scale_points, i, points) {
        const LilvScalePoint *point = lilv_scale_points_get(points, i);
        // The label is copied into a string because the node belongs to `points`, which is freed
        // before the result is returned.
        const std::string label = lilv_node_as_string(lilv_scale_point_get_label(point));
        const float value = lilv_node_as_float(lilv_scale_point_get_value(point));
        // The first match wins; later points are still visited but cannot replace it.
        if (!any && matches(label, value)) {
            found = {label, value};
            any = true;
        }
    }
    lilv_scale_points_free(points);
    if (!any) throw std::runtime_error("port " + symbol + " has no such scale point");
    return found;
}

} // namespace

float scalePoint(const std::string &symbol, const std::string &label) {
    return findScalePoint(symbol, [&label](const std::string &l, float) { return l == label; }).second;
}

std::string scalePointLabel(const std::string &symbol, float value) {
    // The comparison is exact: 7 finds the point whose value is 7, while 7.4 finds none and
    // throws.
    return findScalePoint(symbol, [value](const std::string &, float v) { return v == value; }).first;
}

bool isShelf(const BandSetting &setting) { return setting.type == "LoShelf" || setting.type == "HiShelf"; }

host::Lv2World &worldWithBundle() {
    static host::Lv2World world;
    // The comma expression makes loading part of a static's initialisation, so it happens once, on
    // the first call, even with several threads. If loading throws, the next call tries again.
    static const bool loaded = (world.loadBundle(ORVANE_LV2_BUNDLE), true);
    (void)loaded;
    return world;
}

// Seventeen significant digits identify any double, and each float is exactly a double: 0.1f gives
// 0.10000000149011612.
std::string exactText(float value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    return text;
}

// Only one of slope and bw is set per band; the other keeps its default. A second band of
// {"HiPass", 40, 0, 1.5f} gives type2, freq2 = 40, gain2 = 0 and bw2 = 1.5. Empty settings give no
// values.
std::vector<std::pair<std::string, float>> controlValues(const Settings &settings) {
    std::vector<std::pair<std::string, float>> values;
    for (size_t band = 0; band < settings.size(); ++band) {
        const std::string number = std::to_string(band + 1);
        const BandSetting &setting = settings[band];
        values.emplace_back("type" + number, scalePoint("type" + number, setting.type));
        values.emplace_back("freq" + number, setting.frequencyHz);
        values.emplace_back("gain" + number, setting.gainDb);
        values.emplace_back((isShelf(setting) ? "slope" : "bw") + number, setting.width);
    }
    return values;
}

std::vector<float> renderThroughPlugin(const Sound &sound, const Settings &settings, const BlockPlan &plan) {
    host::HostedLv2Plugin plugin(worldWithBundle(), monoUri, sound.sampleRate, plan.announcedMaxBlock);
    for (const auto &[symbol, value] : controlValues(settings)) plugin.setControl(symbol, value);
    std::vector<float> output(sound.samples.size(), 0.5f); // not silence: the output must not matter
    // In place, the output starts as a copy of the input and each run overwrites its own stretch,
    // so later blocks still find unprocessed samples.
    if (plan.inPlace) output = sound.samples;
    size_t position = 0, step = 0;
    while (position < sound.samples.size()) {
        const size_t left = sound.samples.size() - position;
        // The last block is cut to what is left. With sizes {0, 37, ...} the first run is empty
        // and the second takes samples 0 to 36.
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(plan.sizes[step++ % plan.sizes.size()], left));
        const float *in = plan.inPlace ? output.data() + position : sound.samples.data() + position;
        plugin.connectAudio({in}, {output.data() + position});
        plugin.run(count);
        position += count;
    }
    return output;
}

// `band` counts from 0 and the tool from 1: band 2 as {"Notch", 3000, 0, 0.25f} gives
// "3:type=Notch,freq=3000,gain=0,bw=0.25".
std::string toolBand(int band, const BandSetting &s) {
    std::string text = std::to_string(band + 1) + ":";
    if (s.type == "Off") return text + "type=Peak,gain=0";
    text += "type=" + s.type + ",freq=" + exactText(s.frequencyHz) + ",gain=" + exactText(s.gainDb);
    if (!isShelf(s)) return text + ",bw=" + exactText(s.width);
    return text + ",q=" + exactText(static_cast<float>(lv2::shelfParameter(s.gainDb, s.width)));
}

std::vector<float> renderThroughTool(const ScratchFolder &scratch, const std::string &input, const Settings &settings) {
    // The name is fixed, so a second render in the same scratch folder replaces the first one's
    // file.
    const std::string output = scratch.file("tool-render.wav");
    std::vector<std::string> arguments{"render", input, output};
    for (size_t band = 0; band < settings.size(); ++band) {
        arguments.push_back("--band");
        arguments.push_back(toolBand(static_cast<int>(band), settings[band]));
    }
    const ProcessResult result = runProgram(ORVANE_CLI_PATH, arguments);
    if (result.exitStatus != 0) throw std::runtime_error("orvane render failed: " + result.output);
    return readSound(output).samples;
}

} // namespace orvane::lv2test
