/*
 * Keeps port values exactly as they arrive and corrects them on reading. set() stores the raw
 * float and tells whether its bits changed; limited() turns a stored NaN into the band's default
 * and passes anything else through limitToRange(). The type helpers then tell which controls and
 * which label go with the type so read.
 */
#include "ControlValues.h"

#include <cmath>
#include <cstring>

namespace orvane::lv2::ui {

ControlValues::ControlValues() {
    // The array has no initial values of its own, so a port left out here would be indeterminate
    // until first set.
    ports[enabledPort] = 1.0f;
    for (int32_t band = 0; band < bandCount; ++band)
        for (BandControl control : {BandControl::type, BandControl::frequency, BandControl::gain,
                                    BandControl::bandwidth, BandControl::slope})
            ports[bandPort(band, control)] = static_cast<float>(defaultValue(band, control));
}

bool ControlValues::set(int32_t port, float value) {
    if (port < 0 || port >= controlPortCount) return false;
    // Bit-equal, so that a NaN reported twice is no change either.
    if (std::memcmp(&ports[port], &value, sizeof value) == 0) return false;
    ports[port] = value;
    return true;
}

double ControlValues::limited(int32_t band, BandControl control) const {
    const float value = ports[bandPort(band, control)];
    if (std::isnan(value)) return defaultValue(band, control);
    return limitToRange(control, value);
}

double limitToRange(BandControl control, double value) {
    const ControlRange range = controlRange(control);
    // A type of 6.6 becomes 7 here, so that the cast in type() does not cut it down to 6.
    if (control == BandControl::type) value = std::round(value);
    // A NaN fails both tests and comes back unchanged, which is why limited() filters it out
    // first.
    if (value < range.minimum) return range.minimum;
    if (value > range.maximum) return range.maximum;
    return value;
}

bool typeHasGain(int32_t type) { return type == peakType || type == loShelfType || type == hiShelfType; }

bool typeUsesSlope(int32_t type) { return type == loShelfType || type == hiShelfType; }

const char *typeLabel(int32_t type) {
    static const char *const labels[] = {"Off",   "LoPass",  "HiPass", "BandPass1", "BandPass2",
                                         "Notch", "AllPass", "Peak",   "LoShelf",   "HiShelf"};
    if (type < offType || type > lastTypePortValue) return "?";
    return labels[type];
}

} // namespace orvane::lv2::ui
