// The LV2 face of the equaliser: one descriptor whose functions pass the
// host's ports to an EmbeddedEqualiser. Port numbers are the module's pins.
#include "EmbeddedEqualiser.h"
#include "PluginPorts.h"

#include <lv2/core/lv2.h>

#include <cstring>
#include <new>

namespace orvane::lv2 {

namespace {

struct Instance {
    EmbeddedEqualiser *equaliser = nullptr;
    float *ports[portCount] = {}; // as the host connected them
    bool ranSinceInitialise = false;
};

// Instantiation class: may allocate. Needs no host feature.
LV2_Handle instantiate(const LV2_Descriptor *, double sampleRate, const char *, const LV2_Feature *const *) {
    Instance *instance = new (std::nothrow) Instance;
    if (instance == nullptr) return nullptr;
    instance->equaliser = EmbeddedEqualiser::create(sampleRate);
    if (instance->equaliser == nullptr) {
        delete instance;
        return nullptr;
    }
    return instance;
}

// Any time, also from the audio thread: stores the address only.
void connectPort(LV2_Handle handle, uint32_t port, void *data) {
    if (port >= static_cast<uint32_t>(portCount)) return;
    static_cast<Instance *>(handle)->ports[port] = static_cast<float *>(data);
}

// Instantiation class. A host activates again after deactivating, and then
// the filter must start afresh; the first activation finds it fresh already.
void activate(LV2_Handle handle) {
    Instance *instance = static_cast<Instance *>(handle);
    if (instance->ranSinceInitialise) instance->equaliser->restart();
    instance->ranSinceInitialise = false;
}

void readPort(const Instance &instance, int32_t port, float &value) {
    if (instance.ports[port] != nullptr) value = *instance.ports[port];
}

// Audio class: never allocates, locks or calls the system. Any sample count,
// 0 included; the ports' values hold for the whole call.
void run(LV2_Handle handle, uint32_t sampleCount) {
    Instance *instance = static_cast<Instance *>(handle);
    const float *input = instance->ports[host::inputPin];
    float *output = instance->ports[host::outputPin];
    if (sampleCount == 0 || input == nullptr || output == nullptr) return;
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        // An unconnected control (hosts must connect all) keeps its last value.
        BandControls controls = instance->equaliser->band(band);
        readPort(*instance, host::frequencyPin(band), controls.frequencyHz);
        readPort(*instance, host::gainPin(band), controls.gainDb);
        readPort(*instance, host::bandwidthPin(band), controls.bandwidthOctaves);
        readPort(*instance, host::typePin(band), controls.type);
        instance->equaliser->setBand(band, controls);
    }
    instance->equaliser->process(input, output, sampleCount);
    instance->ranSinceInitialise = true;
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) {
    Instance *instance = static_cast<Instance *>(handle);
    delete instance->equaliser;
    delete instance;
}

const void *extensionData(const char *) { return nullptr; }

const LV2_Descriptor descriptor = {pluginUri, instantiate, connectPort, activate, run, deactivate, cleanup,
                                   extensionData};

} // namespace

} // namespace orvane::lv2

// The library's one export: the plug-in for index 0, null for any other.
LV2_SYMBOL_EXPORT const LV2_Descriptor *lv2_descriptor(uint32_t index) {
    return index == 0 ? &orvane::lv2::descriptor : nullptr;
}
