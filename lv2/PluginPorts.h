// The plug-ins' ports. The mono and the stereo plug-in number their controls
// alike, so one UI serves both: the bypass switch, then five ports per band,
// then the audio. Ports are in user units; the adaptor converts them to the
// module's pins (EqualiserLayout.h), which are numbered differently.
#pragma once

#include "EqualiserLayout.h"

#include <cstdint>

namespace orvane::lv2 {

enum class Channels { mono, stereo };

constexpr const char *monoUri = "urn:orvane:equaliser";
constexpr const char *stereoUri = "urn:orvane:equaliser-stereo";

constexpr int32_t enabledPort = 0;
constexpr int32_t controlsPerBand = 5;
constexpr int32_t controlPortCount = 1 + controlsPerBand * host::equaliserBandCount;

// A band's ports in port order.
enum class BandControl { type, frequency, gain, bandwidth, slope };

constexpr int32_t bandPort(int32_t band, BandControl control) {
    return 1 + controlsPerBand * band + static_cast<int32_t>(control);
}

constexpr int32_t channelCount(Channels channels) { return channels == Channels::mono ? 1 : 2; }
constexpr int32_t audioInputPort(int32_t channel) { return controlPortCount + channel; }
constexpr int32_t audioOutputPort(Channels channels, int32_t channel) {
    return controlPortCount + channelCount(channels) + channel;
}
constexpr int32_t portCount(Channels channels) { return controlPortCount + 2 * channelCount(channels); }

// The type port's values: 0 is Off, then the module's list in its order.
constexpr int32_t offType = 0;
constexpr int32_t typePortValue(host::BandType type) { return type + 1; }
constexpr int32_t lastTypePortValue = typePortValue(host::HiShelf);

// What a control offers a host, in its own units; the adaptor limits any
// value outside the range to the nearer end.
struct ControlRange {
    double minimum;
    double maximum;
    const char *unit; // a unit of the LV2 units extension, or null
    bool logarithmic;
};

ControlRange controlRange(BandControl control);
double defaultValue(int32_t band, BandControl control);

// "type1", "freq3", "slope5", ...
const char *controlSymbol(BandControl control);
const char *controlName(BandControl control); // "type", "frequency", ...

} // namespace orvane::lv2
