// Draws the whole view with cairo: the grid and its labels, each band's
// curve in its colour, the overall curve, the handles, the band readout,
// the bypass switch and the open menu or value entry. The same drawing goes
// to the window and, in the tests, to an image.
#pragma once

#include "Editor.h"

#include <cairo.h>

namespace orvane::lv2::ui {

struct Colour {
    double red, green, blue;
};

Colour bandColour(int32_t band);
// The overall curve: the one white thing in the plot, so it can be found.
constexpr Colour overallColour = {0.96, 0.96, 0.96};
constexpr Colour bypassedColour = {0.55, 0.55, 0.55};

struct ViewRate {
    double sampleRate;
    bool fromHost; // false: the host told none, and this is assumed
};

void paintView(cairo_t *cr, const Editor &editor, ViewRate rate);

} // namespace orvane::lv2::ui
