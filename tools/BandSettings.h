// Band settings in the units people think in: the type by its list name,
// frequency in Hz, gain in dB, bandwidth in octaves. Whatever is left unset
// takes the module's own pin default when the settings meet the module.
#pragma once

#include "EqualiserLayout.h"

#include <array>
#include <optional>
#include <string>

namespace orvane::tool {

using host::equaliserBandCount;

struct BandSetting {
    std::optional<std::string> type;
    std::optional<double> frequencyHz;
    std::optional<double> gainDb;
    std::optional<double> bandwidthOctaves;
    // Bandwidth as Q instead of octaves; converted at the design's own
    // frequency and sample rate (see BandLimits.h). At most one of the two.
    std::optional<double> q;
};

// Band 1 first.
using EqualiserSettings = std::array<BandSetting, equaliserBandCount>;

// One "--band" argument: "N:key=value,key=value", N from 1 to 5, keys as in
// bandSettingKeysHelp. Later values override earlier ones. Throws ToolError.
void applyBandOption(EqualiserSettings &settings, const std::string &option);

// A TOML preset with tables [band1] ... [band5] holding the same keys.
// Throws ToolError naming the file and line at fault, and for a directory.
void applyPresetFile(EqualiserSettings &settings, const std::string &path);

// The keys, their units and their ranges, for --help.
extern const char *const bandSettingKeysHelp;

} // namespace orvane::tool
