// The measured response drawn with PLplot: magnitude in dB over a log
// frequency axis with the overall curve and each band's own, phase below it,
// and a legend naming each band's settings.
#pragma once

#include "Response.h"

#include <string>

namespace orvane::tool {

enum class PlotFormat { Png, Svg };

// From the target's extension (.png or .svg); throws ToolError otherwise.
PlotFormat plotFormatFor(const std::string &target);

// Draws into path; throws ToolError when PLplot lacks the cairo driver.
void plotResponse(const ResponseMeasurement &measurement, const std::string &path, PlotFormat format);

} // namespace orvane::tool
