// What the host offers the UI at instantiation, read once: the parent window,
// resizing, the touch extension, and the options (scale factor, sample rate).
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

namespace orvane::lv2::ui {

// Hosts that do not tell the rate get the view of a 48 kHz session, and say
// so on screen; the curve is exact for that rate only.
constexpr double assumedSampleRate = 48000.0;

struct HostFeatures {
    void *parent = nullptr; // a native window; null for a window of our own
    const LV2UI_Resize *resize = nullptr;
    const LV2UI_Touch *touch = nullptr;
    double scaleFactor = 1.0;
    double sampleRate = assumedSampleRate;
    bool sampleRateFromHost = false;
};

HostFeatures readHostFeatures(const LV2_Feature *const *features);

} // namespace orvane::lv2::ui
