// Exports the two entry-point names, but leaves the C++ runtime in DLLs of its
// own: the DLL check has to refuse it for its imports alone.
#include <string>

extern "C" __declspec(dllexport) int getModuleProperties(int moduleIndex, void *) {
    return static_cast<int>(std::to_string(moduleIndex).size());
}

extern "C" __declspec(dllexport) void *makeModule(int, int, void *, int) { return nullptr; }
