/*
 * Paints the editor's state in layers, back to front, reading the Editor without changing it.
 * paintView() clears the window and sets the font, then draws the grid, curves, handles, readout,
 * header and menu, so that each layer covers the ones before it. Positions come from the editor's
 * PlotGeometry and lengths are multiplied by its scale. The layers share one cairo context: a
 * font, dash or current point left behind by one reaches the next, so the order of the calls
 * matters beyond what covers what.
 */
#include "CurveView.h"

#include "EqualiserCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace orvane::lv2::ui {

namespace {

constexpr Colour background = {0.11, 0.12, 0.14};
constexpr Colour plotBackground = {0.15, 0.16, 0.19};
constexpr Colour gridMajor = {0.30, 0.32, 0.36};
constexpr Colour gridMinor = {0.20, 0.21, 0.25};
constexpr Colour labelColour = {0.62, 0.64, 0.68};
constexpr Colour offColour = {0.45, 0.45, 0.48};
constexpr double fontSize = 11.0;
// At scale 1. Editor.cpp has a hit radius of the same value, and the two must stay equal for a
// handle to be grabbed where it is seen.
constexpr double handleRadius = 8.0;

void setColour(cairo_t *cr, Colour c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, alpha); }

void rectangle(cairo_t *cr, const Rectangle &r) { cairo_rectangle(cr, r.left, r.top, r.width, r.height); }

// The align value is the share of the text's width that lies left of x: 0 starts at x, 0.5 centres
// on it, 1 ends there. y is the baseline. The width is measured in the font currently set, so
// callers choose the font first.
void text(cairo_t *cr, double x, double y, const std::string &s, double align = 0.0) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, s.c_str(), &extents);
    cairo_move_to(cr, x - align * extents.x_advance, y);
    cairo_show_text(cr, s.c_str());
}

void drawGrid(cairo_t *cr, const PlotGeometry &g) {
    const Rectangle &plot = g.plot();
    const double s = g.scale();
    cairo_set_line_width(cr, 1.0 * s);
    // Each decade gives lines at 1 to 9 times its start, and those at 1, 2 and 5 are brighter and
    // labelled: 100, 200 and 500, for example. The break leaves only the inner loop; the outer one
    // ends by its own condition.
    for (double decade = 10.0; decade < PlotGeometry::highestHz; decade *= 10.0) {
        for (int step = 1; step <= 9; ++step) {
            const double hz = decade * step;
            if (hz > PlotGeometry::highestHz) break;
            const bool major = step == 1 || step == 2 || step == 5;
            setColour(cr, major ? gridMajor : gridMinor);
            // A line one pixel wide must be centred on a half pixel to fill a single column; on a
            // whole number it would blur over two.
            const double x = std::round(g.x(hz)) + 0.5;
            cairo_move_to(cr, x, plot.top);
            cairo_line_to(cr, x, plot.top + plot.height);
            cairo_stroke(cr);
            if (!major) continue;
            char label[16];
            // %g drops trailing zeros, so 2000 Hz reads "2k" and not "2.000k".
            if (hz >= 1000.0) std::snprintf(label, sizeof label, "%gk", hz / 1000.0);
            else std::snprintf(label, sizeof label, "%g", hz);
            setColour(cr, labelColour);
            text(cr, x, plot.top + plot.height + 13.0 * s, label, 0.5);
        }
    }
    // The 0 dB line is found by an exact comparison, which works as long as rangeDb is a multiple
    // of the 6 dB step.
    for (double db = -PlotGeometry::rangeDb; db <= PlotGeometry::rangeDb; db += 6.0) {
        const double y = std::round(g.y(db)) + 0.5;
        setColour(cr, db == 0.0 ? labelColour : gridMajor, db == 0.0 ? 0.7 : 1.0);
        cairo_move_to(cr, plot.left, y);
        cairo_line_to(cr, plot.left + plot.width, y);
        cairo_stroke(cr);
        char label[16];
        std::snprintf(label, sizeof label, "%+g", db);
        setColour(cr, labelColour);
        text(cr, plot.left - 5.0 * s, y + 4.0 * s, db == 0.0 ? "0 dB" : label, 1.0);
    }
}

// One point per pixel column, up to the highest frequency the rate can carry.
template <class Gain> void tracePath(cairo_t *cr, const PlotGeometry &g, double nyquist, Gain gainAt) {
    // Only builds the path; the caller fills or strokes it. If even the first column is at or
    // above the Nyquist frequency, no point is added.
    const Rectangle &plot = g.plot();
    // The clamp also keeps infinite values out of cairo's coordinates. The extra 6 dB puts the
    // flat, clamped stretch beyond the plot's edge, where the clip in drawCurves() hides it.
    const double limitDb = PlotGeometry::rangeDb + 6.0; // off the plot, clipped
    bool first = true;
    for (double x = plot.left; x <= plot.left + plot.width; x += 1.0) {
        const double hz = g.frequencyAt(std::min(x, plot.left + plot.width));
        // At a rate of 44100 Hz, for example, the curve ends before 22050 Hz even if the axis goes
        // on.
        if (hz >= nyquist) break;
        const double db = std::clamp(gainAt(hz), -limitDb, limitDb); // a notch's centre is −∞
        if (first) cairo_move_to(cr, x, g.y(db));
        else cairo_line_to(cr, x, g.y(db));
        first = false;
    }
}

void drawCurves(cairo_t *cr, const Editor &editor, ViewRate rate) {
    const PlotGeometry &g = editor.layout();
    const Rectangle &plot = g.plot();
    const double s = g.scale();
    // Built once per painting from the current controls, then asked for every pixel column of
    // every curve.
    const EqualiserCurve curve(editor.controls(), rate.sampleRate);
    const double nyquist = rate.sampleRate / 2.0;
    cairo_save(cr);
    rectangle(cr, plot);
    cairo_clip(cr);
    for (int band = 0; band < bandCount; ++band) {
        if (curve.section(band).off()) continue;
        const auto gain = [&](double hz) { return curve.bandDb(band, hz); };
        const double alpha = editor.selectedBand() == band ? 0.30 : 0.14;
        tracePath(cr, g, nyquist, gain);
        // Turns the open curve into an area: down or up to the 0 dB line where the curve ends,
        // then back along that line to the left edge. Boosts and cuts are thus both shaded towards
        // 0 dB.
        cairo_line_to(cr, std::min(g.x(nyquist), plot.left + plot.width), g.y(0.0));
        cairo_line_to(cr, plot.left, g.y(0.0));
        cairo_close_path(cr);
        setColour(cr, bandColour(band), alpha);
        cairo_fill(cr);
        // Traced a second time because cairo_fill() used up the path, and because stroking the
        // closed shape would also draw its sides and the 0 dB line.
        tracePath(cr, g, nyquist, gain);
        setColour(cr, bandColour(band), 0.9);
        cairo_set_line_width(cr, 1.5 * s);
        cairo_stroke(cr);
    }
    const bool enabled = editor.controls().enabled();
    // Comes after the bands, so that their fills do not tint it.
    tracePath(cr, g, nyquist, [&](double hz) { return curve.overallDb(hz); });
    cairo_set_line_width(cr, 2.5 * s);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (!enabled) {
        const double dashes[] = {6.0 * s, 4.0 * s};
        cairo_set_dash(cr, dashes, 2, 0.0);
    }
    setColour(cr, enabled ? overallColour : bypassedColour);
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_restore(cr);
}

void drawHandles(cairo_t *cr, const Editor &editor) {
    const double s = editor.layout().scale();
    cairo_set_font_size(cr, 9.0 * s);
    for (int band = 0; band < bandCount; ++band) {
        const Point p = editor.handle(band);
        const bool off = editor.controls().type(band) == offType;
        // A hovered handle grows from 8 to 9.2 pixels at scale 1, but only on screen: the hit test
        // in the editor keeps its radius.
        const double radius = handleRadius * s * (editor.hoveredBand() == band ? 1.15 : 1.0);
        // The number drawn for the previous handle leaves a current point behind, and cairo_arc()
        // would join it to this circle with a line.
        cairo_new_path(cr);
        cairo_arc(cr, p.x, p.y, radius, 0.0, 2.0 * M_PI);
        if (off) {
            setColour(cr, background, 0.8);
            // The circle is kept in the path, as the same outline is stroked further down.
            cairo_fill_preserve(cr);
            const double dashes[] = {2.0 * s, 2.0 * s};
            cairo_set_dash(cr, dashes, 2, 0.0);
            setColour(cr, offColour);
        } else {
            setColour(cr, bandColour(band));
            cairo_fill_preserve(cr);
            setColour(cr, background);
        }
        cairo_set_line_width(cr, (editor.selectedBand() == band ? 2.5 : 1.2) * s);
        // A selected band that is off keeps its grey dashes and shows the selection by the thicker
        // line alone.
        if (editor.selectedBand() == band && !off) setColour(cr, overallColour);
        cairo_stroke(cr);
        // Without this the dashes would carry over to the next handle and to the later layers.
        cairo_set_dash(cr, nullptr, 0, 0.0);
        setColour(cr, off ? offColour : background);
        text(cr, p.x, p.y + 3.2 * s, std::to_string(band + 1), 0.5);
    }
}

void drawReadout(cairo_t *cr, const Editor &editor) {
    const PlotGeometry &g = editor.layout();
    const ControlValues &values = editor.controls();
    const double s = g.scale();
    for (int band = 0; band < bandCount; ++band) {
        const Rectangle cell = g.readout(band);
        const int32_t type = values.type(band);
        const bool off = type == offType;
        if (editor.selectedBand() == band) {
            setColour(cr, plotBackground);
            rectangle(cr, cell);
            cairo_fill(cr);
        }
        setColour(cr, off ? offColour : bandColour(band));
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, fontSize * s);
        text(cr, cell.left + 4.0 * s, cell.top + 14.0 * s, std::to_string(band + 1) + " " + typeLabel(type));
        cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, (fontSize - 1.0) * s);
        const Editor::Entry &entry = editor.entry();
        // The clip keeps a long line or typed text from running into the neighbouring cell. The
        // restore below must match it before the next cell is drawn.
        cairo_save(cr);
        rectangle(cr, cell);
        cairo_clip(cr);
        if (entry.active && entry.band == band) {
            // Indexed by the value of the BandControl, so the order here must follow that
            // enumeration.
            static const char *const units[] = {"type", "Hz", "dB", "oct", "S"};
            setColour(cr, overallColour);
            text(cr, cell.left + 4.0 * s, cell.top + 29.0 * s,
                 std::string(units[static_cast<int>(entry.control)]) + ": " + entry.text + "_");
        } else {
            // A peak at 1000 Hz with 3 dB reads "1.00 kHz  +3.0 dB", with its bandwidth on the
            // line below. Types without gain leave that part out, whatever the gain port holds.
            std::string line = formatFrequency(values.limited(band, BandControl::frequency));
            if (typeHasGain(type)) line += "  " + formatGain(values.limited(band, BandControl::gain));
            setColour(cr, off ? offColour : labelColour);
            text(cr, cell.left + 4.0 * s, cell.top + 29.0 * s, line);
            text(cr, cell.left + 4.0 * s, cell.top + 43.0 * s,
                 formatWidth(type, values.limited(band, BandControl::bandwidth),
                             values.limited(band, BandControl::slope)));
        }
        cairo_restore(cr);
    }
}

void drawHeader(cairo_t *cr, const Editor &editor, ViewRate rate) {
    const PlotGeometry &g = editor.layout();
    const double s = g.scale();
    const bool enabled = editor.controls().enabled();
    const Rectangle button = g.bypassButton();
    setColour(cr, enabled ? Colour{0.22, 0.45, 0.30} : Colour{0.50, 0.30, 0.18});
    rectangle(cr, button);
    cairo_fill(cr);
    setColour(cr, overallColour);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, fontSize * s);
    text(cr, button.left + button.width / 2.0, button.top + 14.0 * s, enabled ? "Active" : "Bypassed", 0.5);
    char label[64];
    // A rate of 44100 Hz reads "44.1 kHz"; the suffix tells the user that the curves rest on an
    // assumed rate.
    std::snprintf(label, sizeof label, "Orvane  ·  %g kHz%s", rate.sampleRate / 1000.0,
                  rate.fromHost ? "" : " (assumed)");
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    setColour(cr, labelColour);
    text(cr, g.plot().left + g.plot().width, button.top + 14.0 * s, label, 1.0);
}

void drawMenu(cairo_t *cr, const Editor &editor) {
    const Editor::Menu &menu = editor.menu();
    if (!menu.open) return;
    const double s = editor.layout().scale();
    const int32_t current = editor.controls().type(menu.band);
    cairo_set_font_size(cr, fontSize * s);
    // The item's index is also the type's port value, so it can be compared with the current type
    // and passed to typeLabel() directly. Hovering takes precedence over marking the current type.
    for (int item = 0; item < Editor::menuItemCount; ++item) {
        const Rectangle r = editor.menuItem(item);
        const bool hovered = item == menu.hoveredItem;
        setColour(cr, hovered ? Colour{0.25, 0.40, 0.60} : item == current ? gridMajor : plotBackground);
        rectangle(cr, r);
        cairo_fill(cr);
        setColour(cr, item == offType ? offColour : overallColour);
        text(cr, r.left + 8.0 * s, r.top + 13.0 * s, typeLabel(item));
    }
    // The rows are equally high and stacked without gaps, so the first one stretched by their
    // number frames the whole menu.
    Rectangle whole = editor.menuItem(0);
    whole.height *= Editor::menuItemCount;
    setColour(cr, labelColour);
    cairo_set_line_width(cr, 1.0 * s);
    rectangle(cr, whole);
    cairo_stroke(cr);
}

} // namespace

// The band is used as an index without a check. If bandCount grows, colours must be added here
// too, or the new bands come out black.
Colour bandColour(int32_t band) {
    static const Colour colours[bandCount] = {
        {0.94, 0.60, 0.20}, {0.72, 0.82, 0.25}, {0.25, 0.78, 0.85}, {0.50, 0.58, 0.96}, {0.88, 0.38, 0.75}};
    return colours[band];
}

void paintView(cairo_t *cr, const Editor &editor, ViewRate rate) {
    const PlotGeometry &g = editor.layout();
    setColour(cr, background);
    cairo_paint(cr);
    setColour(cr, plotBackground);
    rectangle(cr, g.plot());
    cairo_fill(cr);
    // drawGrid() relies on this font entirely, and drawHandles() changes only the size, so both
    // need it set before they run.
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, (fontSize - 1.0) * g.scale());
    drawGrid(cr, g);
    drawCurves(cr, editor, rate);
    drawHandles(cr, editor);
    drawReadout(cr, editor);
    drawHeader(cr, editor, rate);
    drawMenu(cr, editor);
}

} // namespace orvane::lv2::ui
