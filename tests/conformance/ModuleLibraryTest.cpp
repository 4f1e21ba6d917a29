// Loading the module library by path, as a host does, and what it exports.
#include "LoadedModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace orvane::conformance;
using orvane::host::LoadError;
using orvane::host::ModuleLibrary;

namespace {

// The error a load fails with; empty when the load succeeds.
std::string loadFailure(const std::string &path) {
    try {
        const ModuleLibrary library(path);
    } catch (const LoadError &error) {
        // The text is copied into the returned string here, before the caught error goes out of
        // scope.
        return error.what();
    }
    return {};
}

} // namespace

TEST(ModuleLibrary, BesideTheExecutableResolvesBothExports) {
    const ModuleLibrary &library = loadedModule();
    EXPECT_NE(library.getModuleProperties(), nullptr);
    EXPECT_NE(library.makeModule(), nullptr);
    // The lookup by name has to give the very address the library resolved, which also shows that
    // findSymbol finds what is exported; without that, the null results expected in the next test
    // would prove little.
    EXPECT_EQ(library.findSymbol("getModuleProperties"), reinterpret_cast<void *>(library.getModuleProperties()));
}

TEST(ModuleLibrary, ExportsNothingOfItsInsides) {
    // Names of the library's own globals and entry points, unmangled in both object formats.
    for (const char *name : {"radiansPerHertz", "antiDenormalOffset", "moduleIdentity", "bandTypeList", "DllMain",
                             "dispatchEntry", "eventEntry"}) {
        EXPECT_EQ(loadedModule().findSymbol(name), nullptr) << name;
    }
}

TEST(ModuleLibrary, FailuresNameThePathAndTheReasonOnOneLine) {
    // The inner block closes the stream, so the text is on disk before the load is tried.
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "orvane-conformance-not-a-library";
    {
        std::ofstream text(scratch, std::ios::binary);
        text << "this is text, not a library\n";
    }
    // The last row is a real library that loads but exports just foreignEntry, so its message must
    // name the entry point that was looked for.
    const struct {
        const char *what;
        std::string path;
        const char *reason;
    } failures[] = {
        {"missing file", besideExecutable("no-such-module-library"), "no such file"},
        {"not a library", scratch.string(), ""},
        {"no entry points", besideExecutable(FOREIGN_LIBRARY_FILE), "getModuleProperties"},
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.what);
        const std::string message = loadFailure(failure.path);
        ASSERT_FALSE(message.empty()) << "loaded";
        EXPECT_NE(message.find(failure.path), std::string::npos) << message;
        // An empty reason is found at position 0 of any message, so the text file is held to no
        // wording, just to its path and to one line.
        EXPECT_NE(message.find(failure.reason), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    std::filesystem::remove(scratch);
}
