// The response at a glance on a terminal: the overall magnitude at octave
// steps, as figures and as a bar either side of 0 dB.
#pragma once

#include "Response.h"

#include <ostream>
#include <vector>

namespace orvane::tool {

// The frequencies the text view shows: octaves from 31.25 Hz and the band
// frequencies, up to Nyquist.
std::vector<double> glanceFrequencies(double sampleRate, const EqualiserDesign &design);

void writeResponseText(const ResponseMeasurement &measurement, std::ostream &stream);

} // namespace orvane::tool
