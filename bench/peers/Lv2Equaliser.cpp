/*
 * Stages run one after another, each writing into its own buffer, which the next one reads.
 * Buffers are sized once in the constructor, so process must not be given more than blockSize
 * samples. The pointer it returns is overwritten by the next call.
 */
#include "Lv2Equaliser.h"

#include <stdexcept>

namespace orvane::bench {

Lv2Equaliser::Lv2Equaliser(const host::Lv2World &world, const std::string &uri,
                           const std::vector<ControlSettings> &stages, double sampleRate, uint32_t blockSize) {
    for (const ControlSettings &controls : stages) {
        plugins.push_back(std::make_unique<host::HostedLv2Plugin>(world, uri, sampleRate, blockSize));
        host::HostedLv2Plugin &plugin = *plugins.back();
        for (const auto &[symbol, value] : controls) plugin.setControl(symbol, value);
        // Accepts one input with one output or two with two; a plug-in with one input and two
        // outputs is refused.
        if (plugin.audioInputs() < 1 || plugin.audioInputs() > 2 || plugin.audioOutputs() != plugin.audioInputs())
            throw std::runtime_error(uri + " is neither mono nor stereo");
        stereo = plugin.audioInputs() == 2;
        outputs.emplace_back(blockSize);
        rightSides.emplace_back(stereo ? blockSize : 0);
    }
}

const float *Lv2Equaliser::process(const float *input, uint32_t count) {
    const float *stageInput = input;
    for (size_t stage = 0; stage < plugins.size(); ++stage) {
        float *left = outputs[stage].data();
        if (stereo) {
            plugins[stage]->connectAudio({stageInput, stageInput}, {left, rightSides[stage].data()});
        } else {
            plugins[stage]->connectAudio({stageInput}, {left});
        }
        plugins[stage]->run(count);
        stageInput = left;
    }
    // Without any stages this is the caller's own input, unchanged.
    return stageInput;
}

} // namespace orvane::bench
