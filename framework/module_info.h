/* What getModuleProperties tells the host about the library. */
#ifndef ORVANE_FRAMEWORK_MODULE_INFO_H
#define ORVANE_FRAMEWORK_MODULE_INFO_H

#include "abi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Owned by the host; the library writes only the named fields, and only
 * during the getModuleProperties call that passes it. The texts are static
 * constants of the library, valid while it is loaded, from any thread. */
typedef struct ModuleInfo {
    const char *identifier;
    const char *displayName; /* the very same storage as identifier */
    const char *aboutText;
    uint8_t unwritten[8]; /* never touched by the library */
    int32_t frameworkNumber;
} ModuleInfo;

enum { MODULE_FRAMEWORK_NUMBER = 2230 };

#if ORVANE_WIRE_32
ORVANE_STATIC_ASSERT(offsetof(ModuleInfo, identifier) == 0, "ModuleInfo.identifier");
ORVANE_STATIC_ASSERT(offsetof(ModuleInfo, displayName) == 4, "ModuleInfo.displayName");
ORVANE_STATIC_ASSERT(offsetof(ModuleInfo, aboutText) == 8, "ModuleInfo.aboutText");
ORVANE_STATIC_ASSERT(offsetof(ModuleInfo, unwritten) == 12, "ModuleInfo.unwritten");
ORVANE_STATIC_ASSERT(offsetof(ModuleInfo, frameworkNumber) == 20, "ModuleInfo.frameworkNumber");
ORVANE_STATIC_ASSERT(sizeof(ModuleInfo) == 24, "ModuleInfo size");
#endif

#ifdef __cplusplus
}
#endif

#endif
