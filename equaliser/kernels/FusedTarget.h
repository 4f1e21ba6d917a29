// The one way code is compiled for AVX2 and FMA: every function defined
// between ORVANE_BEGIN_FUSED_CODE and ORVANE_END_FUSED_CODE, and what they
// inline. Such code runs only where processorRunsFusedCascade() holds, so
// nothing a processor without them may call goes between the two.
#pragma once

// Where the compiler builds such code, the library carries the fused cascade.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ORVANE_HAS_FUSED_CASCADE 1
#else
#define ORVANE_HAS_FUSED_CASCADE 0
#endif

#if defined(__clang__)
#define ORVANE_BEGIN_FUSED_CODE                                                                                        \
    _Pragma("clang attribute push(__attribute__((target(\"avx2,fma\"))), apply_to = function)")
#define ORVANE_END_FUSED_CODE _Pragma("clang attribute pop")
#else
#define ORVANE_BEGIN_FUSED_CODE _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,fma\")")
#define ORVANE_END_FUSED_CODE _Pragma("GCC pop_options")
#endif
