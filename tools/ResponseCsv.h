// The measured response as a table: one row per frequency, magnitude and
// phase of the whole equaliser and of each band alone.
#pragma once

#include "Response.h"

#include <ostream>
#include <string>

namespace orvane::tool {

// The table on a stream, e.g. standard output.
void writeResponseCsv(const ResponseMeasurement &measurement, std::ostream &stream);

// Throws ToolError when the file cannot be written completely.
void writeResponseCsv(const ResponseMeasurement &measurement, const std::string &path,
                      const std::string &shownAs);

} // namespace orvane::tool
