// The plug-in's ports. Port numbers are the module's pin numbers, so the
// adaptor hands each port straight to the pin of the same number; what the
// module describes (names, defaults, the type list) is read from the module
// itself, and this table adds only what LV2 asks for on top.
#pragma once

#include "EqualiserLayout.h"

#include <cstdint>

namespace orvane::lv2 {

constexpr const char *pluginUri = "urn:orvane:equaliser";
constexpr int32_t portCount = host::equaliserPinCount;

enum class PortRole { audioInput, audioOutput, frequency, gain, bandwidth, type };

// The range a host offers for a control, in the units of the control itself;
// the module limits any value outside it the same way.
struct ControlRange {
    double minimum;
    double maximum;
    const char *unit; // a unit of the LV2 units extension, or null
    bool logarithmic;
};

PortRole portRole(int32_t port);
int32_t portBand(int32_t port); // 0 to 4 for a band control, -1 otherwise
ControlRange controlRange(PortRole role);

// "input", "output", "freq1", "gain3", "bw5", "type2", ...
const char *portSymbol(int32_t port);

} // namespace orvane::lv2
