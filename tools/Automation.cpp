/*
 * Turns the text of an --automate option into a value that changes over time for one control of
 * one equaliser band. Automation::parse() recognises a ramp, an LFO or a breakpoint file and fills
 * only the fields which that shape uses. A breakpoint file is merely named at that stage:
 * readBreakpointFile() must load it before valueAt(), extent() or describe() is called, as these
 * rely on at least one point. valueAt() then computes the value for a frame, and extent() the
 * bounds it stays within. Malformed input ends in a ToolError that quotes the option or the file
 * and line.
 */
#include "Automation.h"

#include "NumberText.h"
#include "ToolError.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace orvane::tool {

namespace {

constexpr double twoPi = 6.283185307179586;

// Also strips a carriage return, so files with Windows line ends read the same. Text of nothing
// but blanks gives an empty string.
std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

AutomatedControl controlNamed(const std::string &name, const std::string &context) {
    if (name == "freq" || name == "frequency_hz")
        return AutomatedControl::Frequency;
    if (name == "gain" || name == "gain_db")
        return AutomatedControl::Gain;
    if (name == "bw" || name == "bandwidth_octaves")
        return AutomatedControl::Bandwidth;
    throw ToolError(context + ": '" + name + "' cannot be automated (expected freq, gain or bw)");
}

bool endsWith(const std::string &text, const std::string &suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The returned points are never empty and their times strictly increase. Automation::valueAt()
// depends on both: it reads the first and last point unchecked, searches by time and divides by
// the gap between neighbours.
std::vector<std::pair<double, double>> readBreakpoints(const std::string &path, const std::string &context) {
    std::ifstream file(path);
    if (!file)
        throw ToolError(context + ": cannot read breakpoint file " + path);
    std::vector<std::pair<double, double>> points;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        // Blank and comment lines are counted too, so the number in a message matches the one an
        // editor shows.
        ++lineNumber;
        const std::string where = path + ":" + std::to_string(lineNumber);
        line = trimmed(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto comma = line.find(',');
        if (comma == std::string::npos)
            throw ToolError(where + ": expected seconds,value");
        // The header is accepted on the very first line only; after a leading comment line, the
        // same words are parsed as numbers.
        const std::string timeText = trimmed(line.substr(0, comma));
        // A header row such as "time,value" is allowed as the first row.
        if (points.empty() && lineNumber == 1 && !timeText.empty() && std::isalpha(static_cast<unsigned char>(timeText[0])))
            continue;
        const double seconds = parseFiniteNumber(timeText, where + ": time");
        const double value = parseFiniteNumber(trimmed(line.substr(comma + 1)), where + ": value");
        if (seconds < 0.0)
            throw ToolError(where + ": time " + timeText + " is before the start");
        // Equal times are refused as well, since two points at 2 seconds would leave a gap of 0 to
        // divide by.
        if (!points.empty() && seconds <= points.back().first)
            throw ToolError(where + ": times must increase");
        points.emplace_back(seconds, value);
    }
    if (points.empty())
        throw ToolError(context + ": breakpoint file " + path + " holds no points");
    return points;
}

} // namespace

const char *controlName(AutomatedControl control, bool widthAsQ) {
    switch (control) {
    case AutomatedControl::Frequency: return "freq";
    case AutomatedControl::Gain: return "gain";
    case AutomatedControl::Bandwidth: return widthAsQ ? "q" : "bw";
    }
    return "?";
}

// The units bring their own leading space so that they can be appended straight to a number. A Q
// has no unit and gives an empty string.
const char *controlUnit(AutomatedControl control, bool widthAsQ) {
    switch (control) {
    case AutomatedControl::Frequency: return " Hz";
    case AutomatedControl::Gain: return " dB";
    case AutomatedControl::Bandwidth: return widthAsQ ? "" : " octaves";
    }
    return "";
}

// The first colon and the first equals sign split the option, so "2:freq=200..2000:exp" gives band
// "2", key "freq" and curve "200..2000:exp". The order of the tests on the curve matters: the
// "lfo:" prefix comes first, then anything with ".." is a ramp, and only what remains is a file
// name.
Automation Automation::parse(const std::string &option) {
    const std::string context = "--automate " + option;
    Automation automation;
    automation.spelling = option;
    const auto colon = option.find(':');
    const auto equals = option.find('=');
    if (colon == std::string::npos || equals == std::string::npos || equals < colon)
        throw ToolError(context + ": expected N:key=FROM..TO[:exp], N:key=lfo:RATEHz:±DEPTH or N:key=FILE.csv");
    const std::string index = trimmed(option.substr(0, colon));
    if (index.size() != 1 || index[0] < '1' || index[0] > '0' + equaliserBandCount)
        throw ToolError(context + ": band index must be 1 to 5, not '" + index + "'");
    // Users count bands from 1 and the code from 0, so "3" becomes index 2.
    automation.bandIndex = index[0] - '1';
    automation.which = controlNamed(trimmed(option.substr(colon + 1, equals - colon - 1)), context);
    const std::string curve = trimmed(option.substr(equals + 1));

    if (curve.rfind("lfo:", 0) == 0) {
        automation.shape = Shape::Lfo;
        // From "lfo:0.5Hz:±6" this leaves "0.5Hz:±6", which gives a rate of 0.5 and a depth of 6.
        // The Hz may be left out.
        const std::string rest = curve.substr(4);
        const auto split = rest.find(':');
        if (split == std::string::npos)
            throw ToolError(context + ": expected lfo:RATEHz:±DEPTH, e.g. lfo:0.5Hz:±6");
        std::string rate = trimmed(rest.substr(0, split));
        if (endsWith(rate, "Hz") || endsWith(rate, "hz"))
            rate = rate.substr(0, rate.size() - 2);
        automation.rateHz = parseFiniteNumber(rate, context + ": LFO rate");
        if (!(automation.rateHz > 0.0))
            throw ToolError(context + ": the LFO rate must be above 0 Hz");
        std::string swing = trimmed(rest.substr(split + 1));
        for (const char *sign : {"±", "+-", "+/-"})
            if (swing.rfind(sign, 0) == 0) {
                // The length is taken from the sign itself, because ± is more than one byte in
                // UTF-8.
                swing = swing.substr(std::string(sign).size());
                break;
            }
        // A negative depth would only turn the wave over. Dropping the sign also keeps extent()
        // from returning a low above its high.
        automation.depth = std::fabs(parseFiniteNumber(swing, context + ": LFO depth"));
        return automation;
    }
    const auto dots = curve.find("..");
    if (dots != std::string::npos) {
        automation.shape = Shape::Ramp;
        std::string end = curve.substr(dots + 2);
        // An ending such as ":exp" is cut off before the number is parsed; without one the ramp is
        // linear.
        const auto shapeAt = end.find(':');
        if (shapeAt != std::string::npos) {
            const std::string law = trimmed(end.substr(shapeAt + 1));
            if (law == "exp")
                automation.exponential = true;
            else if (law != "lin")
                throw ToolError(context + ": ramp shape '" + law + "' is not lin or exp");
            end = end.substr(0, shapeAt);
        }
        automation.from = parseFiniteNumber(trimmed(curve.substr(0, dots)), context + ": ramp start");
        automation.to = parseFiniteNumber(trimmed(end), context + ": ramp end");
        // valueAt() raises to / from to a power, so a start of 0 would divide by zero and ends of
        // opposite sign would give a negative base. Two negative ends work: -6 to -24 has the
        // ratio 4 and passes -12 halfway.
        if (automation.exponential && !(automation.from > 0.0 && automation.to > 0.0) &&
            !(automation.from < 0.0 && automation.to < 0.0))
            throw ToolError(context + ": an exp ramp needs both ends of one sign and neither 0");
        return automation;
    }
    // Nothing is opened here, so a missing file is reported only by readBreakpointFile().
    automation.shape = Shape::Breakpoints;
    automation.breakpointPath = curve;
    return automation;
}

// Does nothing for the other shapes, or when the points are already loaded, so repeated calls are
// harmless.
void Automation::readBreakpointFile() {
    if (shape == Shape::Breakpoints && points.empty())
        points = readBreakpoints(breakpointPath, "--automate " + spelling);
}

// The band's own value appears only for an LFO, as the centre of its swing. A ramp prints its ends
// in the order given, a breakpoint file its lowest and highest value.
std::string Automation::describe(double bandValue, bool widthAsQ) const {
    const std::string name = controlName(which, widthAsQ);
    const std::string unit = controlUnit(which, widthAsQ);
    switch (shape) {
    case Shape::Ramp:
        return name + " " + formatNumber(from) + "\u2192" + formatNumber(to) + unit + (exponential ? " exp" : "");
    case Shape::Lfo:
        return name + " " + formatNumber(bandValue) + "\u00b1" + formatNumber(depth) + unit + " at " +
               formatNumber(rateHz) + " Hz";
    case Shape::Breakpoints: {
        const ValueRange range = extent(bandValue);
        return name + " " + formatNumber(range.low) + " to " + formatNumber(range.high) + unit + " from " +
               breakpointPath;
    }
    }
    return name;
}

// Frames count from 0. The static value is the centre of an LFO; ramps and breakpoints replace it
// altogether.
double Automation::valueAt(int64_t frame, double sampleRate, int64_t totalFrames, double staticValue) const {
    switch (shape) {
    case Shape::Ramp: {
        // Dividing by one less than the total makes the last frame land on the end value. A single
        // frame would divide by 0, so it takes the start.
        const double position =
            totalFrames > 1 ? static_cast<double>(frame) / static_cast<double>(totalFrames - 1) : 0.0;
        // Halfway from 100 to 10000, the exponential ramp is at 1000 and the linear one at 5050.
        return exponential ? from * std::pow(to / from, position) : from + (to - from) * position;
    }
    case Shape::Lfo:
        // The swing begins at the static value and rises first: at 0.5 Hz and 48000 frames a
        // second it peaks at frame 24000.
        return staticValue + depth * std::sin(twoPi * rateHz * static_cast<double>(frame) / sampleRate);
    case Shape::Breakpoints: {
        const double seconds = static_cast<double>(frame) / sampleRate;
        // Outside the points the nearest value is held. These two returns also ensure that the
        // search below finds a point with another before it.
        if (seconds <= points.front().first)
            return points.front().second;
        if (seconds >= points.back().first)
            return points.back().second;
        const auto after = std::upper_bound(points.begin(), points.end(), seconds,
                                            [](double t, const auto &point) { return t < point.first; });
        const auto before = after - 1;
        // Between (1 s, 0) and (3 s, 10), a time of 1.5 s gives a share of 0.25 and a value of
        // 2.5.
        const double share = (seconds - before->first) / (after->first - before->first);
        return before->second + (after->second - before->second) * share;
    }
    }
    return staticValue;
}

// The bounds hold for a run of any length, so a short one may not reach them. For breakpoints it
// is enough to look at the points, since straight lines between them never go beyond their ends.
ValueRange Automation::extent(double staticValue) const {
    switch (shape) {
    case Shape::Ramp: return {std::min(from, to), std::max(from, to)};
    case Shape::Lfo: return {staticValue - depth, staticValue + depth};
    case Shape::Breakpoints: {
        // Starts from the first point and not from 0, which would wrongly widen a range lying
        // wholly above or below it.
        ValueRange range{points.front().second, points.front().second};
        for (const auto &point : points) {
            range.low = std::min(range.low, point.second);
            range.high = std::max(range.high, point.second);
        }
        return range;
    }
    }
    return {staticValue, staticValue};
}

} // namespace orvane::tool
