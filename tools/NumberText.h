// Numbers typed by the user, read in the C locale whatever the environment says.
#pragma once

#include <cstdint>
#include <string>

namespace orvane::tool {

// The whole text must be one decimal number (a leading '+' allowed) that is
// finite as a 32-bit float, since every value ends up in float samples.
// Throws ToolError naming `what` otherwise.
double parseFiniteNumber(const std::string &text, const std::string &what);

// The whole text must be an integer in [minimum, maximum].
int64_t parseInteger(const std::string &text, const std::string &what, int64_t minimum, int64_t maximum);

// Shortest text that reads back as the same double; for messages and legends.
std::string formatNumber(double value);

} // namespace orvane::tool
