// What the host offers the UI: the parent window, resizing, the touch
// extension, and the options (scale factor, sample rate), at instantiation
// and later through the options interface.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

namespace orvane::lv2::ui {

// Hosts that do not tell the rate get the view of a 48 kHz session, and say
// so on screen; the curve is exact for that rate only.
constexpr double assumedSampleRate = 48000.0;

struct HostFeatures {
    void *parent = nullptr; // a native window; null for a window of our own
    const LV2UI_Resize *resize = nullptr;
    const LV2UI_Touch *touch = nullptr;
    LV2_URID_Map *map = nullptr; // null: options cannot be read
    double scaleFactor = 1.0;
    double sampleRate = assumedSampleRate;
    bool sampleRateFromHost = false;
};

HostFeatures readHostFeatures(const LV2_Feature *const *features);

// Takes the scale factor and the sample rate from a list of options ended by
// a zero key and null value; others, and values of unknown types or out of
// reason, are left. True when something changed.
bool applyOptions(const LV2_Options_Option *options, HostFeatures &features);

} // namespace orvane::lv2::ui
