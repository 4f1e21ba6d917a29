// The presets the bundle ships, for both plug-ins. Each band in port units.
#pragma once

#include "ControlStreams.h"

#include <string>
#include <vector>

namespace orvane::lv2 {

struct FactoryPreset {
    const char *slug;  // the last part of its URI
    const char *label; // what hosts list
    BandPorts bands[host::equaliserBandCount];
};

const std::vector<FactoryPreset> &factoryPresets();

// urn:orvane:preset:SLUG
std::string presetUri(const FactoryPreset &preset);

} // namespace orvane::lv2
