/*
 * Finds LV2 plug-ins through lilv and runs them with storage that the host object owns.
 * Construction offers the URID map and options, instantiates the plug-in, sorts its ports by class
 * and connects the control, atom and CV ports to member buffers. Audio ports get their buffers
 * from connectAudio, which has to come before the first run. After that, setting a control is a
 * plain write into the float its port is connected to, and each run first prepares the atom
 * outputs again.
 */
#include "LilvPlugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <stdexcept>

namespace orvane::host {

namespace {

// Bytes per atom port buffer, header included.
constexpr size_t atomCapacity = 65536;

// Builds and frees a lilv node for each question, so it is used while constructing and not while
// running.
bool portIs(const LilvPlugin *plugin, const LilvPort *port, ::LilvWorld *world, const char *classUri) {
    LilvNode *node = lilv_new_uri(world, classUri);
    const bool is = lilv_port_is_a(plugin, port, node);
    lilv_node_free(node);
    return is;
}

} // namespace

Lv2World::Lv2World() : world(lilv_world_new()) { lilv_world_load_all(world); }

Lv2World::~Lv2World() { lilv_world_free(world); }

void Lv2World::loadBundle(const std::string &folder) {
    // lilv expects a bundle's URI to end in a slash; an empty path is passed on as it is.
    const std::string withSlash = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    LilvNode *uri = lilv_new_file_uri(world, nullptr, withSlash.c_str());
    lilv_world_load_bundle(world, uri);
    lilv_node_free(uri);
}

// The result belongs to the world, so the caller must not free it or use it after the world is
// gone. Only the URI node used for the lookup is freed here.
const LilvPlugin *Lv2World::find(const std::string &uri) const {
    LilvNode *node = lilv_new_uri(world, uri.c_str());
    const LilvPlugin *plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
    lilv_node_free(node);
    return plugin;
}

// Mapped once per URI; plug-ins map while they are instantiated.
struct HostedLv2Plugin::UridMap {
    std::vector<std::string> uris;
    // This and the two features hold addresses inside the object, so it must not be copied or
    // moved; the plug-in keeps it behind a unique_ptr for that reason.
    LV2_URID_Map map{this, &UridMap::mapUri};
    LV2_Feature mapFeature{LV2_URID__map, &map};
    int32_t minBlock = 1, maxBlock = 0, nominalBlock = 0;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature{LV2_OPTIONS__options, nullptr};
    const LV2_Feature *features[3] = {&mapFeature, &optionsFeature, nullptr};

    // An ID is the URI's position plus one, because LV2 reserves 0 for a failed mapping. The
    // integer type is mapped first and gets 1, the float type gets 2, and asking for the integer
    // type again returns 1. Entries are never removed, so an ID holds for the object's life.
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char *uri) {
        auto &self = *static_cast<UridMap *>(handle);
        for (size_t i = 0; i < self.uris.size(); ++i) {
            if (self.uris[i] == uri) return static_cast<LV2_URID>(i + 1);
        }
        self.uris.emplace_back(uri);
        return static_cast<LV2_URID>(self.uris.size());
    }
    LV2_URID operator()(const char *uri) { return mapUri(this, uri); }

    // Has to run before instantiation, when the plug-in reads its options. The entries point at
    // the members set here rather than holding copies, and the zeroed last entry marks the end of
    // the list.
    void offerOptions(uint32_t maxBlockLength, double sampleRate) {
        maxBlock = nominalBlock = static_cast<int32_t>(maxBlockLength);
        rate = static_cast<float>(sampleRate);
        const LV2_URID intType = (*this)(LV2_ATOM__Int), floatType = (*this)(LV2_ATOM__Float);
        options = {
            {LV2_OPTIONS_INSTANCE, 0, (*this)(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &minBlock},
            {LV2_OPTIONS_INSTANCE, 0, (*this)(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock},
            {LV2_OPTIONS_INSTANCE, 0, (*this)(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
             &nominalBlock},
            {LV2_OPTIONS_INSTANCE, 0, (*this)(LV2_PARAMETERS__sampleRate), sizeof(float), floatType, &rate},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
        };
        // Taken only after the assignment above, which allocates the array this points to.
        optionsFeature.data = options.data();
    }
};

HostedLv2Plugin::HostedLv2Plugin(const Lv2World &world, const std::string &uri, double sampleRate,
                                 uint32_t maxBlockLength)
    : urids(std::make_unique<UridMap>()) {
    const LilvPlugin *plugin = world.find(uri);
    if (plugin == nullptr) throw std::runtime_error("no LV2 plug-in " + uri + " installed");
    urids->offerOptions(maxBlockLength, sampleRate);
    chunkType = (*urids)(LV2_ATOM__Chunk);
    instance = lilv_plugin_instantiate(plugin, sampleRate, urids->features);
    if (instance == nullptr) throw std::runtime_error(uri + " refused to instantiate");

    ::LilvWorld *w = world.get();
    const uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Sized once, before any port is connected: the plug-in keeps the address of its element, and
    // a later resize could move them all.
    controlValues.assign(ports, 0.0f);
    std::vector<float> minimum(ports), maximum(ports), defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
    for (uint32_t index = 0; index < ports; ++index) {
        const LilvPort *port = lilv_plugin_get_port_by_index(plugin, index);
        const bool input = portIs(plugin, port, w, LV2_CORE__InputPort);
        if (portIs(plugin, port, w, LV2_CORE__ControlPort)) {
            float value = defaults[index];
            // lilv gives NaN for a range value the plug-in does not state. With no default and a
            // minimum of 20 the control starts at 20; with neither it starts at 0.
            if (std::isnan(value)) value = std::isnan(minimum[index]) ? 0.0f : minimum[index];
            controlValues[index] = value;
            // Output controls are connected too, but get no symbol entry, so setControl and
            // control reject them.
            if (input) controlsBySymbol[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = index;
            lilv_instance_connect_port(instance, index, &controlValues[index]);
        } else if (portIs(plugin, port, w, LV2_CORE__AudioPort)) {
            (input ? audioInputPorts : audioOutputPorts).push_back(index);
        } else if (portIs(plugin, port, w, LV2_ATOM__AtomPort)) {
            // Adding a buffer may move the inner vectors but not their heap storage, so addresses
            // connected for earlier ports stay valid.
            atomBuffers.emplace_back(atomCapacity);
            auto *sequence = reinterpret_cast<LV2_Atom_Sequence *>(atomBuffers.back().data());
            // An empty sequence still counts its body, the unit and pad fields, in its size; the
            // atom header is not included.
            sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
            sequence->atom.type = (*urids)(LV2_ATOM__Sequence);
            sequence->body.unit = 0;
            sequence->body.pad = 0;
            if (!input) atomOutputs.emplace_back(index, atomBuffers.size() - 1);
            lilv_instance_connect_port(instance, index, atomBuffers.back().data());
        } else if (portIs(plugin, port, w, LV2_CORE__CVPort)) {
            // Zero-filled and as long as the largest block, which is one reason run must keep to
            // maxBlockLength.
            cvBuffers.emplace_back(maxBlockLength, 0.0f);
            lilv_instance_connect_port(instance, index, cvBuffers.back().data());
        } else {
            lilv_instance_connect_port(instance, index, nullptr);
        }
    }
    lilv_instance_activate(instance);
}

// LV2 wants an active instance deactivated before it is freed. The members are destroyed after
// this body, so the port buffers and the URID map outlast the instance.
HostedLv2Plugin::~HostedLv2Plugin() {
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

// The plug-in sees the value at its next run. It is stored as given, without limiting it to the
// port's range.
void HostedLv2Plugin::setControl(const std::string &symbol, float value) {
    const auto found = controlsBySymbol.find(symbol);
    if (found == controlsBySymbol.end()) throw std::invalid_argument("no control input " + symbol);
    controlValues[found->second] = value;
}

float HostedLv2Plugin::control(const std::string &symbol) const {
    const auto found = controlsBySymbol.find(symbol);
    if (found == controlsBySymbol.end()) throw std::invalid_argument("no control input " + symbol);
    return controlValues[found->second];
}

// Pairs ports with buffers until the shorter list ends; a port left over keeps its earlier
// connection. The cast is needed because lilv takes a non-const pointer for inputs and outputs
// alike.
void HostedLv2Plugin::connectAudio(std::initializer_list<const float *> inputs,
                                   std::initializer_list<float *> outputs) {
    for (size_t i = 0; i < audioInputPorts.size() && i < inputs.size(); ++i)
        lilv_instance_connect_port(instance, audioInputPorts[i], const_cast<float *>(inputs.begin()[i]));
    for (size_t i = 0; i < audioOutputPorts.size() && i < outputs.size(); ++i)
        lilv_instance_connect_port(instance, audioOutputPorts[i], outputs.begin()[i]);
}

void HostedLv2Plugin::run(uint32_t sampleCount) {
    // An output sequence's size says how much room the plug-in has, each run.
    for (const auto &[port, buffer] : atomOutputs) {
        auto *atom = reinterpret_cast<LV2_Atom *>(atomBuffers[buffer].data());
        // Room for the body only: 65536 bytes less the 8-byte header leaves 65528. The plug-in
        // replaces size and type with those of what it wrote, so both must be set again before the
        // next run.
        atom->size = static_cast<uint32_t>(atomCapacity - sizeof(LV2_Atom));
        atom->type = chunkType;
    }
    lilv_instance_run(instance, sampleCount);
}

// Port connections and control values survive this; LV2 activation resets the plug-in's internal
// history but not its buffer locations.
void HostedLv2Plugin::reactivate() {
    lilv_instance_deactivate(instance);
    lilv_instance_activate(instance);
}

} // namespace orvane::host
