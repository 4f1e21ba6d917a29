// The bundle checked by LV2 tools that nobody here wrote: the Turtle against
// the LV2 schemas, the ports as lv2info reads them, and a render by lv2apply.
// Each test is skipped, saying so, where its tool is not installed.
#include "PluginRendering.h"

#include <gtest/gtest.h>

#include <lv2/units/units.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace orvane::lv2test {
namespace {

// The built bundle first, then the LV2 vocabularies from lv2-dev, which name the
// plug-in's class.
const std::string lv2Path = std::string("LV2_PATH=") + ORVANE_LV2_PATH + ":/usr/lib/lv2";

TEST(Lv2Validate, TheBundlePassesTheSchemas) {
    const std::string tool = findOnPath("lv2_validate");
    if (tool.empty()) GTEST_SKIP() << "lv2_validate is not installed (Debian packages lv2-dev and sordi)";
    const ProcessResult result = runProgram(
        tool, {std::string(ORVANE_LV2_BUNDLE) + "/manifest.ttl", std::string(ORVANE_LV2_BUNDLE) + "/orvane.ttl"});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("Found 0 errors"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("warning"), std::string::npos) << result.output;
}

// One port as lv2info prints it.
struct ListedPort {
    std::string symbol, name, minimum, maximum, defaultValue, properties;
    std::map<std::string, std::string> scalePoints; // label -> value
    std::string types;
};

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
            port = &ports[std::atoi(line.c_str() + 5)];
            field.clear();
            continue;
        }
        if (port == nullptr) continue;
        const auto colon = line.find(':');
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
            if (equals != std::string::npos)
                port->scalePoints[value.substr(equals + 4, value.size() - equals - 5)] = value.substr(0, equals);
        }
    }
    return ports;
}

struct ExpectedControl {
    const char *prefix;
    const char *minimum, *maximum;
    const char *unit; // null: none
};

TEST(Lv2info, ListsTheClassAndEveryPortWithItsRangeDefaultAndUnit) {
    const std::string tool = findOnPath("lv2info");
    if (tool.empty()) GTEST_SKIP() << "lv2info is not installed (Debian package lilv-utils)";
    const ProcessResult result = runProgram(tool, {ORVANE_LV2_URI}, {lv2Path});
    ASSERT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_NE(result.output.find("Class:             Parametric EQ Plugin"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Optional Features: http://lv2plug.in/ns/lv2core#hardRTCapable"), std::string::npos);
    EXPECT_EQ(result.output.find("Required Features"), std::string::npos) << "the plug-in needs no host feature";
    const std::map<int, ListedPort> ports = parseLv2info(result.output);
    ASSERT_EQ(ports.size(), 22u) << result.output;

    EXPECT_EQ(ports.at(0).symbol, "input");
    EXPECT_NE(ports.at(0).types.find("AudioPort"), std::string::npos);
    EXPECT_NE(ports.at(0).types.find("InputPort"), std::string::npos);
    EXPECT_EQ(ports.at(21).symbol, "output");
    EXPECT_NE(ports.at(21).types.find("AudioPort"), std::string::npos);
    EXPECT_NE(ports.at(21).types.find("OutputPort"), std::string::npos);

    const ExpectedControl controls[] = {
        {"freq", "10.000000", "20000.000000", LV2_UNITS__hz},
        {"gain", "-20.000000", "20.000000", LV2_UNITS__db},
        {"bw", "0.001000", "20.000000", LV2_UNITS__oct},
        {"type", "0.000000", "8.000000", nullptr},
    };
    const char *const frequencyDefaults[] = {"200.000000", "500.000000", "2000.000000", "5000.000000", "15000.000000"};
    const char *const otherDefaults[] = {"0.000000", "3.000000", "6.000000"}; // gain, bandwidth, type
    const std::map<std::string, std::string> typeList = {
        {"LoPass", "0"}, {"HiPass", "1"}, {"BandPass1", "2"}, {"BandPass2", "3"}, {"Notch", "4"},
        {"AllPass", "5"}, {"Peak", "6"},  {"LoShelf", "7"},   {"HiShelf", "8"}};

    // lv2info of this lilv does not print units; lilv, which it and the hosts
    // read the bundle with, gives them.
    host::Lv2World &world = worldWithBundle();
    const LilvPlugin *plugin = world.find(ORVANE_LV2_URI);
    ASSERT_NE(plugin, nullptr);
    LilvNode *unitPredicate = lilv_new_uri(world.get(), LV2_UNITS__unit);

    for (int band = 0; band < 5; ++band) {
        for (int control = 0; control < 4; ++control) {
            const int index = 1 + 4 * band + control;
            const ExpectedControl &expected = controls[control];
            const ListedPort &port = ports.at(index);
            SCOPED_TRACE("port " + std::to_string(index));
            EXPECT_EQ(port.symbol, expected.prefix + std::to_string(band + 1));
            EXPECT_NE(port.types.find("ControlPort"), std::string::npos);
            EXPECT_NE(port.types.find("InputPort"), std::string::npos);
            EXPECT_EQ(port.minimum, expected.minimum);
            EXPECT_EQ(port.maximum, expected.maximum);
            EXPECT_EQ(port.defaultValue, control == 0 ? frequencyDefaults[band] : otherDefaults[control - 1]);
            EXPECT_EQ(port.properties.find("logarithmic") != std::string::npos, control == 0);
            if (control == 3) {
                EXPECT_EQ(port.scalePoints, typeList);
                EXPECT_NE(port.properties.find("enumeration"), std::string::npos);
                EXPECT_NE(port.properties.find("integer"), std::string::npos);
            }

            LilvNodes *units = lilv_port_get_value(plugin, lilv_plugin_get_port_by_index(plugin, index), unitPredicate);
            if (expected.unit == nullptr) {
                EXPECT_EQ(lilv_nodes_size(units), 0u);
            } else {
                ASSERT_EQ(lilv_nodes_size(units), 1u);
                EXPECT_STREQ(lilv_node_as_uri(lilv_nodes_get_first(units)), expected.unit);
            }
            lilv_nodes_free(units);
        }
    }
    lilv_node_free(unitPredicate);
}

TEST(Lv2apply, RendersAFileWithControlsFromItsCommandLineAsTheToolDoes) {
    const std::string tool = findOnPath("lv2apply");
    if (tool.empty()) GTEST_SKIP() << "lv2apply is not installed (Debian package lilv-utils)";
    ScratchFolder scratch;
    const std::string input = scratch.file("input.wav"), output = scratch.file("lv2apply.wav");
    writeMonoFloatWav(input, 48000, testSignal(48000, 2.0));
    const Settings settings = {{"LoShelf", 90, 5.5f, 1.25f},
                               {"Peak", 640, -9, 0.375f},
                               {"Notch", 2500, 0, 0.5f},
                               {"HiShelf", 11000, -3.5f, 2},
                               {"HiPass", 30, 0, 1}};

    std::vector<std::string> arguments{"-i", input, "-o", output};
    for (const auto &[symbol, value] : controlValues(settings)) {
        arguments.insert(arguments.end(), {"-c", symbol, exactText(value)});
    }
    arguments.push_back(ORVANE_LV2_URI);
    const ProcessResult result = runProgram(tool, arguments, {lv2Path});
    ASSERT_EQ(result.exitStatus, 0) << result.output;

    const Sound applied = readSound(output);
    EXPECT_EQ(applied.sampleRate, 48000);
    EXPECT_EQ(applied.channels, 1);
    const std::vector<float> expected = renderThroughTool(scratch, input, settings);
    EXPECT_EQ(firstDifference(applied.samples, expected), -1);
}

} // namespace
} // namespace orvane::lv2test
