/*
 * Keeps the module library in a function-local static, and builds neighbouring paths by swapping
 * the file name at the end of its path.
 */
#include "LoadedModule.h"

namespace orvane::conformance {

const host::ModuleLibrary &loadedModule() {
    static const host::ModuleLibrary library(host::moduleLibraryBesideExecutable());
    return library;
}

std::string besideExecutable(const std::string &fileName) {
    const std::string library = host::moduleLibraryBesideExecutable();
    return library.substr(0, library.size() - host::moduleLibraryFileName().size()) + fileName;
}

} // namespace orvane::conformance
