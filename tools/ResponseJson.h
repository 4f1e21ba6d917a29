// The measured response as JSON for other programs: the frequencies, the
// overall curve and each band's own with the settings it was designed with.
// Magnitudes that are not finite (the floor of a notch) are null.
#pragma once

#include "Response.h"

#include <ostream>

namespace orvane::tool {

void writeResponseJson(const ResponseMeasurement &measurement, std::ostream &stream);

} // namespace orvane::tool
