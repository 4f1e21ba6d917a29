// A Module driven by hand as a host drives it: the rig owns every buffer and
// writes the pin variables itself, then calls processBlock block by block.
#pragma once

#include "BandType.h"
#include "Module.h"
#include "ModulePins.h"

#include <vector>

struct BandSetting {
    BandType type;
    float frequencyHz;
    float gainDb;
    float bandwidthOctaves;
};

class EqualiserRig {
public:
    static constexpr int blockSize = 64;

    explicit EqualiserRig(HostCallback callback = nullptr) : module(callback, 0) {}

    // Binds the rig's buffers, as a host writes the stream pins' variables.
    void bindBuffers() {
        inputStream(module) = input.data();
        outputStream(module) = output.data();
        for (int k = 0; k < bandCount; ++k) {
            const BandPinVariables pins = bandPins(module, k);
            pins.freqBuffer = frequency[k].data();
            pins.gainBuffer = gain[k].data();
            pins.bwBuffer = bandwidth[k].data();
        }
    }

    // Control streams carry a tenth of the design value.
    void setBand(int k, const BandSetting &setting) {
        setControls(k, setting, 0, blockSize);
        bandPins(module, k).type = setting.type;
    }

    void setControls(int k, const BandSetting &setting, int from, int to) {
        for (int i = from; i < to; ++i) {
            frequency[k][i] = setting.frequencyHz / 10.0f;
            gain[k][i] = setting.gainDb / 10.0f;
            bandwidth[k][i] = setting.bandwidthOctaves / 10.0f;
        }
    }

    void run() { module.processBlock(0, blockSize); }

    Module module;
    std::vector<float> input = std::vector<float>(blockSize);
    std::vector<float> output = std::vector<float>(blockSize);
    std::vector<float> frequency[bandCount] = {block(), block(), block(), block(), block()};
    std::vector<float> gain[bandCount] = {block(), block(), block(), block(), block()};
    std::vector<float> bandwidth[bandCount] = {block(), block(), block(), block(), block()};

private:
    static std::vector<float> block() { return std::vector<float>(blockSize); }
};
