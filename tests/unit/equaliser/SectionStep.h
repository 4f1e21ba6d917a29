// One band filtering on its own, a sample at a time, for the tests of a single
// section: the module only ever filters the five bands in series.
#pragma once

#include "BandFilter.h"

// One Direct Form I output, with the history moved on as the cascade moves it.
inline double stepSection(BandFilter &band, double x) {
    const double y =
        BandFilter::directFormOutput(band.b0, band.b1, band.b2, band.a1, band.a2, x, band.x1, band.x2, band.y1, band.y2);
    band.x2 = band.x1;
    band.x1 = x;
    band.y2 = band.y1;
    band.y1 = y;
    return y;
}
