// A module library loaded by path, as a host loads it: dlopen or LoadLibrary,
// then the two exports resolved by name.
#pragma once

#include "exports.h"

#include <stdexcept>
#include <string>

namespace orvane::host {

class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ModuleLibrary {
public:
    // Throws LoadError naming the path and the reason (not found, not a
    // library, an export missing).
    explicit ModuleLibrary(const std::string &path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    const std::string &path() const { return libraryPath; }
    GetModulePropertiesFunction getModuleProperties() const { return getProperties; }
    MakeModuleFunction makeModule() const { return make; }

    // Resolves any other symbol by name; null when absent. For tests that check
    // what the library does and does not export.
    void *findSymbol(const char *name) const;

private:
    std::string libraryPath;
    void *handle = nullptr;
    GetModulePropertiesFunction getProperties = nullptr;
    MakeModuleFunction make = nullptr;
};

// The file name of the module library as built for this platform:
// liborvane.so or orvane.dll.
std::string moduleLibraryFileName();

// The module library in the directory of the running executable, where the
// build puts it.
std::string moduleLibraryBesideExecutable();

} // namespace orvane::host
