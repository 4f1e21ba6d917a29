// A failure the user can act on. main prints it as one line and exits non-zero,
// so the message names the file, option or value at fault.
#pragma once

#include <stdexcept>

namespace orvane::tool {

class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace orvane::tool
