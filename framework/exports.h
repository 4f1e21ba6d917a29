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
 * otherwise answers 0. Any thread, also concurrently: it only writes the
 * caller's info, and keeps no pointer to it. */
ORVANE_EXPORT int32_t ORVANE_CDECL getModuleProperties(int32_t moduleIndex, ModuleInfo *info);

/* Creates module 0 when kind is 1; null otherwise or when allocation fails.
 * callback may be null. Any thread, also concurrently: each call makes an
 * instance of its own. The record lives until MODULE_DESTROY returns, and the
 * instance calls callback only during later calls into it. */
ORVANE_EXPORT ModuleRecord *ORVANE_CDECL makeModule(int32_t moduleIndex, int32_t kind, HostCallback callback,
                                                    int32_t hostValue);

/* The exports' types as a host looks them up. */
typedef int32_t(ORVANE_CDECL *GetModulePropertiesFunction)(int32_t, ModuleInfo *);
typedef ModuleRecord *(ORVANE_CDECL *MakeModuleFunction)(int32_t, int32_t, HostCallback, int32_t);

#ifdef __cplusplus
}
#endif

#endif
