// A failure the user can act on. main prints it as one line and exits non-zero,
// so the message names the file, option or value at fault.
#pragma once

#include <stdexcept>

namespace orvane::tool {

class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command line that cannot be run as given: a malformed or out-of-range
// option value, or options that contradict each other. Exit status 2.
class UsageError : public ToolError {
public:
    using ToolError::ToolError;
};

} // namespace orvane::tool
