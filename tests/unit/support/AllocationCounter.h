// Counts every allocation and release made through the global operator new
// and delete of the test executable that links AllocationCounter.cpp.
#pragma once

#include <cstdint>

struct AllocationCount {
    std::uint64_t allocations;
    std::uint64_t releases;
};

// Totals since the process started; take two and subtract to count a stretch.
AllocationCount allocationsSoFar() noexcept;

inline AllocationCount operator-(AllocationCount later, AllocationCount earlier) {
    return {later.allocations - earlier.allocations, later.releases - earlier.releases};
}
