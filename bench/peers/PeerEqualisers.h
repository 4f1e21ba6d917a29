// The open-source equalisers Orvane is timed beside, each set to the steady
// case's five peaking bands with its own parameters, and what in each of
// them cannot be switched off.
#pragma once

#include "Lv2Equaliser.h"
#include "PeerConversions.h"

#include <vector>

namespace orvane::bench {

struct Peer {
    const char *caseName;
    const char *displayName;
    const char *uri;
    const char *package; // the Debian package that ships it
    const char *cannotSwitchOff;
    double settleSeconds; // peers that glide to their settings
    // The controls of each instance in series for these bands.
    std::vector<ControlSettings> (*controls)(const std::vector<PeakingBand> &bands, double sampleRate);
};

const std::vector<Peer> &peers();

// Orvane's own plug-in with the same bands.
ControlSettings orvanePluginControls(const std::vector<PeakingBand> &bands);

} // namespace orvane::bench
