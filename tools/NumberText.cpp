/*
 * Converts between text and numbers with from_chars and to_chars, which ignore the locale, so a
 * decimal point stays a point everywhere. Both parsers demand that the whole text is consumed, so
 * "6dB" and " 6" are refused.
 */
#include "NumberText.h"

#include "ToolError.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace orvane::tool {

namespace {

// from_chars takes no '+', but "+6" is how people write a boost.
const char *skipPlus(const std::string &text) {
    const char *first = text.data();
    // "+6" is read from the 6. A lone "+" and "+-6" keep their plus, so from_chars rejects them;
    // without the second test "+-6" would read as -6.
    if (!text.empty() && text[0] == '+' && text.size() > 1 && text[1] != '-')
        ++first;
    return first;
}

} // namespace

double parseFiniteNumber(const std::string &text, const std::string &what) {
    const char *first = skipPlus(text);
    const char *last = text.data() + text.size();
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (text.empty() || error == std::errc::invalid_argument || end != last)
        throw ToolError(what + ": '" + text + "' is not a number");
    // from_chars accepts "inf" and "nan", so they have to be caught here. 1e39 fits a double but
    // exceeds the largest float, and is refused as well.
    if (error == std::errc::result_out_of_range || !std::isfinite(value) ||
        std::fabs(value) > std::numeric_limits<float>::max())
        throw ToolError(what + ": '" + text + "' is not a finite number");
    return value;
}

int64_t parseInteger(const std::string &text, const std::string &what, int64_t minimum, int64_t maximum) {
    const char *first = skipPlus(text);
    const char *last = text.data() + text.size();
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    const std::string range = std::to_string(minimum) + " to " + std::to_string(maximum);
    if (text.empty() || error == std::errc::invalid_argument || end != last)
        throw ToolError(what + ": '" + text + "' is not a whole number (expected " + range + ")");
    // On overflow from_chars leaves value at 0, which could lie inside the range, so the error
    // code has to be tested too.
    if (error == std::errc::result_out_of_range || value < minimum || value > maximum)
        throw ToolError(what + ": " + text + " is out of range (expected " + range + ")");
    return value;
}

std::string formatNumber(double value) {
    char text[64];
    // The shortest form of a double needs at most 24 characters, so the buffer has room to spare.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

} // namespace orvane::tool
