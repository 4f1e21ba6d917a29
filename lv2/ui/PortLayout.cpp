/*
 * Gives each band control its range and its starting value through plain switches over
 * BandControl; the starting type and frequency depend on the band, the other starting values do
 * not.
 */
#include "PortLayout.h"

namespace orvane::lv2::ui {

ControlRange controlRange(BandControl control) {
    switch (control) {
    case BandControl::type: return {offType, lastTypePortValue, false};
    case BandControl::frequency: return {10.0, 20000.0, true};
    case BandControl::gain: return {-20.0, 20.0, false};
    case BandControl::bandwidth: return {0.02, 4.0, true};
    case BandControl::slope: return {0.1, 1.0, false};
    }
    return {0.0, 0.0, false};
}

double defaultValue(int32_t band, BandControl control) {
    // Indexed by band without a check, so band must lie from 0 to bandCount - 1.
    constexpr double frequencies[bandCount] = {200, 500, 2000, 5000, 15000};
    switch (control) {
    case BandControl::type:
        if (band == 0) return loShelfType;
        if (band == bandCount - 1) return hiShelfType;
        return peakType;
    case BandControl::frequency: return frequencies[band];
    case BandControl::gain: return 0.0;
    case BandControl::bandwidth: return 1.0;
    case BandControl::slope: return 1.0;
    }
    return 0.0;
}

} // namespace orvane::lv2::ui
