// Loads a module library and makes sure it is an Orvane module before any
// instance is made: a host that trusts a foreign library's records would crash.
#pragma once

#include "ModuleLibrary.h"

#include <memory>
#include <string>

namespace orvane::tool {

// Throws ToolError when the file is missing, is not a loadable library, lacks
// an export, or does not answer getModuleProperties as Orvane does.
std::unique_ptr<host::ModuleLibrary> loadOrvaneLibrary(const std::string &path);

} // namespace orvane::tool
