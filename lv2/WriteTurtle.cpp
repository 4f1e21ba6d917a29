// Writes the bundle's manifest.ttl and plug-in description at build time,
// from the module's own pin descriptors (names, defaults, the type list) and
// the plug-in's port table, so neither can drift from the module.
//
//   orvane-lv2-turtle BUNDLE_DIR BINARY_FILE_NAME [UI_BINARY_FILE_NAME]
#include "PluginPorts.h"

#include "exports.h"
#include "pin_descriptor.h"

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

constexpr const char *pluginFile = "orvane.ttl";
constexpr const char *uiUri = "urn:orvane:ui";

// A Turtle decimal: always with a point, so it is never read as an integer.
std::string decimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    std::string result = text;
    if (result.find_first_of(".e") == std::string::npos) result += ".0";
    return result;
}

std::string quoted(const std::string &text) {
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') result += '\\';
        result += c;
    }
    return result + "\"";
}

// "Peak=6,LoShelf=7,..." as the module's Type pins list it.
std::vector<std::pair<std::string, int>> parseChoices(const std::string &list) {
    std::vector<std::pair<std::string, int>> choices;
    std::stringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos) throw std::runtime_error("unreadable type list: " + list);
        choices.emplace_back(entry.substr(0, equals), std::stoi(entry.substr(equals + 1)));
    }
    return choices;
}

std::string portName(PortRole role, int32_t band) {
    const std::string prefix = "Band " + std::to_string(band + 1) + " ";
    switch (role) {
    case PortRole::audioInput: return "Input";
    case PortRole::audioOutput: return "Output";
    case PortRole::frequency: return prefix + "frequency";
    case PortRole::gain: return prefix + "gain";
    case PortRole::bandwidth: return prefix + "bandwidth";
    case PortRole::type: return prefix + "type";
    }
    return "";
}

// The module's descriptors, one per port; a module that describes another
// layout than the port table's stops the build.
std::vector<PinDescriptor> describeModule() {
    ModuleRecord *record = makeModule(0, 1, nullptr, 0);
    if (record == nullptr) throw std::runtime_error("makeModule answered null");
    std::vector<PinDescriptor> descriptors(portCount);
    for (int32_t pin = 0; pin < portCount; ++pin) {
        if (record->dispatchEntry(record, MODULE_DESCRIBE_PIN, pin, 0, &descriptors[pin], 0.0f) == 0)
            throw std::runtime_error("the module describes no pin " + std::to_string(pin));
        const PortRole role = portRole(pin);
        const int32_t expectedKind = role == PortRole::type ? PIN_KIND_CHOICE : PIN_KIND_STREAM;
        const int32_t expectedDirection = role == PortRole::audioOutput ? PIN_DIRECTION_OUT : PIN_DIRECTION_IN;
        if (descriptors[pin].dataKind != expectedKind || descriptors[pin].direction != expectedDirection)
            throw std::runtime_error("pin " + std::to_string(pin) + " is not what the port table says");
    }
    record->dispatchEntry(record, MODULE_DESTROY, 0, 0, nullptr, 0.0f);
    return descriptors;
}

void writePort(std::ostream &out, int32_t port, const PinDescriptor &pin) {
    const PortRole role = portRole(port);
    const bool audio = role == PortRole::audioInput || role == PortRole::audioOutput;
    out << "        a lv2:" << (role == PortRole::audioOutput ? "OutputPort" : "InputPort") << " , lv2:"
        << (audio ? "AudioPort" : "ControlPort") << " ;\n"
        << "        lv2:index " << port << " ;\n"
        << "        lv2:symbol " << quoted(portSymbol(port)) << " ;\n"
        << "        lv2:name " << quoted(portName(role, portBand(port)));
    if (audio) return;

    const ControlRange range = controlRange(role);
    const double defaultValue = std::stod(pin.defaultText != nullptr ? pin.defaultText : "0");
    if (role == PortRole::type) {
        out << " ;\n        lv2:default " << static_cast<int>(defaultValue) << " ;\n"
            << "        lv2:minimum " << static_cast<int>(range.minimum) << " ;\n"
            << "        lv2:maximum " << static_cast<int>(range.maximum) << " ;\n"
            << "        lv2:portProperty lv2:integer , lv2:enumeration ;\n"
            << "        lv2:scalePoint";
        const auto choices = parseChoices(pin.choiceList != nullptr ? pin.choiceList : "");
        for (size_t i = 0; i < choices.size(); ++i) {
            out << (i == 0 ? " " : " ,\n            ") << "[ rdfs:label " << quoted(choices[i].first)
                << " ; rdf:value " << choices[i].second << " ]";
        }
        return;
    }
    out << " ;\n        lv2:default " << decimal(defaultValue) << " ;\n"
        << "        lv2:minimum " << decimal(range.minimum) << " ;\n"
        << "        lv2:maximum " << decimal(range.maximum) << " ;\n"
        << "        units:unit units:" << range.unit;
    if (range.logarithmic) out << " ;\n        lv2:portProperty pprops:logarithmic";
}

void writePlugin(std::ostream &out, const std::vector<PinDescriptor> &pins) {
    out << "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
           "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
           "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n\n"
        << "<" << pluginUri << ">\n"
        << "    a lv2:Plugin , lv2:ParaEQPlugin ;\n"
           "    doap:name \"Orvane\" ;\n"
           "    rdfs:comment \"Mono five-band parametric equaliser: five biquad bands in series, in double "
           "precision.\" ;\n"
           "    lv2:optionalFeature lv2:hardRTCapable ;\n"
           "    lv2:port [\n";
    for (int32_t port = 0; port < portCount; ++port) {
        writePort(out, port, pins[port]);
        out << (port + 1 < portCount ? "\n    ] , [\n" : "\n    ] .\n");
    }
}

void writeManifest(std::ostream &out, const std::string &binary) {
    out << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
        << "<" << pluginUri << ">\n"
        << "    a lv2:Plugin ;\n"
        << "    lv2:binary <" << binary << "> ;\n"
        << "    rdfs:seeAlso <" << pluginFile << "> .\n";
}

// The window's library; its description is a file of its own in the bundle.
void writeUiManifest(std::ostream &out, const std::string &uiBinary) {
    out << "\n@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n\n"
        << "<" << uiUri << ">\n"
        << "    a ui:X11UI ;\n"
        << "    ui:binary <" << uiBinary << "> ;\n"
        << "    rdfs:seeAlso <orvane_ui.ttl> .\n\n"
        << "<" << pluginUri << "> ui:ui <" << uiUri << "> .\n";
}

// Writes one file of the bundle; throws when it cannot be written whole.
template <class Write> void writeFile(const std::string &path, Write write) {
    std::ofstream file(path);
    write(file);
    if (!file) throw std::runtime_error("cannot write " + path);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: orvane-lv2-turtle BUNDLE_DIR BINARY_FILE_NAME [UI_BINARY_FILE_NAME]\n";
        return 2;
    }
    try {
        const std::string bundle = argv[1];
        const std::string binary = argv[2];
        const std::vector<PinDescriptor> pins = describeModule();
        const std::string uiBinary = argc == 4 ? argv[3] : "";
        writeFile(bundle + "/manifest.ttl", [&binary, &uiBinary](std::ostream &out) {
            writeManifest(out, binary);
            if (!uiBinary.empty()) writeUiManifest(out, uiBinary);
        });
        writeFile(bundle + "/" + pluginFile, [&pins](std::ostream &out) { writePlugin(out, pins); });
        return 0;
    } catch (const std::exception &error) {
        std::cerr << "orvane-lv2-turtle: " << error.what() << "\n";
        return 1;
    }
}
