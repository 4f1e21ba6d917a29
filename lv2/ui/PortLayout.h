// The plug-ins' control ports as the UI reads and writes them: the bypass
// switch, then five ports per band. The mono and the stereo plug-in number
// them alike, so one UI serves both.
#pragma once

#include <cstdint>

namespace orvane::lv2::ui {

constexpr int32_t bandCount = 5;
constexpr int32_t enabledPort = 0;
constexpr int32_t controlsPerBand = 5;
constexpr int32_t controlPortCount = 1 + controlsPerBand * bandCount;

// A band's ports in port order.
enum class BandControl { type, frequency, gain, bandwidth, slope };

constexpr int32_t bandPort(int32_t band, BandControl control) {
    return 1 + controlsPerBand * band + static_cast<int32_t>(control);
}

// The type port's values: 0 is Off, then the module's list in its order
// (port value = module type + 1).
enum TypePortValue : int32_t {
    offType = 0,
    loPassType,
    hiPassType,
    bandPass1Type,
    bandPass2Type,
    notchType,
    allPassType,
    peakType,
    loShelfType,
    hiShelfType
};
constexpr int32_t lastTypePortValue = hiShelfType;

struct ControlRange {
    double minimum;
    double maximum;
    bool logarithmic;
};

ControlRange controlRange(BandControl control);
double defaultValue(int32_t band, BandControl control);

} // namespace orvane::lv2::ui
