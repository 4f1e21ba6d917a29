// Writes the bundle's Turtle at build time: manifest.ttl, the plug-ins'
// description and the factory presets, from the port table, the module's own
// type list and the project's version, so none of them can drift.
//
//   orvane-lv2-turtle BUNDLE_DIR BINARY_FILE_NAME [UI_BINARY_FILE_NAME]
#include "FactoryPresets.h"
#include "PluginPorts.h"

#include "OrvaneVersion.h"
#include "exports.h"
#include "pin_descriptor.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orvane;
using namespace orvane::lv2;

// Each name serves twice, for the file main creates and for the rdfs:seeAlso that leads to it from
// the manifest, so both follow a change here.
constexpr const char *pluginFile = "orvane.ttl";
constexpr const char *uiUri = "urn:orvane:ui";
constexpr const char *presetFile = "presets.ttl";
constexpr const char *projectUri = "urn:orvane:project";

// Turtle prefixes hold only within the file that declares them, so each file written here starts
// with this block. The ui prefix is not in it; writeUiManifest declares that one itself.
constexpr const char *prefixes = "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
                                 "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n"
                                 "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                 "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
                                 "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
                                 "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                 "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                 "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                 "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n";

// What sets one plug-in's description apart from the other's. The port layout is not stored but
// follows from channels.
struct PluginFacts {
    Channels channels;
    const char *uri;
    const char *name;
    const char *comment;
};

// The URIs are the constants the library's descriptors use. A host matches the two by URI, so they
// must stay equal.
const PluginFacts plugins[] = {
    {Channels::mono, monoUri, "Orvane Equaliser",
     "Five-band parametric equaliser, mono: five biquad bands in series, in double precision, each band "
     "switchable off, with glides on every control and a click-free bypass."},
    {Channels::stereo, stereoUri, "Orvane Equaliser Stereo",
     "Five-band parametric equaliser, stereo: one set of controls for both channels, five biquad bands in "
     "series in double precision, with glides on every control and a click-free bypass."},
};

// A Turtle decimal: always with a point, so it is never read as an integer.
std::string decimal(double value) {
    // Nine significant digits are enough to recover any float exactly, though they can show its
    // rounding: 1.9f prints as 1.89999998. The point comes from the "C" locale a program starts
    // in; calling setlocale could turn it into a comma.
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string result = text;
    // 200 prints as "200" and becomes "200.0". Text with an exponent, such as "1e+09", stays as it
    // is, since Turtle already reads that as a double.
    if (result.find_first_of(".e") == std::string::npos) result += ".0";
    return result;
}

// Escapes the quote and the backslash only. A short Turtle string cannot span lines, so the text
// must contain no line break.
std::string quoted(const std::string &text) {
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') result += '\\';
        result += c;
    }
    return result + "\"";
}

// Nothing is escaped, so the argument must already be a valid URI.
std::string uriRef(const std::string &uri) { return "<" + uri + ">"; }

// The module's type list ("Peak=6,LoShelf=7,...") in the module's order of
// values; a list that is not the values 0 to 8 stops the build.
std::vector<std::string> moduleTypeNames() {
    // This module exists for one question, the description of the first band's type pin; it never
    // processes audio.
    ModuleRecord *record = makeModule(0, 1, nullptr, 0);
    if (record == nullptr) throw std::runtime_error("makeModule answered null");
    // Zeroed, so that choiceList reads as null if the module leaves it unset.
    PinDescriptor type{};
    const intptr_t described = record->dispatchEntry(record, MODULE_DESCRIBE_PIN, host::typePin(0), 0, &type, 0.0f);
    // The list is copied into a string before the module is destroyed, so the parsing below does
    // not depend on memory the module may own.
    const std::string list = described != 0 && type.choiceList != nullptr ? type.choiceList : "";
    const bool isChoice = described != 0 && type.dataKind == PIN_KIND_CHOICE;
    record->dispatchEntry(record, MODULE_DESTROY, 0, 0, nullptr, 0.0f);
    // Checked only after MODULE_DESTROY, so the module is released on this failure too.
    if (!isChoice) throw std::runtime_error("the module's Type1 pin is not a choice");

    // One slot for each module type value, 0 to HiShelf. An empty name marks a slot not yet taken.
    std::vector<std::string> names(host::HiShelf + 1);
    std::stringstream entries(list);
    std::string entry;
    size_t count = 0;
    // For "Peak=6" the sign is at position 4, the value is 6 and names[6] becomes "Peak". An entry
    // without a sign gets -1 and is refused below; text that is no number makes std::stoi throw,
    // which main catches.
    while (std::getline(entries, entry, ',')) {
        const auto equals = entry.find('=');
        const int value = equals == std::string::npos ? -1 : std::stoi(entry.substr(equals + 1));
        // The range tests must come first, since they guard the index in the last one. That last
        // test refuses a value whose slot already has a name.
        if (value < 0 || value > host::HiShelf || !names[value].empty())
            throw std::runtime_error("unexpected type list: " + list);
        names[value] = entry.substr(0, equals);
        ++count;
    }
    // Catches a list that is too short, including the empty one left when the module gave no
    // description: its count is 0.
    if (count != names.size()) throw std::runtime_error("unexpected type list: " + list);
    return names;
}

// Groups are fragments of the plug-in's own URI, so the mono and stereo groups stay apart:
// urn:orvane:equaliser#band1 is not urn:orvane:equaliser-stereo#band1.
std::string groupUri(const PluginFacts &plugin, const std::string &group) { return std::string(plugin.uri) + "#" + group; }
// Bands count from 0 in the code and from 1 in everything a host sees.
std::string bandGroup(int32_t band) { return "band" + std::to_string(band + 1); }

// Writes the inside of one port's brackets; writePlugin opens and closes them. The last property
// therefore ends without a semicolon on either path.
void writeControl(std::ostream &out, const PluginFacts &plugin, int32_t band, BandControl control,
                  const std::vector<std::string> &typeNames) {
    // Band index 2 with gain gives port 1 + 5 * 2 + 2 = 13 and symbol "gain3". The run function
    // finds its ports through the same bandPort, so index and meaning agree.
    const int32_t index = bandPort(band, control);
    const ControlRange range = controlRange(control);
    const std::string number = std::to_string(band + 1);
    out << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted(controlSymbol(control) + number) << " ;\n"
        << "        lv2:name " << quoted("Band " + number + " " + controlName(control)) << " ;\n"
        << "        pg:group " << uriRef(groupUri(plugin, bandGroup(band))) << " ;\n";
    // The type port is a choice among whole numbers, so its values are written as integers, not
    // through decimal. Off is written by hand because the module's own list does not contain it.
    if (control == BandControl::type) {
        out << "        lv2:default " << static_cast<int>(defaultValue(band, control)) << " ;\n"
            << "        lv2:minimum " << static_cast<int>(range.minimum) << " ;\n"
            << "        lv2:maximum " << static_cast<int>(range.maximum) << " ;\n"
            << "        lv2:portProperty lv2:integer , lv2:enumeration ;\n"
            << "        lv2:scalePoint [ rdfs:label \"Off\" ; rdf:value " << offType << " ]";
        // The position in typeNames is the module's value and the port's value is one higher: the
        // name at position 6 is published with rdf:value 7.
        for (size_t value = 0; value < typeNames.size(); ++value) {
            out << " ,\n            [ rdfs:label " << quoted(typeNames[value]) << " ; rdf:value "
                << typePortValue(static_cast<host::BandType>(value)) << " ]";
        }
        return;
    }
    // The maximum is left unterminated because the unit and the logarithmic property are both
    // optional; each brings its own leading semicolon. Slope has neither, so its block ends here.
    out << "        lv2:default " << decimal(defaultValue(band, control)) << " ;\n"
        << "        lv2:minimum " << decimal(range.minimum) << " ;\n"
        << "        lv2:maximum " << decimal(range.maximum);
    if (range.unit != nullptr) out << " ;\n        units:unit units:" << range.unit;
    if (range.logarithmic) out << " ;\n        lv2:portProperty pprops:logarithmic";
}

// The index must come from audioInputPort or audioOutputPort to match the port the library reads
// or writes. Channel 0 is the left one in stereo, giving "input_left"; mono has no suffix, giving
// plain "input".
void writeAudio(std::ostream &out, const PluginFacts &plugin, int32_t index, bool input, int32_t channel) {
    const bool mono = plugin.channels == Channels::mono;
    const char *const side = mono ? "" : channel == 0 ? "_left" : "_right";
    const char *const sideName = mono ? "" : channel == 0 ? " left" : " right";
    const char *const designation = mono ? "pg:center" : channel == 0 ? "pg:left" : "pg:right";
    out << "        a lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
        << "        lv2:index " << index << " ;\n"
        << "        lv2:symbol " << quoted(std::string(input ? "input" : "output") + side) << " ;\n"
        << "        lv2:name " << quoted(std::string(input ? "Input" : "Output") + sideName) << " ;\n"
        << "        pg:group " << uriRef(groupUri(plugin, input ? "in" : "out")) << " ;\n"
        << "        lv2:designation " << designation;
}

// The maintainer belongs to the project (doap's domain); hosts find it through
// each plug-in's lv2:project.
void writeIdentity(std::ostream &out) {
    // Ends in a semicolon, leaving the subject open: the caller has to add at least one more
    // property and the closing full stop.
    out << "    doap:license <http://opensource.org/licenses/MIT> ;\n"
           "    doap:maintainer [\n"
           "        a foaf:Person ;\n"
           "        foaf:name \"The Orvane developers\"\n"
           "    ] ;\n";
}

// Writes three things in turn: the audio groups, the band groups, then the plug-in with all its
// ports. The ports refer to the groups by the URIs groupUri builds, so both places must use the
// same group names.
void writePlugin(std::ostream &out, const PluginFacts &plugin, const std::vector<std::string> &typeNames) {
    const char *const groupClass = plugin.channels == Channels::mono ? "pg:MonoGroup" : "pg:StereoGroup";
    for (const char *group : {"in", "out"}) {
        // Tells the two literals of this loop apart by their first letter.
        const bool input = group[0] == 'i';
        out << uriRef(groupUri(plugin, group)) << "\n    a " << groupClass << " , "
            << (input ? "pg:InputGroup" : "pg:OutputGroup") << " ;\n    lv2:symbol " << quoted(group)
            << " ;\n    rdfs:label " << quoted(input ? "Input" : "Output") << " .\n\n";
    }
    // One group per band, which its five control ports join through pg:group.
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        out << uriRef(groupUri(plugin, bandGroup(band))) << "\n    a pg:Group ;\n    lv2:symbol "
            << quoted(bandGroup(band)) << " ;\n    rdfs:label " << quoted("Band " + std::to_string(band + 1))
            << " .\n\n";
    }

    out << uriRef(plugin.uri) << "\n"
        << "    a lv2:Plugin , lv2:ParaEQPlugin ;\n"
        << "    lv2:project " << uriRef(projectUri) << " ;\n"
        << "    doap:name " << quoted(plugin.name) << " ;\n"
        << "    doap:license <http://opensource.org/licenses/MIT> ;\n";
    // The version macros are the ones writeManifest uses, so the manifest and this description
    // state the same version. The port list opens here with the bypass switch and its bracket
    // stays open; every later port first closes the one before it.
    out << "    rdfs:comment " << quoted(plugin.comment) << " ;\n"
        << "    lv2:minorVersion " << ORVANE_VERSION_MINOR << " ;\n"
        << "    lv2:microVersion " << ORVANE_VERSION_PATCH << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    pg:mainInput " << uriRef(groupUri(plugin, "in")) << " ;\n"
        << "    pg:mainOutput " << uriRef(groupUri(plugin, "out")) << " ;\n"
        << "    lv2:port [\n"
        << "        a lv2:InputPort , lv2:ControlPort ;\n"
        << "        lv2:index " << enabledPort << " ;\n"
        << "        lv2:symbol \"enabled\" ;\n"
        << "        lv2:name \"Enabled\" ;\n"
        << "        lv2:default 1 ;\n"
        << "        lv2:minimum 0 ;\n"
        << "        lv2:maximum 1 ;\n"
        << "        lv2:designation lv2:enabled ;\n"
        << "        lv2:portProperty lv2:toggled\n";
    // Bands outside and controls inside gives ascending indices: port 0 is the switch and ports 1
    // to 25 are the controls. Audio starts at 26, so mono has 26 in and 27 out, stereo 26 and 27
    // in, 28 and 29 out.
    for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
        // The controls are listed by hand, so a new BandControl enumerator needs an entry here as
        // well, or its ports go undescribed.
        for (BandControl control : {BandControl::type, BandControl::frequency, BandControl::gain,
                                    BandControl::bandwidth, BandControl::slope}) {
            out << "    ] , [\n";
            writeControl(out, plugin, band, control, typeNames);
            out << "\n";
        }
    }
    const int32_t channels = channelCount(plugin.channels);
    for (int32_t channel = 0; channel < channels; ++channel) {
        out << "    ] , [\n";
        writeAudio(out, plugin, audioInputPort(channel), true, channel);
        out << "\n";
    }
    // A second loop rather than one shared with the inputs, because audioOutputPort numbers the
    // outputs after all the inputs.
    for (int32_t channel = 0; channel < channels; ++channel) {
        out << "    ] , [\n";
        writeAudio(out, plugin, audioOutputPort(plugin.channels, channel), false, channel);
        out << "\n";
    }
    // Closes the last port's bracket and ends the plug-in's statement.
    out << "    ] .\n\n";
}

// The project's statement is spread over three writes: the opening here, writeIdentity's
// properties, and the short description that ends it. Their order matters, since only the last
// carries the full stop.
void writePlugins(std::ostream &out, const std::vector<std::string> &typeNames) {
    out << prefixes << uriRef(projectUri) << "\n    a doap:Project ;\n    doap:name \"Orvane\" ;\n";
    writeIdentity(out);
    out << "    doap:shortdesc \"A five-band parametric equaliser\" .\n\n";
    for (const PluginFacts &plugin : plugins) writePlugin(out, plugin, typeNames);
}

// Gives an object list, "<urn:orvane:equaliser> , <urn:orvane:equaliser-stereo>". One preset can
// serve both plug-ins because their control symbols are the same.
std::string appliesTo() {
    std::string list;
    for (const PluginFacts &plugin : plugins) list += (list.empty() ? "" : " , ") + uriRef(plugin.uri);
    return list;
}

// Presets address ports by symbol, not index, so the symbols built here must equal those
// writeControl publishes. The enabled port is not listed, so a preset carries no value for the
// bypass.
void writePresets(std::ostream &out) {
    out << prefixes;
    for (const FactoryPreset &preset : factoryPresets()) {
        out << uriRef(presetUri(preset)) << "\n    a pset:Preset ;\n    lv2:appliesTo " << appliesTo()
            << " ;\n    rdfs:label " << quoted(preset.label) << " ;\n    lv2:port";
        for (int32_t band = 0; band < host::equaliserBandCount; ++band) {
            const BandPorts &b = preset.bands[band];
            // Pairs each field with its control by name, so the symbol stays right whatever order
            // the fields of BandPorts have.
            const std::pair<BandControl, float> values[] = {{BandControl::type, b.type},
                                                            {BandControl::frequency, b.frequencyHz},
                                                            {BandControl::gain, b.gainDb},
                                                            {BandControl::bandwidth, b.bandwidthOctaves},
                                                            {BandControl::slope, b.slope}};
            for (const auto &[control, value] : values) {
                // The first port follows "lv2:port" after a space; every other one needs a comma
                // before it. The type goes through decimal too, so a value of 7 is written as 7.0.
                out << (band == 0 && control == BandControl::type ? " " : " ,\n        ") << "[ lv2:symbol "
                    << quoted(controlSymbol(control) + std::to_string(band + 1)) << " ; pset:value "
                    << decimal(value) << " ]";
            }
        }
        out << " .\n\n";
    }
}

// Kept to what lilv reads before it loads a plug-in's data: the binary, the
// versions (with two copies installed it picks the newest) and where the rest is.
void writeManifest(std::ostream &out, const std::string &binary) {
    // The binary's name goes between angle brackets as given, a reference relative to the
    // manifest, so it must be valid there without escaping.
    out << prefixes;
    for (const PluginFacts &plugin : plugins) {
        out << uriRef(plugin.uri) << "\n"
            << "    a lv2:Plugin ;\n"
            << "    lv2:binary <" << binary << "> ;\n"
            << "    lv2:minorVersion " << ORVANE_VERSION_MINOR << " ;\n"
            << "    lv2:microVersion " << ORVANE_VERSION_PATCH << " ;\n"
            << "    rdfs:seeAlso <" << pluginFile << "> .\n\n";
    }
    // Just enough to list a preset against its plug-ins. Its label and port values are in the file
    // seeAlso points to, under the same URI.
    for (const FactoryPreset &preset : factoryPresets()) {
        out << uriRef(presetUri(preset)) << "\n    a pset:Preset ;\n    lv2:appliesTo " << appliesTo()
            << " ;\n    rdfs:seeAlso <" << presetFile << "> .\n\n";
    }
}

// The window's library; its description is a file of its own in the bundle.
void writeUiManifest(std::ostream &out, const std::string &uiBinary) {
    // Runs after writeManifest on the same stream and relies on the prefixes written there. Turtle
    // allows a further prefix between statements as long as it precedes its first use.
    out << "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n"
        << uriRef(uiUri) << "\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << uiBinary << "> ;\n"
        << "    rdfs:seeAlso <orvane_ui.ttl> .\n\n";
    // Adds a property to plug-ins the manifest has already described; Turtle joins statements
    // about the same subject. Both point to one UI.
    for (const PluginFacts &plugin : plugins) out << uriRef(plugin.uri) << " ui:ui " << uriRef(uiUri) << " .\n";
}

// Writes one file of the bundle; throws when it cannot be written whole.
template <class Write> void writeFile(const std::string &path, Write write) {
    // Replaces an existing file but creates no directory. If opening fails, the writes do nothing
    // and the failed state remains for the check after them, so a missing bundle directory is
    // reported as well.
    std::ofstream file(path);
    write(file);
    if (!file) throw std::runtime_error("cannot write " + path);
}

} // namespace

// Returns 2 for a wrong number of arguments and 1 for any failure reported by exception, so a
// build step can stop on either.
int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: orvane-lv2-turtle BUNDLE_DIR BINARY_FILE_NAME [UI_BINARY_FILE_NAME]\n";
        return 2;
    }
    try {
        const std::string bundle = argv[1];
        const std::string binary = argv[2];
        // Read before any file is opened, so an unexpected type list leaves the bundle's files as
        // they were.
        const std::vector<std::string> typeNames = moduleTypeNames();
        const std::string uiBinary = argc == 4 ? argv[3] : "";
        // Capturing by reference is enough, since writeFile calls the lambda before it returns.
        // The UI part must come second because it leans on the prefixes of the first.
        writeFile(bundle + "/manifest.ttl", [&binary, &uiBinary](std::ostream &out) {
            writeManifest(out, binary);
            if (!uiBinary.empty()) writeUiManifest(out, uiBinary);
        });
        // The files are written one after another, so a failure here leaves the new manifest in
        // place without its companions; run the tool again after any error.
        writeFile(bundle + "/" + pluginFile, [&typeNames](std::ostream &out) { writePlugins(out, typeNames); });
        writeFile(bundle + "/" + presetFile, [](std::ostream &out) { writePresets(out); });
        return 0;
    } catch (const std::exception &error) {
        std::cerr << "orvane-lv2-turtle: " << error.what() << "\n";
        return 1;
    }
}
