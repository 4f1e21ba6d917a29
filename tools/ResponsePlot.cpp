#include "ResponsePlot.h"

#include "AtomicOutputFile.h"
#include "BandDescription.h"
#include "NumberText.h"
#include "ToolError.h"

#include <plplot.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace orvane::tool {

namespace {

// Colour map 0 entries.
enum Colour : PLINT { Background = 0, Ink = 1, MajorGrid = 2, MinorGrid = 3, FirstBand = 4 };

struct Rgb {
    PLINT r, g, b;
};

constexpr Rgb palette[] = {
    {255, 255, 255}, {0, 0, 0},     {200, 200, 200}, {232, 232, 232}, {31, 119, 180},
    {255, 127, 14},  {44, 160, 44}, {214, 39, 40},   {148, 103, 189},
};

constexpr PLFLT overallWidth = 3.0;
constexpr PLFLT bandWidth = 1.6;
constexpr PLFLT plotLeft = 0.065, widestPlotRight = 0.665;
// The legend's right edge stays this far inside the page.
constexpr PLFLT pageMargin = 0.012;
constexpr PLFLT magnitudeBottom = 0.37, magnitudeTop = 0.92;
constexpr PLFLT phaseBottom = 0.11, phaseTop = 0.29;

const char *deviceFor(PlotFormat format) { return format == PlotFormat::Png ? "pngcairo" : "svgcairo"; }

bool deviceAvailable(const char *device) {
    // plgDevs fills arrays the caller provides, up to the count it is given.
    std::vector<const char *> menu(256), names(256);
    const char **menuEntries = menu.data();
    const char **nameEntries = names.data();
    int count = static_cast<int>(names.size());
    plgDevs(&menuEntries, &nameEntries, &count);
    for (int index = 0; index < count; ++index)
        if (nameEntries[index] != nullptr && std::string(nameEntries[index]) == device)
            return true;
    return false;
}

// PLplot would print its own complaint and exit; the user gets ours.
int onPlplotExit(const char *message) {
    removePendingOutputs();
    std::fprintf(stderr, "orvane: error: plotting failed: %s\n", message);
    std::fflush(stderr);
    return 1;
}

// Draws the finite runs of a curve; a break wherever keepTogether says so.
template <typename Joined>
void drawCurve(const std::vector<double> &x, const std::vector<double> &y, Joined keepTogether) {
    std::vector<PLFLT> runX, runY;
    auto flush = [&] {
        if (runX.size() > 1)
            plline(static_cast<PLINT>(runX.size()), runX.data(), runY.data());
        runX.clear();
        runY.clear();
    };
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!std::isfinite(y[i])) {
            flush();
            continue;
        }
        if (!runY.empty() && !keepTogether(runY.back(), y[i]))
            flush();
        runX.push_back(x[i]);
        runY.push_back(y[i]);
    }
    flush();
}

// The overall curve first, then each band's own: a band that makes most of
// the overall curve stays visible on top of it.
template <typename Joined>
void drawCurves(const std::vector<double> &x, const ResponseMeasurement &measurement,
                std::vector<double> ResponseCurve::*quantity, Joined keepTogether) {
    plcol0(Ink);
    plwidth(overallWidth);
    drawCurve(x, measurement.overall.*quantity, keepTogether);
    for (int band = 0; band < equaliserBandCount; ++band) {
        plcol0(FirstBand + band);
        plwidth(bandWidth);
        drawCurve(x, measurement.bands[band].*quantity, keepTogether);
    }
    plwidth(1.0);
}

// A range in whole steps around what the curves reach, at least ±12 dB. The
// floor follows the curves' ends, where roll-offs go deepest, and all but the
// deepest few per cent of the other points, so that the bottom of a notch does
// not squash everything else into a line.
void magnitudeRange(const ResponseMeasurement &measurement, double &bottom, double &top, double &step) {
    constexpr double deepestShare = 0.03;
    std::vector<double> values;
    double deepestEnd = 0.0;
    auto include = [&values, &deepestEnd](const std::vector<double> &curve) {
        for (double value : curve)
            if (std::isfinite(value))
                values.push_back(value);
        for (double end : {curve.front(), curve.back()})
            if (std::isfinite(end))
                deepestEnd = std::min(deepestEnd, end);
    };
    include(measurement.overall.magnitudeDb);
    for (const ResponseCurve &band : measurement.bands)
        include(band.magnitudeDb);
    double lowest = 0.0, highest = 0.0;
    if (!values.empty()) {
        std::sort(values.begin(), values.end());
        lowest = std::min(deepestEnd,
                          values[static_cast<std::size_t>(deepestShare * static_cast<double>(values.size() - 1))]);
        highest = values.back();
    }
    top = std::max(12.0, std::ceil((highest + 1.0) / 6.0) * 6.0);
    bottom = std::min(-12.0, std::floor((lowest - 1.0) / 6.0) * 6.0);
    bottom = std::max(bottom, top - 240.0);
    const double span = top - bottom;
    step = span <= 48.0 ? 6.0 : span <= 96.0 ? 12.0 : span <= 192.0 ? 24.0 : 48.0;
    // Both ends on labelled ticks.
    top = std::ceil(top / step) * step;
    bottom = std::floor(bottom / step) * step;
}

std::string frequencyLabel(double hz) {
    if (hz >= 1000.0)
        return formatNumber(hz / 1000.0) + "k";
    return formatNumber(hz);
}

// Labels at 1, 2 and 5 of each decade, or at 1 and 3 over more than three
// and a half decades, where the 2s would crowd their neighbours: PLplot
// labels decades only, which leaves too little to read a frequency off.
void labelFrequencies(double lowHz, double highHz) {
    const double left = std::log10(lowHz), right = std::log10(highHz);
    const std::vector<double> multiples =
        right - left <= 3.5 ? std::vector<double>{1.0, 2.0, 5.0} : std::vector<double>{1.0, 3.0};
    for (double decade = std::pow(10.0, std::floor(left)); decade <= highHz; decade *= 10.0) {
        for (double multiple : multiples) {
            const double hz = decade * multiple;
            const double at = (std::log10(hz) - left) / (right - left);
            if (at >= -1e-9 && at <= 1.0 + 1e-9)
                plmtex("b", 1.6, at, 0.5, frequencyLabel(hz).c_str());
        }
    }
}

void drawFrame(double xLeft, double xRight, double bottom, double top, double yStep) {
    plwind(xLeft, xRight, bottom, top);
    plwidth(1.0);
    plcol0(MinorGrid);
    plbox("ghl", 0.0, 0, "g", yStep / 2.0, 0);
    plcol0(MajorGrid);
    plbox("gl", 0.0, 0, "g", yStep, 0);
    plcol0(Ink);
    plbox("bclst", 0.0, 0, "bcnstv", yStep, 2);
    labelFrequencies(std::pow(10.0, xLeft), std::pow(10.0, xRight));
}

std::string legendText(int band, const BandDesign &design) {
    return std::to_string(band + 1) + ": " + describeBand(design);
}

} // namespace

PlotFormat plotFormatFor(const std::string &target) {
    std::string extension = std::filesystem::path(target).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png")
        return PlotFormat::Png;
    if (extension == ".svg")
        return PlotFormat::Svg;
    throw ToolError("plot " + target + ": name it .png or .svg to choose the image format");
}

namespace {

// The legend's place beside the panels, in the panels' widths.
constexpr PLFLT legendOffset = 0.025;
constexpr PLFLT legendLineLength = 0.04;

// Draws the whole plot with the panels' right edge at plotRight; answers the
// part of the legend's width that does not scale with the panels (its texts),
// as a fraction of the page width.
PLFLT drawPlot(const ResponseMeasurement &measurement, const std::string &path, const char *device,
               PLFLT plotRight) {
    plsexit(onPlplotExit);
    plsdev(device);
    plsfnam(path.c_str());
    plsetopt("geometry", "1500x900");
    plscmap0n(static_cast<PLINT>(std::size(palette)));
    for (PLINT index = 0; index < static_cast<PLINT>(std::size(palette)); ++index)
        plscol0(index, palette[index].r, palette[index].g, palette[index].b);
    plinit();
    pladv(0);
    plschr(0.0, 0.8);

    std::vector<double> logFrequency;
    for (double hz : measurement.frequenciesHz)
        logFrequency.push_back(std::log10(hz));
    const double xLeft = logFrequency.front(), xRight = logFrequency.back();

    // Magnitude.
    double bottom = 0.0, top = 0.0, step = 0.0;
    magnitudeRange(measurement, bottom, top, step);
    plvpor(plotLeft, plotRight, magnitudeBottom, magnitudeTop);
    drawFrame(xLeft, xRight, bottom, top, step);
    auto always = [](double, double) { return true; };
    drawCurves(logFrequency, measurement, &ResponseCurve::magnitudeDb, always);
    plcol0(Ink);
    plschr(0.0, 1.0);
    plmtex("t", 2.2, 0.5, 0.5,
           ("Orvane equaliser response at " + formatNumber(measurement.sampleRate) + " Hz").c_str());
    plschr(0.0, 0.8);
    plmtex("l", 4.2, 0.5, 0.5, "Magnitude (dB)");

    // Legend beside the magnitude panel.
    constexpr int entries = equaliserBandCount + 1;
    std::vector<std::string> texts{"Overall (bands 1-5)"};
    for (int band = 0; band < equaliserBandCount; ++band)
        texts.push_back(legendText(band, measurement.design[band]));
    const char *textPointers[entries];
    PLINT options[entries], textColours[entries], lineColours[entries], lineStyles[entries];
    PLFLT lineWidths[entries];
    for (int entry = 0; entry < entries; ++entry) {
        textPointers[entry] = texts[entry].c_str();
        options[entry] = PL_LEGEND_LINE;
        textColours[entry] = Ink;
        lineColours[entry] = entry == 0 ? Ink : FirstBand + entry - 1;
        lineStyles[entry] = 1;
        lineWidths[entry] = entry == 0 ? overallWidth : bandWidth;
    }
    PLFLT legendWidth = 0.0, legendHeight = 0.0;
    pllegend(&legendWidth, &legendHeight, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
             PL_POSITION_VIEWPORT | PL_POSITION_OUTSIDE | PL_POSITION_RIGHT, legendOffset, 0.0, legendLineLength,
             Background, Ink,
             1, 0, 0, entries, options, 0.8, 0.7, 2.2, 0.0, textColours, textPointers, nullptr, nullptr, nullptr,
             nullptr, lineColours, lineStyles, lineWidths, nullptr, nullptr, nullptr, nullptr);

    // Phase, with breaks where it wraps round.
    plvpor(plotLeft, plotRight, phaseBottom, phaseTop);
    drawFrame(xLeft, xRight, -180.0, 180.0, 90.0);
    auto withoutWrap = [](double previous, double next) { return std::fabs(next - previous) < 180.0; };
    drawCurves(logFrequency, measurement, &ResponseCurve::phaseDegrees, withoutWrap);
    plcol0(Ink);
    plmtex("l", 4.2, 0.5, 0.5, "Phase (°)");
    plmtex("b", 3.2, 0.5, 0.5, "Frequency (Hz)");

    plend();
    // PLplot answers the legend's width in the panel's widths.
    return (legendWidth - legendLineLength) * (plotRight - plotLeft);
}

} // namespace

void plotResponse(const ResponseMeasurement &measurement, const std::string &path, PlotFormat format) {
    const char *device = deviceFor(format);
    if (!deviceAvailable(device))
        throw ToolError(std::string("PLplot has no ") + device + " device (install plplot-driver-cairo)");

    // Long band descriptions make a wide legend: then the panels narrow to
    // leave it room, and the plot is drawn again over the first.
    const PLFLT texts = drawPlot(measurement, path, device, widestPlotRight);
    const PLFLT scaling = 1.0 + legendOffset + legendLineLength; // panel and legend parts that scale with it
    const PLFLT widest = (1.0 - pageMargin - plotLeft - texts) / scaling;
    if (plotLeft + widest >= widestPlotRight)
        return;
    drawPlot(measurement, path, device, plotLeft + widest);
}

} // namespace orvane::tool
