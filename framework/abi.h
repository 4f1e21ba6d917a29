/* Portability macros shared by every wire header.
 * The host calls plain C functions with the C calling convention; on 32-bit
 * Windows that has to be spelled out because member functions default to
 * thiscall and some toolchains default free functions to stdcall.
 *
 * Threads: the library starts none and takes no locks, so every entry runs on
 * the thread that calls it. Instances share nothing that changes a result:
 * different instances may run on different threads at once, while the calls
 * into one instance (dispatch, process, event) must not overlap; the host
 * serialises them. */
#ifndef ORVANE_FRAMEWORK_ABI_H
#define ORVANE_FRAMEWORK_ABI_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ORVANE_CDECL __cdecl
#else
#define ORVANE_CDECL
#endif

#if defined(_WIN32)
#define ORVANE_EXPORT __declspec(dllexport)
#else
#define ORVANE_EXPORT __attribute__((visibility("default")))
#endif

/* True where the host speaks the 32-bit layouts given byte for byte. */
#if UINTPTR_MAX == 0xFFFFFFFFu
#define ORVANE_WIRE_32 1
#else
#define ORVANE_WIRE_32 0
#endif

#ifdef __cplusplus
#define ORVANE_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define ORVANE_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#endif
