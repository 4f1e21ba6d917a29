// The drawing, into an image: the overall curve passes through the pixels its
// gains map to, at scale 1 and 2; bypass and Off are drawn differently.
#include "CurveView.h"
#include "EqualiserCurve.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

using namespace orvane::lv2;
using namespace orvane::lv2::ui;
using B = BandControl;

struct NoHost : PortWriter {
    void write(int32_t, float) override {}
    void touch(int32_t, bool) override {}
};

struct Pixel {
    double red, green, blue;
};

class Image {
public:
    Image(const Editor &editor, double sampleRate)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(editor.layout().windowWidth()),
                                             static_cast<int>(editor.layout().windowHeight())),
                  cairo_surface_destroy) {
        cairo_t *cr = cairo_create(surface.get());
        paintView(cr, editor, {sampleRate, true});
        cairo_destroy(cr);
        cairo_surface_flush(surface.get());
    }
    Pixel at(int x, int y) const {
        const unsigned char *data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        uint32_t word;
        std::memcpy(&word, data + y * stride + x * 4, sizeof word);
        return {((word >> 16) & 0xff) / 255.0, ((word >> 8) & 0xff) / 255.0, (word & 0xff) / 255.0};
    }
    // Whether a pixel of this colour lies within reach of (x, y).
    bool colourNear(double x, double y, Colour colour, int reach, double tolerance = 0.08) const {
        const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Pixel p = at(cx + dx, cy + dy);
                if (std::fabs(p.red - colour.red) < tolerance && std::fabs(p.green - colour.green) < tolerance &&
                    std::fabs(p.blue - colour.blue) < tolerance)
                    return true;
            }
        return false;
    }

private:
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t *)> surface;
};

class ViewPixels : public testing::TestWithParam<double> {
protected:
    ViewPixels() : editor(host) {
        const double scale = GetParam();
        editor.setGeometry(PlotGeometry(PlotGeometry::defaultWidth * scale, PlotGeometry::defaultHeight * scale, scale));
        set(0, B::gain, 8.0f);
        set(0, B::frequency, 100.0f);
        set(2, B::gain, -9.0f);
        set(2, B::bandwidth, 0.7f);
        set(4, B::type, 1.0f); // LoPass at 15 kHz: its fall runs off the plot's floor
    }
    void set(int32_t band, B control, float value) { editor.portChanged(bandPort(band, control), value); }

    NoHost host;
    Editor editor;
};

// Frequencies away from the handles, where only the curves are drawn.
const double probeHz[] = {20.0, 60.0, 300.0, 1200.0, 3000.0, 8000.0};

TEST_P(ViewPixels, TheOverallCurvePassesThroughItsGains) {
    const EqualiserCurve curve(editor.controls(), 48000.0);
    const Image image(editor, 48000.0);
    const PlotGeometry &g = editor.layout();
    for (double hz : probeHz) {
        const double db = curve.overallDb(hz);
        EXPECT_TRUE(image.colourNear(g.x(hz), g.y(db), overallColour, 2)) << hz << " Hz, " << db << " dB";
        // And not somewhere else: 3 dB off, the column holds no curve.
        EXPECT_FALSE(image.colourNear(g.x(hz), g.y(db + 3.0), overallColour, 1)) << hz << " Hz";
    }
}

TEST_P(ViewPixels, EachBandIsDrawnInItsColour) {
    // A boost and a cut side by side, so that each band's own curve runs
    // apart from the overall one.
    set(0, B::gain, 0.0f);
    set(1, B::frequency, 350.0f);
    set(1, B::gain, 10.0f);
    set(1, B::bandwidth, 3.0f);
    set(2, B::frequency, 700.0f);
    set(2, B::gain, -10.0f);
    set(2, B::bandwidth, 3.0f);
    const EqualiserCurve curve(editor.controls(), 48000.0);
    const Image image(editor, 48000.0);
    const PlotGeometry &g = editor.layout();
    const struct {
        int32_t band;
        double hz;
    } probes[] = {{1, 200.0}, {2, 1100.0}};
    for (const auto &probe : probes) {
        const double db = curve.bandDb(probe.band, probe.hz);
        ASSERT_GT(std::fabs(db - curve.overallDb(probe.hz)), 3.0);
        EXPECT_TRUE(image.colourNear(g.x(probe.hz), g.y(db), bandColour(probe.band), 2, 0.15))
            << "band " << probe.band + 1 << " at " << probe.hz << " Hz";
        EXPECT_FALSE(image.colourNear(g.x(probe.hz), g.y(db), overallColour, 1)) << probe.hz << " Hz";
    }
}

TEST_P(ViewPixels, BypassDrawsTheCurveGrey) {
    editor.portChanged(enabledPort, 0.0f);
    const EqualiserCurve curve(editor.controls(), 48000.0);
    const Image image(editor, 48000.0);
    const PlotGeometry &g = editor.layout();
    int grey = 0;
    for (double hz : probeHz) {
        const double db = curve.overallDb(hz);
        EXPECT_FALSE(image.colourNear(g.x(hz), g.y(db), overallColour, 2)) << hz << " Hz";
        grey += image.colourNear(g.x(hz), g.y(db), bypassedColour, 2) ? 1 : 0;
    }
    EXPECT_GE(grey, 4); // dashed: a probe may fall into a gap
}

TEST_P(ViewPixels, AnOffBandHasNoCurveAndAHollowHandle) {
    const PlotGeometry &g = editor.layout();
    const Point handle = editor.handle(2);
    EXPECT_TRUE(Image(editor, 48000.0).colourNear(handle.x - 4.0 * g.scale(), handle.y, bandColour(2), 1));
    set(2, B::type, 0.0f);
    const Image image(editor, 48000.0);
    const Point off = editor.handle(2);
    EXPECT_NEAR(off.y, g.y(0.0), 1e-9);
    EXPECT_FALSE(image.colourNear(off.x - 4.0 * g.scale(), off.y, bandColour(2), 1, 0.15));
    // Its old dip is gone from the overall curve.
    EXPECT_TRUE(image.colourNear(g.x(2000.0 * 1.3), g.y(0.0), overallColour, 2));
}

INSTANTIATE_TEST_SUITE_P(Scales, ViewPixels, testing::Values(1.0, 2.0),
                         [](const testing::TestParamInfo<double> &scale) { return "Scale" + std::to_string(static_cast<int>(scale.param)); });

} // namespace
