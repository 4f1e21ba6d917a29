// For the kernels' helpers: expanded into each entry function, so that one
// compiled for AVX2 and FMA runs those instructions throughout.
#pragma once

#if defined(__GNUC__)
#define ORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define ORVANE_ALWAYS_INLINE inline
#endif
