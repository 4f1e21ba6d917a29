// The LV2 face of the equaliser: a mono and a stereo plug-in whose functions
// pass the host's ports to one module per channel. The channels' modules read
// the same control streams, so they can never disagree.
#include "BypassFade.h"
#include "ControlStreams.h"
#include "EmbeddedEqualiser.h"
#include "PluginPorts.h"

#include <lv2/core/lv2.h>

#include <cmath>
#include <cstring>
#include <new>

namespace orvane::lv2 {

namespace {

constexpr int32_t maxChannels = channelCount(Channels::stereo);
constexpr int32_t chunkSamples = ControlStreams::chunkSamples;

struct Instance {
    Instance(Channels layout, double sampleRate) noexcept : channels(layout), streams(sampleRate), fade(sampleRate) {}
    ~Instance() {
        for (EmbeddedEqualiser *equaliser : equalisers) delete equaliser;
    }

    const Channels channels;
    ControlStreams streams;
    BypassFade fade;
    EmbeddedEqualiser *equalisers[maxChannels] = {};
    float *ports[portCount(Channels::stereo)] = {}; // as the host connected them
    bool ranSinceInitialise = false;
    bool controlsRead = false; // since activation
    float controls[controlPortCount];
    float weights[chunkSamples];
    float dry[chunkSamples];
};

// Instantiation class: may allocate. Needs no host feature.
LV2_Handle instantiate(Channels channels, double sampleRate) {
    Instance *instance = new (std::nothrow) Instance(channels, sampleRate);
    if (instance == nullptr) return nullptr;
    for (int32_t channel = 0; channel < channelCount(channels); ++channel) {
        instance->equalisers[channel] = EmbeddedEqualiser::create(sampleRate, instance->streams);
        if (instance->equalisers[channel] == nullptr) {
            delete instance;
            return nullptr;
        }
    }
    return instance;
}

LV2_Handle instantiateMono(const LV2_Descriptor *, double sampleRate, const char *, const LV2_Feature *const *) {
    return instantiate(Channels::mono, sampleRate);
}

LV2_Handle instantiateStereo(const LV2_Descriptor *, double sampleRate, const char *, const LV2_Feature *const *) {
    return instantiate(Channels::stereo, sampleRate);
}

// Any time, also from the audio thread: stores the address only.
void connectPort(LV2_Handle handle, uint32_t port, void *data) {
    Instance *instance = static_cast<Instance *>(handle);
    if (port >= static_cast<uint32_t>(portCount(instance->channels))) return;
    instance->ports[port] = static_cast<float *>(data);
}

// Instantiation class. A host activates again after deactivating, and then
// the filter must start afresh; the first activation finds it fresh already.
void activate(LV2_Handle handle) {
    Instance *instance = static_cast<Instance *>(handle);
    if (instance->ranSinceInitialise) {
        for (EmbeddedEqualiser *equaliser : instance->equalisers) {
            if (equaliser != nullptr) equaliser->restart();
        }
    }
    instance->ranSinceInitialise = false;
    instance->controlsRead = false;
    instance->streams.restart();
    instance->fade.restart();
}

// An unconnected control (hosts must connect all) reads as NaN, which keeps
// the control's last value.
float portValue(const Instance &instance, int32_t port) {
    return instance.ports[port] != nullptr ? *instance.ports[port] : NAN;
}

// Most runs find every control as it was: then there is nothing to set.
void readControls(Instance &instance) {
    float values[controlPortCount];
    for (int32_t port = 0; port < controlPortCount; ++port) values[port] = portValue(instance, port);
    if (instance.controlsRead && std::memcmp(values, instance.controls, sizeof values) == 0) return;
    std::memcpy(instance.controls, values, sizeof values);
    instance.controlsRead = true;

    instance.fade.set(values[enabledPort]);
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        BandPorts ports;
        ports.type = values[bandPort(band, BandControl::type)];
        ports.frequencyHz = values[bandPort(band, BandControl::frequency)];
        ports.gainDb = values[bandPort(band, BandControl::gain)];
        ports.bandwidthOctaves = values[bandPort(band, BandControl::bandwidth)];
        ports.slope = values[bandPort(band, BandControl::slope)];
        instance.streams.setPorts(band, ports);
    }
    instance.streams.finishSetting();
}

// One chunk of one channel. While bypassed the module does not run.
void processChannel(Instance &instance, int32_t channel, const float *input, float *output, int32_t count,
                    BypassFade::Mode mode) {
    switch (mode) {
    case BypassFade::Mode::dry:
        if (input != output) std::memmove(output, input, static_cast<size_t>(count) * sizeof(float));
        return;
    case BypassFade::Mode::filtered: instance.equalisers[channel]->process(input, output, count); return;
    case BypassFade::Mode::mixed:
        // The input is kept first: the host may have given one buffer for both.
        std::memcpy(instance.dry, input, static_cast<size_t>(count) * sizeof(float));
        instance.equalisers[channel]->process(input, output, count);
        for (int32_t i = 0; i < count; ++i)
            output[i] = instance.dry[i] + instance.weights[i] * (output[i] - instance.dry[i]);
        return;
    }
}

// Audio class: never allocates, locks or calls the system. Any sample count,
// 0 included; the ports' values hold for the whole call.
void run(LV2_Handle handle, uint32_t sampleCount) {
    Instance *instance = static_cast<Instance *>(handle);
    const int32_t channels = channelCount(instance->channels);
    for (int32_t channel = 0; channel < channels; ++channel) {
        if (instance->ports[audioInputPort(channel)] == nullptr ||
            instance->ports[audioOutputPort(instance->channels, channel)] == nullptr)
            return;
    }
    if (sampleCount == 0) return;
    readControls(*instance);
    for (uint32_t done = 0; done < sampleCount;) {
        const int32_t count = static_cast<int32_t>(std::min<uint32_t>(sampleCount - done, chunkSamples));
        instance->streams.advance(count);
        const BypassFade::Mode mode = instance->fade.advance(count, instance->weights);
        for (int32_t channel = 0; channel < channels; ++channel) {
            processChannel(*instance, channel, instance->ports[audioInputPort(channel)] + done,
                           instance->ports[audioOutputPort(instance->channels, channel)] + done, count, mode);
        }
        done += static_cast<uint32_t>(count);
    }
    instance->ranSinceInitialise = true;
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) { delete static_cast<Instance *>(handle); }

const void *extensionData(const char *) { return nullptr; }

const LV2_Descriptor descriptors[] = {
    {monoUri, instantiateMono, connectPort, activate, run, deactivate, cleanup, extensionData},
    {stereoUri, instantiateStereo, connectPort, activate, run, deactivate, cleanup, extensionData},
};

} // namespace

} // namespace orvane::lv2

// The library's one export: the mono plug-in for index 0, the stereo one for 1.
LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) {
    return index < 2 ? &orvane::lv2::descriptors[index] : nullptr;
}
