// Counts what the module library allocates. The benchmark replaces operator new
// for the whole process and books each allocation whose caller lies in the
// library's code, so the host emulator's own allocations never count. Only
// where the library takes its operator new from the process: Linux builds.
#pragma once

#include <cstdint>

namespace orvane::bench {

struct AllocationTally {
    int64_t allocations = 0;
    int64_t bytes = 0; // as requested

    AllocationTally operator-(const AllocationTally &earlier) const {
        return AllocationTally{allocations - earlier.allocations, bytes - earlier.bytes};
    }
};

bool allocationCountingAvailable();

// Books from now on the allocations made by the code of the loaded object that
// contains `symbolInLibrary`; false if no such object is found.
bool countAllocationsOf(const void *symbolInLibrary);

AllocationTally libraryAllocations();

} // namespace orvane::bench
