/* The library's two exported functions, under undecorated names. */
#ifndef ORVANE_FRAMEWORK_EXPORTS_H
#define ORVANE_FRAMEWORK_EXPORTS_H

#include "host_callback.h"
#include "module_info.h"
#include "module_record.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes frameworkNumber always; for moduleIndex 0 also the texts, answering 1;
 * otherwise answers 0. */
ORVANE_EXPORT int32_t ORVANE_CDECL getModuleProperties(int32_t moduleIndex, ModuleInfo *info);

/* Creates module 0 when kind is 1; null otherwise or when allocation fails.
 * callback may be null. The record lives until MODULE_DESTROY. */
ORVANE_EXPORT ModuleRecord *ORVANE_CDECL makeModule(int32_t moduleIndex, int32_t kind, HostCallback callback,
                                                    int32_t hostValue);

typedef int32_t(ORVANE_CDECL *GetModulePropertiesFunction)(int32_t, ModuleInfo *);
typedef ModuleRecord *(ORVANE_CDECL *MakeModuleFunction)(int32_t, int32_t, HostCallback, int32_t);

#ifdef __cplusplus
}
#endif

#endif
