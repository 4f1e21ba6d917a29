// LV2 plug-ins in series, hosted through lilv, as one mono equaliser: x42
// fil4 needs two instances for five peaks, and a stereo-only peer gets the
// input on both channels.
#pragma once

#include "TimedEqualiser.h"

#include "LilvPlugin.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane::bench {

using ControlSettings = std::map<std::string, float>; // port symbol -> value

class Lv2Equaliser : public TimedEqualiser {
public:
    // One stage per entry of `stages`, each the plug-in at `uri` with those
    // controls. Throws when a symbol names no control of the plug-in.
    Lv2Equaliser(const host::Lv2World &world, const std::string &uri, const std::vector<ControlSettings> &stages,
                 double sampleRate, uint32_t blockSize);

    const float *process(const float *input, uint32_t count) override;
    int32_t channels() const override { return stereo ? 2 : 1; }

private:
    std::vector<std::unique_ptr<host::HostedLv2Plugin>> plugins;
    std::vector<std::vector<float>> outputs;    // one per stage; left channel
    std::vector<std::vector<float>> rightSides; // of a stereo plug-in, unused
    bool stereo = false;
};

} // namespace orvane::bench
