/*
 * Answers what each band control offers a host: its range, its default, its symbol stem and its
 * readable name. The bundle writer combines these answers with the band number to describe every
 * band port, so changing one here changes the published description.
 */
#include "PluginPorts.h"

namespace orvane::lv2 {

ControlRange controlRange(BandControl control) {
    switch (control) {
    case BandControl::type: return {offType, lastTypePortValue, nullptr, false};
    case BandControl::frequency: return {10.0, 20000.0, "hz", true};
    case BandControl::gain: return {-20.0, 20.0, "db", false};
    case BandControl::bandwidth: return {0.02, 4.0, "oct", true};
    case BandControl::slope: return {0.1, 1.0, nullptr, false};
    }
    // Reached only by a value that is none of the enumerators.
    return {0.0, 0.0, nullptr, false};
}

double defaultValue(int32_t band, BandControl control) {
    // Indexed by band without a check, so band must lie between 0 and the band count less one.
    constexpr double frequencies[host::equaliserBandCount] = {200, 500, 2000, 5000, 15000};
    switch (control) {
    case BandControl::type:
        if (band == 0) return typePortValue(host::LoShelf);
        if (band == host::equaliserBandCount - 1) return typePortValue(host::HiShelf);
        return typePortValue(host::Peak);
    case BandControl::frequency: return frequencies[band];
    case BandControl::gain: return 0.0;
    case BandControl::bandwidth: return 1.0;
    case BandControl::slope: return 1.0;
    }
    return 0.0;
}

// Only the stem: the writer appends the band number counted from 1, so "gain" becomes "gain3" for
// band index 2.
const char *controlSymbol(BandControl control) {
    switch (control) {
    case BandControl::type: return "type";
    case BandControl::frequency: return "freq";
    case BandControl::gain: return "gain";
    case BandControl::bandwidth: return "bw";
    case BandControl::slope: return "slope";
    }
    return "";
}

const char *controlName(BandControl control) {
    switch (control) {
    case BandControl::type: return "type";
    case BandControl::frequency: return "frequency";
    case BandControl::gain: return "gain";
    case BandControl::bandwidth: return "bandwidth";
    case BandControl::slope: return "shelf slope";
    }
    return "";
}

} // namespace orvane::lv2
