/*
 * Turns port values into one --band argument per band, runs the command-line tool on them and
 * reads the measured curves back from the JSON file it writes.
 */
#include "ToolResponse.h"

#include "ChildProcess.h"
#include "ShelfSlope.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace orvane::lv2test {

namespace {

using namespace orvane::lv2;
using namespace orvane::lv2::ui;

// Seventeen significant digits let a double survive the trip through text unchanged; 400.0 still
// prints as 400.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string bandArgument(const ControlValues &values, int32_t band) {
    const int32_t type = values.type(band);
    const double gain = values.limited(band, BandControl::gain);
    std::string argument = std::to_string(band + 1) + ":type=";
    if (type == lv2::offType) return argument + "Peak,gain=0";
    // The bw key carries the bandwidth, or for slope types a parameter computed from the limited
    // gain and slope.
    const double width = typeUsesSlope(type) ? lv2::shelfParameter(gain, values.limited(band, BandControl::slope))
                                             : values.limited(band, BandControl::bandwidth);
    return argument + typeLabel(type) + ",freq=" + number(values.limited(band, BandControl::frequency)) +
           ",gain=" + number(gain) + ",bw=" + number(width);
}

} // namespace

ToolResponse measureWithTool(const ControlValues &values, double sampleRate, int points) {
    ScratchFolder folder;
    const std::string json = folder.file("response.json");
    std::vector<std::string> arguments = {"response", "--rate", number(sampleRate), "--points",
                                          std::to_string(points), "--json", json, "--clamp"};
    // Off bands are passed too, in order, since the results are read back by position.
    for (int32_t band = 0; band < bandCount; ++band) {
        arguments.push_back("--band");
        arguments.push_back(bandArgument(values, band));
    }
    const ProcessResult run = runProgram(ORVANE_CLI_PATH, arguments);
    if (run.exitStatus != 0) throw std::runtime_error("orvane response failed: " + run.output);
    std::ifstream file(json);
    // A missing or malformed file throws here, and a missing key throws in at(), so no partly
    // filled result is returned.
    const nlohmann::json response = nlohmann::json::parse(file);
    ToolResponse result;
    result.frequenciesHz = response.at("frequencies_hz").get<std::vector<double>>();
    result.overallDb = response.at("overall").at("magnitude_db").get<std::vector<double>>();
    for (int32_t band = 0; band < bandCount; ++band)
        result.bandDb[band] = response.at("bands").at(band).at("magnitude_db").get<std::vector<double>>();
    return result;
}

} // namespace orvane::lv2test
