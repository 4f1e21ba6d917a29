#include "BandLimits.h"

#include "NumberText.h"
#include "ToolError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvane::tool {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586; // as the module divides it by the rate
constexpr double halfLn2 = 0.34657359027997264; // octaves to the argument of sinh in alpha
// sinh overflows a double a little above 710; stay clear of it.
constexpr double largestSinhArgument = 709.0;

std::string shown(double value) {
    // Six significant digits are what a user typed, not float noise.
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

double omegaOf(double frequencyHz, double sampleRate) { return frequencyHz * (twoPi / sampleRate); }

} // namespace

ValueRange frequencyRange(double sampleRate) {
    const double nyquistLimit = host::nyquistFraction * pi / (twoPi / sampleRate);
    return {host::frequencyRangeHz.low,
            std::min(host::frequencyRangeHz.high, static_cast<double>(static_cast<float>(nyquistLimit)))};
}

ValueRange gainRange() { return {host::gainRangeDb.low, host::gainRangeDb.high}; }

bool usesGain(int16_t typeValue) { return host::usesGain(typeValue); }

bool widthIsQ(int16_t typeValue) { return typeValue == host::LoShelf || typeValue == host::HiShelf; }

const char *widthUnit(int16_t typeValue) { return widthIsQ(typeValue) ? "" : " octaves"; }

ValueRange bandwidthRange(int16_t typeValue, double frequencyHz, double sampleRate) {
    if (usesGain(typeValue))
        return {host::bandwidthRangeOctaves.low, host::bandwidthRangeOctaves.high};
    const double omega = omegaOf(frequencyHz, sampleRate);
    return {host::bandwidthRangeOctaves.low, largestSinhArgument / (halfLn2 * omega / std::sin(omega))};
}

double asDesigned(double value) { return host::designedValue(host::controlSample(value)); }

double bandwidthFromQ(int16_t typeValue, double q, double frequencyHz, double sampleRate) {
    if (widthIsQ(typeValue))
        return q;
    const double omega = omegaOf(frequencyHz, sampleRate);
    return std::asinh(1.0 / (2.0 * q)) / halfLn2 * std::sin(omega) / omega;
}

double limitValue(const std::string &what, double value, ValueRange range, const char *unit, bool clamp,
                  LimitNotes &notes, const std::string &why) {
    // A limit typed as it is named passes even where its trip through the
    // float stream lands a hair beyond it; a value just outside that the trip
    // rounds into range passes too, since the module then designs it as is.
    const double designed = asDesigned(value);
    const auto inside = [&](double x) { return x >= range.low && x <= range.high; };
    if (inside(value) || inside(designed))
        return value;
    const double bound = designed < range.low ? range.low : range.high;
    if (!clamp)
        throw ToolError(what + " " + shown(value) + unit + " is outside " + shown(range.low) + " to " +
                        shown(range.high) + unit + (why.empty() ? "" : ", " + why) + "; pass --clamp to limit it");
    notes.push_back(what + " " + shown(value) + unit + " is limited to " + shown(bound) + unit);
    return bound;
}

void limitDesign(EqualiserDesign &design, double sampleRate, bool clamp, LimitNotes &notes) {
    const ValueRange frequencies = frequencyRange(sampleRate);
    for (int band = 0; band < equaliserBandCount; ++band) {
        BandDesign &setting = design[band];
        const std::string name = "band " + std::to_string(band + 1) + ": ";
        // A default the user never chose is not refused: the module limits
        // it, and the note says so.
        const std::string fallback = "the default ";
        const std::string nyquistWhy = frequencies.high < host::frequencyRangeHz.high
                                           ? "0.95 of the Nyquist frequency at " + shown(sampleRate) + " Hz"
                                           : std::string();
        setting.frequencyHz = limitValue(name + (setting.frequencyGiven ? "" : fallback) + "frequency",
                                         setting.frequencyHz, frequencies, " Hz", clamp || !setting.frequencyGiven,
                                         notes, nyquistWhy);
        if (usesGain(setting.typeValue))
            setting.gainDb = limitValue(name + (setting.gainGiven ? "" : fallback) + "gain", setting.gainDb,
                                        gainRange(), " dB", clamp || !setting.gainGiven, notes);
        const double frequency = asDesigned(setting.frequencyHz);
        std::string widthWhat = name + (setting.bandwidthGiven ? "" : fallback) +
                                (widthIsQ(setting.typeValue) ? "q" : "bandwidth");
        if (setting.q) {
            setting.bandwidthOctaves = bandwidthFromQ(setting.typeValue, *setting.q, frequency, sampleRate);
            if (!widthIsQ(setting.typeValue))
                widthWhat = name + "bandwidth (from q " + shown(*setting.q) + ")";
        }
        const ValueRange widths = bandwidthRange(setting.typeValue, frequency, sampleRate);
        const bool tooWide = !usesGain(setting.typeValue) && asDesigned(setting.bandwidthOctaves) > widths.high;
        setting.bandwidthOctaves =
            limitValue(widthWhat, setting.bandwidthOctaves, widths, widthUnit(setting.typeValue),
                       clamp || !setting.bandwidthGiven, notes, tooWide ? "beyond which the design is not finite at this frequency" : "");
    }
}

} // namespace orvane::tool
