/*
 * Loads a module library by path, through LoadLibrary on Windows and dlopen elsewhere, and looks
 * up the two functions the host needs from it. Both platforms supply helpers of the same names,
 * which keeps the class itself free of conditionals. Construction either ends with the handle and
 * both functions set or throws LoadError with nothing left open. The free functions at the end
 * give the library's path beside the running executable.
 */
#include "ModuleLibrary.h"

#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orvane::host {

namespace {

std::string cannotLoad(const std::string &path, const std::string &reason) {
    return "cannot load module library " + path + ": " + reason;
}

#if defined(_WIN32)

std::string lastErrorText() {
    // Read before anything else, because a later system call may replace the code.
    const DWORD code = GetLastError();
    char *text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string reason = length > 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    // System messages end in a line break, which would split the error code from its text.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    if (reason.empty()) reason = "not a loadable library";
    return reason + " (error " + std::to_string(code) + ")";
}

void *openLibrary(const std::string &path) {
    return static_cast<void *>(LoadLibraryA(path.c_str()));
}

void closeLibrary(void *handle) { FreeLibrary(static_cast<HMODULE>(handle)); }

void *librarySymbol(void *handle, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

std::string openFailure(const std::string &) { return lastErrorText(); }

#else

// RTLD_NOW makes unresolved functions fail here rather than at their first call; RTLD_LOCAL keeps
// the module's symbols from satisfying libraries loaded later.
void *openLibrary(const std::string &path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void closeLibrary(void *handle) { dlclose(handle); }

void *librarySymbol(void *handle, const char *name) { return dlsym(handle, name); }

// dlerror() usually starts with the path again; keep the message to one mention.
std::string openFailure(const std::string &path) {
    // Reading dlerror also clears it, so it is called once and kept.
    const char *error = dlerror();
    std::string reason = error != nullptr ? error : "not a loadable library";
    const std::string prefix = path + ": ";
    // For the path /tmp/a.so, "/tmp/a.so: invalid ELF header" becomes "invalid ELF header".
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    return reason;
}

#endif

} // namespace

ModuleLibrary::ModuleLibrary(const std::string &path) : libraryPath(path) {
    std::error_code error;
    // The error_code overload does not throw; a check that fails is reported as a missing file.
    if (!std::filesystem::exists(path, error)) throw LoadError(cannotLoad(path, "no such file"));
    handle = openLibrary(path);
    if (handle == nullptr) throw LoadError(cannotLoad(path, openFailure(path)));

    getProperties = reinterpret_cast<GetModulePropertiesFunction>(findSymbol("getModuleProperties"));
    make = reinterpret_cast<MakeModuleFunction>(findSymbol("makeModule"));
    const char *missing = getProperties == nullptr ? "getModuleProperties" : make == nullptr ? "makeModule" : nullptr;
    if (missing != nullptr) {
        // The destructor does not run when a constructor throws, so the library is closed here.
        closeLibrary(handle);
        handle = nullptr;
        throw LoadError(cannotLoad(path, std::string("it does not export ") + missing));
    }
}

ModuleLibrary::~ModuleLibrary() {
    if (handle != nullptr) closeLibrary(handle);
}

void *ModuleLibrary::findSymbol(const char *name) const {
    if (handle == nullptr || name == nullptr) return nullptr;
    return librarySymbol(handle, name);
}

std::string moduleLibraryFileName() {
#if defined(_WIN32)
    return "orvane.dll";
#else
    return "liborvane.so";
#endif
}

std::string moduleLibraryBesideExecutable() {
#if defined(_WIN32)
    std::string executable(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
        if (length == 0) return moduleLibraryFileName();
        // A truncated name returns the full buffer size, so only a smaller length means the whole
        // path fitted.
        if (length < executable.size()) {
            executable.resize(length);
            break;
        }
        executable.resize(executable.size() * 2); // truncated: try again with more room
    }
    const std::string::size_type slash = executable.find_last_of("\\/");
    if (slash == std::string::npos) return moduleLibraryFileName();
    // Keeps the slash: C:\t\host.exe gives C:\t\orvane.dll.
    return executable.substr(0, slash + 1) + moduleLibraryFileName();
#else
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without a readable link the bare file name is returned, which the constructor's existence
    // check takes relative to the current directory.
    if (error) return moduleLibraryFileName();
    return (executable.parent_path() / moduleLibraryFileName()).string();
#endif
}

} // namespace orvane::host
