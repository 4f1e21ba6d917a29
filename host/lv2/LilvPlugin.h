// An LV2 plug-in hosted through lilv, as a real host hosts it: every port
// connected (controls by symbol, atom ports with empty sequences), the URID
// map and block-length options offered, activated on creation. For the
// plug-in tests and the peer benchmark; not real-time safe to create.
#pragma once

#include <lilv/lilv.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvane::host {

// lilv's world: the plug-ins installed on LV2_PATH, plus any bundle loaded.
class Lv2World {
public:
    Lv2World();
    ~Lv2World();
    Lv2World(const Lv2World &) = delete;
    Lv2World &operator=(const Lv2World &) = delete;

    // A bundle folder by path (with or without the trailing slash).
    void loadBundle(const std::string &folder);
    // Null when no plug-in has that URI.
    const LilvPlugin *find(const std::string &uri) const;
    ::LilvWorld *get() const { return world; }

private:
    ::LilvWorld *world;
};

class HostedLv2Plugin {
public:
    // Throws std::runtime_error when the plug-in is missing or refuses to
    // instantiate. Blocks passed to run must not exceed maxBlockLength.
    HostedLv2Plugin(const Lv2World &world, const std::string &uri, double sampleRate, uint32_t maxBlockLength);
    ~HostedLv2Plugin();
    HostedLv2Plugin(const HostedLv2Plugin &) = delete;
    HostedLv2Plugin &operator=(const HostedLv2Plugin &) = delete;

    // Throws std::invalid_argument for a symbol that names no control input.
    void setControl(const std::string &symbol, float value);
    float control(const std::string &symbol) const;
    bool hasControl(const std::string &symbol) const { return controlsBySymbol.count(symbol) != 0; }

    size_t audioInputs() const { return audioInputPorts.size(); }
    size_t audioOutputs() const { return audioOutputPorts.size(); }
    // One buffer per audio input and output, in port order; may be the same.
    // Allocates nothing, so that it can be timed with the plug-in.
    void connectAudio(std::initializer_list<const float *> inputs, std::initializer_list<float *> outputs);
    void run(uint32_t sampleCount);

    // Deactivates and activates again, as a host does on a transport reset.
    void reactivate();

private:
    struct UridMap;

    std::unique_ptr<UridMap> urids;
    LilvInstance *instance = nullptr;
    std::vector<float> controlValues; // one per port
    std::map<std::string, uint32_t> controlsBySymbol;
    std::vector<uint32_t> audioInputPorts, audioOutputPorts;
    std::vector<std::vector<uint8_t>> atomBuffers;
    std::vector<std::pair<uint32_t, size_t>> atomOutputs; // port, buffer
    std::vector<std::vector<float>> cvBuffers;
    uint32_t chunkType = 0;
};

} // namespace orvane::host
