// The same settings rendered three ways: through the plug-in hosted by lilv
// in this process, through lv2apply, and through `orvane render`.
#pragma once

#include "ChildProcess.h"
#include "LilvPlugin.h"
#include "SoundFiles.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvane::lv2test {

struct BandSetting {
    std::string type; // a scale point's label: Off, Peak, LoShelf, ...
    float frequencyHz;
    float gainDb;
    float width; // the shelves' slope, the other types' bandwidth in octaves
};

bool isShelf(const BandSetting &setting);

// Bands 1 to 5, or none at all for the defaults.
using Settings = std::vector<BandSetting>;

// The built bundle, with the world that sees it.
host::Lv2World &worldWithBundle();

extern const char *const monoUri;
extern const char *const stereoUri;

// The value of the scale point labelled `label` on the type port `symbol`.
float scalePoint(const std::string &symbol, const std::string &label);
// The label of the scale point with that value; throws when there is none.
std::string scalePointLabel(const std::string &symbol, float value);

// Port symbol and value for each control the settings give; a type's value is
// looked up among the port's scale points by its label.
std::vector<std::pair<std::string, float>> controlValues(const Settings &settings);

struct BlockPlan {
    std::vector<uint32_t> sizes; // cycled over the whole sound; 0s included
    bool inPlace = false;        // input and output ports on one buffer
    uint32_t announcedMaxBlock = 256;
};

std::vector<float> renderThroughPlugin(const Sound &sound, const Settings &settings, const BlockPlan &plan);

// The tool's --band value for a setting: the shelves' slope as the module's
// parameter, which the tool takes as q; an Off band as a flat Peak.
std::string toolBand(int band, const BandSetting &setting);

// Runs the built tool on the file; throws with its output when it fails.
std::vector<float> renderThroughTool(const ScratchFolder &scratch, const std::string &input, const Settings &settings);

// A number as text that reads back as exactly this float.
std::string exactText(float value);

} // namespace orvane::lv2test
