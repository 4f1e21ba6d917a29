// The bundle checked by LV2 tools that nobody here wrote: the Turtle against
// the LV2 schemas, the ports as lv2info reads them, and a render by lv2apply.
// Each test is skipped, saying so, where its tool is not installed.
#include "PluginRendering.h"

#include <gtest/gtest.h>

#include "OrvaneVersion.h"

#include <lv2/core/lv2.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/units/units.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace orvane::lv2test {
namespace {

// The built bundle first, then the LV2 vocabularies from lv2-dev, which name the
// plug-in's class.
const std::string lv2Path = std::string("LV2_PATH=") + ORVANE_LV2_PATH + ":/usr/lib/lv2";

// The exit status alone does not decide: the summary must also report zero errors, and the word
// "warning" anywhere in the output fails the test. The tool's whole output is shown on failure.
TEST(Lv2Validate, TheBundlePassesTheSchemas) {
    const std::string tool = findOnPath("lv2_validate");
    if (tool.empty()) GTEST_SKIP() << "lv2_validate is not installed (Debian packages lv2-dev and sordi)";
    const ProcessResult result = runProgram(
        tool, {std::string(ORVANE_LV2_BUNDLE) + "/manifest.ttl", std::string(ORVANE_LV2_BUNDLE) + "/orvane.ttl",
               std::string(ORVANE_LV2_BUNDLE) + "/presets.ttl"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("Found 0 errors"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("warning"), std::string::npos) << result.output;
}

// One port as lv2info prints it.
struct ListedPort {
    // Numbers stay as the text lv2info prints and are compared as strings, so 0.1 has to read
    // "0.100000". The properties and types members can collect several values, each followed by a
    // space, and are searched for substrings.
    std::string symbol, name, minimum, maximum, defaultValue, properties;
    std::map<std::string, std::string> scalePoints; // label -> value
    std::string types;
};

// Reads the listing line by line with two pieces of state: the port being filled and the last
// label seen. A line without a label of its own belongs to that last label, which is how second
// types, further properties and scale points reach the right member. Everything before the first
// port is dropped.
std::map<int, ListedPort> parseLv2info(const std::string &output) {
    std::map<int, ListedPort> ports;
    std::istringstream lines(output);
    std::string line, field;
    ListedPort *port = nullptr;
    while (std::getline(lines, line)) {
        const auto text = line.find_first_not_of(" \t");
        if (text == std::string::npos) continue;
        line = line.substr(text);
        if (line.rfind("Port ", 0) == 0) {
            // atoi stops at the first character after the digits. The pointer stays valid while
            // further ports are added, because std::map does not move its elements.
            port = &ports[std::atoi(line.c_str() + 5)];
            // Otherwise an unlabelled line after this heading would be credited to the last field
            // of the port before.
            field.clear();
            continue;
        }
        if (port == nullptr) continue;
        const auto colon = line.find(':');
        // A colon also occurs in URIs and may occur in quoted scale point labels, so lines that
        // start with http or hold a quote are taken as further values of the current field.
        const bool labelled = colon != std::string::npos && line.find("http") != 0 && line.find('"') == std::string::npos;
        std::string value = line;
        if (labelled) {
            field = line.substr(0, colon);
            value = line.substr(colon + 1);
            const auto start = value.find_first_not_of(" \t");
            value = start == std::string::npos ? "" : value.substr(start);
        }
        if (field == "Type") port->types += value + " ";
        else if (field == "Symbol") port->symbol = value;
        else if (field == "Name") port->name = value;
        else if (field == "Minimum") port->minimum = value;
        else if (field == "Maximum") port->maximum = value;
        else if (field == "Default") port->defaultValue = value;
        else if (field == "Properties") port->properties += value + " ";
        else if (field == "Scale Points" && !labelled) {
            // 6 = "Peak"
            const auto equals = value.find(" = \"");
            // For 1 = "LoPass" the separator is at 1, so the label starts at 5 and has 12 - 1 - 5
            // = 6 characters, which leaves out the closing quote. The value is the text before the
            // separator, "1".
            if (equals != std::string::npos)
                port->scalePoints[value.substr(equals + 4, value.size() - equals - 5)] = value.substr(0, equals);
        }
    }
    return ports;
}

// One row describes the same control in all five bands, with only the default varying by band. The
// prefix and the band number, counted from 1, make the port's symbol.
struct ExpectedControl {
    const char *prefix;
    const char *minimum, *maximum;
    const char *defaults[5]; // band by band
    const char *unit;        // null: none
    bool logarithmic;
};

// The decided layout, written out here rather than taken from the port table,
// so that a slip there cannot agree with itself.
const ExpectedControl bandControls[] = {
    {"type", "0.000000", "9.000000", {"8.000000", "7.000000", "7.000000", "7.000000", "9.000000"}, nullptr, false},
    {"freq",
     "10.000000",
     "20000.000000",
     {"200.000000", "500.000000", "2000.000000", "5000.000000", "15000.000000"},
     LV2_UNITS__hz,
     true},
    {"gain", "-20.000000", "20.000000", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}, LV2_UNITS__db,
     false},
    {"bw", "0.020000", "4.000000", {"1.000000", "1.000000", "1.000000", "1.000000", "1.000000"}, LV2_UNITS__oct, true},
    {"slope", "0.100000", "1.000000", {"1.000000", "1.000000", "1.000000", "1.000000", "1.000000"}, nullptr, false},
};

// Compared with a port's scale points as a whole map, so a missing, extra or renumbered entry
// fails just as a misspelt label does.
const std::map<std::string, std::string> typeList = {
    {"Off", "0"},       {"LoPass", "1"}, {"HiPass", "2"},  {"BandPass1", "3"}, {"BandPass2", "4"},
    {"Notch", "5"},     {"AllPass", "6"}, {"Peak", "7"},   {"LoShelf", "8"},   {"HiShelf", "9"}};

// The symbols and designations run in parallel, inputs in the first half and outputs in the
// second. The test relies on that split to know which direction a port should have.
struct ExpectedPlugin {
    const char *uri;
    std::vector<const char *> audioSymbols; // from port 26 on
    const char *groupClass;
    std::vector<const char *> designations;
};

// The length of each symbol list also fixes the expected port count: 26 + 2 = 28 for the mono
// plug-in and 26 + 4 = 30 for the stereo one.
const ExpectedPlugin expectedPlugins[] = {
    {ORVANE_LV2_URI, {"input", "output"}, LV2_PORT_GROUPS__MonoGroup, {LV2_PORT_GROUPS__center, LV2_PORT_GROUPS__center}},
    {ORVANE_LV2_STEREO_URI,
     {"input_left", "input_right", "output_left", "output_right"},
     LV2_PORT_GROUPS__StereoGroup,
     {LV2_PORT_GROUPS__left, LV2_PORT_GROUPS__right, LV2_PORT_GROUPS__left, LV2_PORT_GROUPS__right}},
};

// One value of a port's property through lilv, as hosts read it; empty when none.
std::string portValue(const LilvPlugin *plugin, int index, const char *predicate) {
    host::Lv2World &world = worldWithBundle();
    LilvNode *node = lilv_new_uri(world.get(), predicate);
    LilvNodes *values = lilv_port_get_value(plugin, lilv_plugin_get_port_by_index(plugin, index), node);
    std::string value = lilv_nodes_size(values) == 1 ? lilv_node_as_string(lilv_nodes_get_first(values)) : "";
    // A property given more than once comes back as a word that matches no expectation, so it
    // fails instead of passing on whichever value came first.
    if (lilv_nodes_size(values) > 1) value = "several";
    // Freed only now that the text is copied into a std::string, since the characters lilv returns
    // belong to the node.
    lilv_nodes_free(values);
    lilv_node_free(node);
    return value;
}

// Unlike portValue, this takes the first value when there are several; it too gives an empty
// string when there is none.
std::string pluginValue(const LilvPlugin *plugin, const char *predicate) {
    host::Lv2World &world = worldWithBundle();
    LilvNode *node = lilv_new_uri(world.get(), predicate);
    LilvNodes *values = lilv_plugin_get_value(plugin, node);
    std::string value = lilv_nodes_size(values) >= 1 ? lilv_node_as_string(lilv_nodes_get_first(values)) : "";
    lilv_nodes_free(values);
    lilv_node_free(node);
    return value;
}

// Each plug-in is checked from two sides: the text lv2info prints, and lilv queries for what that
// text lacks, such as units, groups and designations. The port order is fixed: 0 is the enable
// switch, 1 to 25 are five controls for each of five bands, and audio starts at 26.
TEST(Lv2info, ListsBothPluginsWithEveryPortItsRangeDefaultUnitAndGroup) {
    const std::string tool = findOnPath("lv2info");
    if (tool.empty()) GTEST_SKIP() << "lv2info is not installed (Debian package lilv-utils)";
    for (const ExpectedPlugin &expected : expectedPlugins) {
        SCOPED_TRACE(expected.uri);
        const ProcessResult result = runProgram(tool, {expected.uri}, {lv2Path});
        ASSERT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_NE(result.output.find("Class:             Parametric EQ Plugin"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("Author:            The Orvane developers"), std::string::npos);
        EXPECT_NE(result.output.find("Optional Features: http://lv2plug.in/ns/lv2core#hardRTCapable"),
                  std::string::npos);
        EXPECT_EQ(result.output.find("Required Features"), std::string::npos) << "the plug-ins need no host feature";
        // The indent and the line end are part of the search, so a longer preset name that merely
        // starts with one of these does not match.
        for (const char *preset : {"Rumble filter", "Vocal presence lift", "Telephone band", "De-mud cut"})
            EXPECT_NE(result.output.find("         " + std::string(preset) + "\n"), std::string::npos) << preset;
        const std::map<int, ListedPort> ports = parseLv2info(result.output);
        // An assertion, because the lookups with at() below would throw on a missing port.
        ASSERT_EQ(ports.size(), 26 + expected.audioSymbols.size()) << result.output;

        const ListedPort &enabled = ports.at(0);
        EXPECT_EQ(enabled.symbol, "enabled");
        EXPECT_EQ(enabled.defaultValue, "1.000000");
        EXPECT_NE(enabled.properties.find("toggled"), std::string::npos);

        host::Lv2World &world = worldWithBundle();
        const LilvPlugin *plugin = world.find(expected.uri);
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(portValue(plugin, 0, LV2_CORE__designation), LV2_CORE__enabled);
        EXPECT_EQ(pluginValue(plugin, LV2_CORE__minorVersion), std::to_string(ORVANE_VERSION_MINOR));
        EXPECT_EQ(pluginValue(plugin, LV2_CORE__microVersion), std::to_string(ORVANE_VERSION_PATCH));
        EXPECT_EQ(pluginValue(plugin, "http://usefulinc.com/ns/doap#license"), "http://opensource.org/licenses/MIT");

        // Remembers which band first used each group, to prove that bands and groups pair off one
        // to one.
        std::map<std::string, int> bandGroups; // group URI -> band
        for (int band = 0; band < 5; ++band) {
            for (int control = 0; control < 5; ++control) {
                // The gain of the third band, for example, is port 1 + 5 * 2 + 2 = 13, with the
                // symbol gain3.
                const int index = 1 + 5 * band + control;
                const ExpectedControl &c = bandControls[control];
                const ListedPort &port = ports.at(index);
                SCOPED_TRACE("port " + std::to_string(index));
                EXPECT_EQ(port.symbol, c.prefix + std::to_string(band + 1));
                EXPECT_NE(port.types.find("ControlPort"), std::string::npos);
                EXPECT_NE(port.types.find("InputPort"), std::string::npos);
                EXPECT_EQ(port.minimum, c.minimum);
                EXPECT_EQ(port.maximum, c.maximum);
                EXPECT_EQ(port.defaultValue, c.defaults[band]);
                EXPECT_EQ(port.properties.find("logarithmic") != std::string::npos, c.logarithmic);
                if (control == 0) {
                    EXPECT_EQ(port.scalePoints, typeList);
                    EXPECT_NE(port.properties.find("enumeration"), std::string::npos);
                    EXPECT_NE(port.properties.find("integer"), std::string::npos);
                }
                // lv2info of this lilv does not print units or groups; lilv,
                // which it and the hosts read the bundle with, gives them.
                EXPECT_EQ(portValue(plugin, index, LV2_UNITS__unit), c.unit != nullptr ? c.unit : "");
                const std::string group = portValue(plugin, index, LV2_PORT_GROUPS__group);
                // Ports without a group would otherwise all be filed under the same empty name.
                ASSERT_FALSE(group.empty());
                // emplace leaves an existing entry as it is and returns it, so a group already
                // used by another band yields that band's number and fails the comparison.
                const auto known = bandGroups.emplace(group, band).first;
                EXPECT_EQ(known->second, band) << "one group per band";
            }
        }
        // The check in the loop catches two bands sharing a group; this count catches a band whose
        // controls are spread over several.
        EXPECT_EQ(bandGroups.size(), 5u);

        const size_t audio = expected.audioSymbols.size();
        std::string inputGroup, outputGroup;
        for (size_t i = 0; i < audio; ++i) {
            const int index = 26 + static_cast<int>(i);
            // In the stereo plug-in, ports 26 and 27 are therefore inputs, and 28 and 29 outputs.
            const bool input = i < audio / 2;
            const ListedPort &port = ports.at(index);
            SCOPED_TRACE("port " + std::to_string(index));
            EXPECT_EQ(port.symbol, expected.audioSymbols[i]);
            EXPECT_NE(port.types.find("AudioPort"), std::string::npos);
            EXPECT_NE(port.types.find(input ? "InputPort" : "OutputPort"), std::string::npos);
            EXPECT_EQ(portValue(plugin, index, LV2_CORE__designation), expected.designations[i]);
            const std::string group = portValue(plugin, index, LV2_PORT_GROUPS__group);
            // A reference, so the first port of each direction records the group that its later
            // ports are compared with, and that the main input and output checks use after the
            // loop.
            std::string &same = input ? inputGroup : outputGroup;
            if (same.empty()) same = group;
            EXPECT_EQ(group, same) << "the channels of one direction share a group";
        }
        EXPECT_EQ(pluginValue(plugin, LV2_PORT_GROUPS__mainInput), inputGroup);
        EXPECT_EQ(pluginValue(plugin, LV2_PORT_GROUPS__mainOutput), outputGroup);
        // The group's class is a statement about the group itself, not about a port, so the world
        // is asked directly whether it holds the triple of group, rdf type and expected class.
        LilvNode *groupNode = lilv_new_uri(world.get(), inputGroup.c_str());
        LilvNode *typeNode = lilv_new_uri(world.get(), LILV_NS_RDF "type");
        LilvNode *groupClass = lilv_new_uri(world.get(), expected.groupClass);
        EXPECT_TRUE(lilv_world_ask(world.get(), groupNode, typeNode, groupClass)) << inputGroup;
        lilv_node_free(groupClass);
        lilv_node_free(typeNode);
        lilv_node_free(groupNode);
    }
}

// Renders one input twice with the same settings, once through lv2apply and once through
// renderThroughTool, and requires the two results to agree sample for sample.
TEST(Lv2apply, RendersAFileWithControlsFromItsCommandLineAsTheToolDoes) {
    const std::string tool = findOnPath("lv2apply");
    if (tool.empty()) GTEST_SKIP() << "lv2apply is not installed (Debian package lilv-utils)";
    ScratchFolder scratch;
    const std::string input = scratch.file("input.wav"), output = scratch.file("lv2apply.wav");
    writeMonoFloatWav(input, 48000, testSignal(48000, 2.0));
    // The fractions are all sums of powers of two, such as 0.375 = 3/8, so a float holds them
    // without rounding.
    const Settings settings = {{"LoShelf", 90, 5.5f, 0.75f},
                               {"Peak", 640, -9, 0.375f},
                               {"Notch", 2500, 0, 0.5f},
                               {"HiShelf", 11000, -3.5f, 1},
                               {"HiPass", 30, 0, 1}};

    std::vector<std::string> arguments{"-i", input, "-o", output};
    // Each control becomes three arguments: the option, the port symbol and the value as text.
    for (const auto &[symbol, value] : controlValues(settings)) {
        arguments.insert(arguments.end(), {"-c", symbol, exactText(value)});
    }
    // The plug-in's URI is the one argument without an option, and goes last.
    arguments.push_back(monoUri);
    const ProcessResult result = runProgram(tool, arguments, {lv2Path});
    ASSERT_EQ(result.exitStatus, 0) << result.output;

    const Sound applied = readSound(output);
    // Rate and channel count are checked separately, since equal samples alone would not reveal a
    // wrong header.
    EXPECT_EQ(applied.sampleRate, 48000);
    EXPECT_EQ(applied.channels, 1);
    const std::vector<float> expected = renderThroughTool(scratch, input, settings);
    // An index of -1 stands for no difference; there is no tolerance here.
    EXPECT_EQ(firstDifference(applied.samples, expected), -1);
}

} // namespace
} // namespace orvane::lv2test
