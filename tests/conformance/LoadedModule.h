// The module library built beside the running test executable, loaded once
// per process through the host emulator.
#pragma once

#include "ModuleLibrary.h"

#include <string>

namespace orvane::conformance {

// Throws LoadError (failing the asking test) when the library cannot be loaded.
const host::ModuleLibrary &loadedModule();

// A file in the directory of the running executable.
std::string besideExecutable(const std::string &fileName);

} // namespace orvane::conformance
