/*
 * Checks a path, loads the library behind it, and returns it only once its properties identify it
 * as the expected kind. Each failure on the way becomes a ToolError naming the path or carrying
 * the loader's own text. On a throw after loading, the unique_ptr releases the library.
 */
#include "OrvaneLibrary.h"

#include "ToolError.h"

#include <cstring>
#include <filesystem>

namespace orvane::tool {

namespace {

constexpr const char *expectedIdentifier = "Orvane";

} // namespace

std::unique_ptr<host::ModuleLibrary> loadOrvaneLibrary(const std::string &path) {
    std::error_code ignored;
    // A query that fails, for example for lack of permission, answers false and is reported as not
    // found.
    if (!std::filesystem::exists(path, ignored))
        throw ToolError("module library " + path + " not found (build the native preset, or pass --module PATH)");
    if (std::filesystem::is_directory(path, ignored))
        throw ToolError("module library " + path + " is a directory, not a library");

    std::unique_ptr<host::ModuleLibrary> library;
    try {
        // A bare file name would send the loader searching the system's
        // library path instead of the directory the user meant.
        library = std::make_unique<host::ModuleLibrary>(std::filesystem::absolute(path).string());
    } catch (const host::LoadError &error) {
        throw ToolError(error.what());
    }

    // Zeroed first, so a library that answers without filling it in leaves a null identifier, not
    // a stray pointer.
    ModuleInfo info{};
    const int32_t answer = library->getModuleProperties()(0, &info);
    if (answer != 1)
        throw ToolError("module library " + path + " is not an Orvane module (getModuleProperties(0) answered " +
                        std::to_string(answer) + ")");
    // Only an answer of 1 promises that identifier is a text.
    const std::string identifier =
        info.identifier != nullptr ? std::string(info.identifier, strnlen(info.identifier, 64)) : std::string();
    // Both the identifier and the framework number have to match. The identifier was read up to 64
    // characters at most, so a text without a terminator cannot run on, and a null one appears as
    // empty in the message.
    if (info.identifier == nullptr || identifier != expectedIdentifier ||
        info.frameworkNumber != MODULE_FRAMEWORK_NUMBER)
        throw ToolError("module library " + path + " is not an Orvane module (identifier \"" + identifier +
                        "\", framework number " + std::to_string(info.frameworkNumber) + ")");
    return library;
}

} // namespace orvane::tool
