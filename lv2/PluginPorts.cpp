#include "PluginPorts.h"

namespace orvane::lv2 {

namespace {

constexpr int32_t controlsPerBand = 4;

constexpr const char *symbols[portCount] = {
    "input",                                        //
    "freq1", "gain1", "bw1", "type1",               //
    "freq2", "gain2", "bw2", "type2",               //
    "freq3", "gain3", "bw3", "type3",               //
    "freq4", "gain4", "bw4", "type4",               //
    "freq5", "gain5", "bw5", "type5",               //
    "output",
};

} // namespace

PortRole portRole(int32_t port) {
    if (port == host::inputPin) return PortRole::audioInput;
    if (port == host::outputPin) return PortRole::audioOutput;
    const int32_t band = portBand(port);
    if (port == host::frequencyPin(band)) return PortRole::frequency;
    if (port == host::gainPin(band)) return PortRole::gain;
    if (port == host::bandwidthPin(band)) return PortRole::bandwidth;
    return PortRole::type;
}

int32_t portBand(int32_t port) {
    if (port <= host::inputPin || port >= host::outputPin) return -1;
    return (port - host::frequencyPin(0)) / controlsPerBand;
}

ControlRange controlRange(PortRole role) {
    switch (role) {
    case PortRole::frequency: return {10.0, 20000.0, "hz", true};
    case PortRole::gain: return {-20.0, 20.0, "db", false};
    case PortRole::bandwidth: return {0.001, 20.0, "oct", false};
    case PortRole::type: return {host::LoPass, host::HiShelf, nullptr, false};
    case PortRole::audioInput:
    case PortRole::audioOutput: break;
    }
    return {0.0, 0.0, nullptr, false};
}

const char *portSymbol(int32_t port) { return port >= 0 && port < portCount ? symbols[port] : ""; }

} // namespace orvane::lv2
