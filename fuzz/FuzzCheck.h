// A broken invariant ends the run with a message; libFuzzer keeps the input
// that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace orvane::fuzz {

inline void require(bool holds, const char *invariant) {
    if (holds) return;
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}

} // namespace orvane::fuzz
