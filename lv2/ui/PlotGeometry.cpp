/*
 * Lays out the window once, in the constructor, and then converts between hertz or decibels and
 * pixels against the stored plot frame. x and frequencyAt are inverses of each other, as are y and
 * gainAt, so both of a pair must change together.
 */
#include "PlotGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::lv2::ui {

namespace {

// Margins at scale 1: gain labels on the left, frequency labels and the band
// readout below.
constexpr double leftMargin = 40.0;
constexpr double rightMargin = 12.0;
constexpr double topMargin = 30.0;
constexpr double labelHeight = 18.0;
constexpr double readoutHeight = 50.0;

} // namespace

PlotGeometry::PlotGeometry(double windowWidth, double windowHeight, double scale)
    : width(windowWidth), height(windowHeight), scaleFactor(scale > 0.0 ? scale : 1.0) {
    const double s = scaleFactor;
    // At least one pixel, however small the window, so that frequencyAt and gainAt do not divide
    // by zero.
    const double plotWidth = std::max(1.0, width - (leftMargin + rightMargin) * s);
    const double plotHeight = std::max(1.0, height - (topMargin + labelHeight + readoutHeight) * s);
    plotArea = {leftMargin * s, topMargin * s, plotWidth, plotHeight};
    readoutArea = {leftMargin * s, (topMargin + labelHeight) * s + plotHeight, plotWidth, readoutHeight * s};
    bypassArea = {leftMargin * s, 5.0 * s, 76.0 * s, 20.0 * s};
}

double PlotGeometry::x(double frequencyHz) const {
    // Equal ratios take equal widths: 10 Hz falls on the left edge, 20000 Hz on the right and
    // about 447 Hz halfway.
    return plotArea.left + plotArea.width * std::log(frequencyHz / lowestHz) / std::log(highestHz / lowestHz);
}

double PlotGeometry::frequencyAt(double px) const {
    return lowestHz * std::exp((px - plotArea.left) / plotArea.width * std::log(highestHz / lowestHz));
}

double PlotGeometry::y(double gainDb) const {
    // Pixels grow downwards: +24 dB is the top edge, 0 dB the middle, -24 dB the bottom.
    return plotArea.top + plotArea.height * (rangeDb - gainDb) / (2.0 * rangeDb);
}

double PlotGeometry::gainAt(double py) const {
    return rangeDb - (py - plotArea.top) / plotArea.height * 2.0 * rangeDb;
}

Rectangle PlotGeometry::readout(int band) const {
    const double cell = readoutArea.width / 5.0;
    return {readoutArea.left + cell * band, readoutArea.top, cell, readoutArea.height};
}

} // namespace orvane::lv2::ui
