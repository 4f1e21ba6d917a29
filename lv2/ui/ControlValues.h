// The UI's copy of the plug-in's control ports, as the host last reported
// them or the UI last wrote them, with each band read the way the plug-in
// reads its ports: limited to the port's range, the type to a list entry.
#pragma once

#include "PortLayout.h"

#include <array>
#include <cstdint>

namespace orvane::lv2::ui {

class ControlValues {
public:
    ControlValues(); // every port at its default

    // False when port is no control port or the value is unchanged.
    bool set(int32_t port, float value);
    float port(int32_t port) const { return ports[port]; }

    bool enabled() const { return ports[enabledPort] > 0.5f; }
    // The port value as the plug-in takes it: limited, and defaulted when NaN.
    double limited(int32_t band, BandControl control) const;
    int32_t type(int32_t band) const { return static_cast<int32_t>(limited(band, BandControl::type)); }

private:
    std::array<float, controlPortCount> ports;
};

// What a band's type makes of its controls.
bool typeHasGain(int32_t type);   // Peak and the shelves
bool typeUsesSlope(int32_t type); // the shelves; the others take the bandwidth
const char *typeLabel(int32_t type);

// A value limited to the control's range; the type rounded to a list entry.
double limitToRange(BandControl control, double value);

} // namespace orvane::lv2::ui
