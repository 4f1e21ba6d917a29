// Where things go in the window: the plot's frame, the frequency axis (log,
// 10 Hz to 20 kHz) and the gain axis, in the window's pixels. Sizes scale
// with the host's scale factor, so the view looks alike on dense screens.
#pragma once

namespace orvane::lv2::ui {

struct Rectangle {
    double left, top, width, height;
    bool contains(double x, double y) const {
        return x >= left && x < left + width && y >= top && y < top + height;
    }
};

class PlotGeometry {
public:
    static constexpr double lowestHz = 10.0;
    static constexpr double highestHz = 20000.0;
    static constexpr double rangeDb = 24.0; // the plot shows ±rangeDb
    // The smallest window, in pixels at scale 1, in which everything fits.
    static constexpr int minimumWidth = 420;
    static constexpr int minimumHeight = 260;
    static constexpr int defaultWidth = 720;
    static constexpr int defaultHeight = 380;

    PlotGeometry(double windowWidth, double windowHeight, double scale);

    double x(double frequencyHz) const;
    double frequencyAt(double x) const;
    double y(double gainDb) const;
    double gainAt(double y) const;

    const Rectangle &plot() const { return plotArea; }
    // Five text cells below the plot, one per band.
    Rectangle readout(int band) const;
    Rectangle bypassButton() const { return bypassArea; }
    double scale() const { return scaleFactor; }
    double windowWidth() const { return width; }
    double windowHeight() const { return height; }

private:
    double width, height, scaleFactor;
    Rectangle plotArea;
    Rectangle readoutArea;
    Rectangle bypassArea;
};

} // namespace orvane::lv2::ui
