// For the kernels' helpers: expanded into each entry function, so that one
// compiled for AVX2 and FMA runs those instructions throughout. An entry that
// only chooses between paths keeps them apart, so that a short one does not
// pay for the frame a long one sets up.
#pragma once

#if defined(__GNUC__)
#define ORVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#define ORVANE_NEVER_INLINE __attribute__((noinline))
#else
#define ORVANE_ALWAYS_INLINE inline
#define ORVANE_NEVER_INLINE
#endif
