/*
 * Holds the ready-made settings as one table in port units and derives each preset's URI from its
 * slug. Both plug-ins share the table, and the bundle writer walks it to produce the preset
 * entries.
 */
#include "FactoryPresets.h"

#include "PluginPorts.h"

#include <string>

namespace orvane::lv2 {

namespace {

using host::BandType;

// Off takes port value 0, so a module type moves up by one on its way into the table: a type
// numbered 6 is stored as 7.
constexpr float type(BandType t) { return static_cast<float>(typePortValue(t)); }
constexpr float off = offType;
// A high- or low-pass whose resonance is Butterworth's (Q 0.707).
constexpr float butterworthOctaves = 1.9f;

} // namespace

const std::vector<FactoryPreset> &factoryPresets() {
    // Built once, on the first call; later callers get a reference to the same table.
    static const std::vector<FactoryPreset> presets = {
        {"rumble-filter",
         "Rumble filter",
         {{type(host::HiPass), 40, 0, butterworthOctaves, 1},
          {type(host::HiPass), 40, 0, butterworthOctaves, 1},
          {off, 2000, 0, 1, 1},
          {off, 5000, 0, 1, 1},
          {off, 15000, 0, 1, 1}}},
        {"vocal-presence",
         "Vocal presence lift",
         {{type(host::HiPass), 90, 0, butterworthOctaves, 1},
          {type(host::Peak), 300, -2, 1, 1},
          {type(host::Peak), 3200, 4, 1.5f, 1},
          {off, 5000, 0, 1, 1},
          {type(host::HiShelf), 10000, 2.5f, 1, 0.8f}}},
        {"telephone",
         "Telephone band",
         {{type(host::HiPass), 300, 0, butterworthOctaves, 1},
          {type(host::HiPass), 300, 0, butterworthOctaves, 1},
          {type(host::Peak), 1500, 4, 1, 1},
          {type(host::LoPass), 3400, 0, butterworthOctaves, 1},
          {type(host::LoPass), 3400, 0, butterworthOctaves, 1}}},
        {"de-mud",
         "De-mud cut",
         {{off, 200, 0, 1, 1},
          {type(host::Peak), 250, -4, 1.2f, 1},
          {type(host::Peak), 500, -2, 1, 1},
          {off, 5000, 0, 1, 1},
          {off, 15000, 0, 1, 1}}},
    };
    return presets;
}

// The slug goes in unescaped, so it may hold only characters a URI allows: "de-mud" gives
// urn:orvane:preset:de-mud.
std::string presetUri(const FactoryPreset &preset) { return std::string("urn:orvane:preset:") + preset.slug; }

} // namespace orvane::lv2
