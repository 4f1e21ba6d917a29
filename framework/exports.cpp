// The library's face towards the host: the two exports and the DLL entry point.
#include "exports.h"

#include "ModuleBase.h"
#include "module_factory.h"

extern "C" ORVANE_EXPORT int32_t ORVANE_CDECL getModuleProperties(int32_t moduleIndex, ModuleInfo *info) {
    info->frameworkNumber = MODULE_FRAMEWORK_NUMBER;
    if (moduleIndex != 0) return 0;
    info->identifier = moduleIdentity.name;
    info->displayName = moduleIdentity.name;
    info->aboutText = moduleIdentity.about;
    return 1;
}

extern "C" ORVANE_EXPORT ModuleRecord *ORVANE_CDECL makeModule(int32_t moduleIndex, int32_t kind,
                                                               HostCallback callback, int32_t hostValue) {
    if (moduleIndex != 0 || kind != 1) return nullptr;
    ModuleBase *module = createModule(callback, hostValue);
    return module != nullptr ? module->moduleRecord() : nullptr;
}

#if defined(_WIN32)
#include <windows.h>

// The loader's notifications need no work of ours.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
