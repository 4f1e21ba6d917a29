/*
 * Replaces the process's plain, array and nothrow operator new and delete with versions over
 * malloc and free, and tallies the requests whose return address lies in one chosen loaded object.
 * countAllocationsOf walks the loaded objects for the one holding the given symbol and stores its
 * executable address range; from then on book checks each caller against that range. The tally is
 * never reset, so a stretch of work is measured by subtracting two readings of libraryAllocations.
 * On other platforms the same three functions report that counting is unavailable.
 */
#include "AllocationCounter.h"

#if defined(__linux__)

#include <cstdlib>
#include <link.h>
#include <new>

namespace {

// Both ends are zero until countAllocationsOf succeeds; that range is empty, so nothing is booked
// before then.
uintptr_t codeStart = 0;
uintptr_t codeEnd = 0;
orvane::bench::AllocationTally tally;

void book(std::size_t size, const void *caller) noexcept {
    const uintptr_t address = reinterpret_cast<uintptr_t>(caller);
    if (address >= codeStart && address < codeEnd) {
        ++tally.allocations;
        tally.bytes += static_cast<int64_t>(size);
    }
}

// malloc(0) may answer null, which the throwing forms would take for exhausted memory, so a
// request for zero bytes asks for one.
void *allocate(std::size_t size) noexcept { return std::malloc(size != 0 ? size : 1); }

struct Search {
    uintptr_t symbol;
    uintptr_t start, end;
    bool found;
};

// Called by dl_iterate_phdr once per loaded object; a nonzero answer ends the walk. The range runs
// from the lowest to the highest executable segment, but the symbol must lie inside one of them,
// so the address of a data object finds nothing.
int findObject(dl_phdr_info *info, size_t, void *data) {
    Search &search = *static_cast<Search *>(data);
    uintptr_t start = UINTPTR_MAX, end = 0;
    bool contains = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto &header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) continue;
        const uintptr_t low = info->dlpi_addr + header.p_vaddr;
        const uintptr_t high = low + header.p_memsz;
        if (low < start) start = low;
        if (high > end) end = high;
        if (search.symbol >= low && search.symbol < high) contains = true;
    }
    if (!contains) return 0;
    search.start = start;
    search.end = end;
    search.found = true;
    return 1;
}

} // namespace

// __builtin_return_address(0) is the instruction after the caller's call: the
// library's own code when the library allocates.
void *operator new(std::size_t size) {
    // Read here rather than inside book, where the return address would point into this operator
    // instead of its caller.
    book(size, __builtin_return_address(0));
    if (void *memory = allocate(size)) return memory;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
    book(size, __builtin_return_address(0));
    if (void *memory = allocate(size)) return memory;
    throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    book(size, __builtin_return_address(0));
    return allocate(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    book(size, __builtin_return_address(0));
    return allocate(size);
}
void operator delete(void *memory) noexcept { std::free(memory); }
void operator delete[](void *memory) noexcept { std::free(memory); }
void operator delete(void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void *memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void *memory, const std::nothrow_t &) noexcept { std::free(memory); }
void operator delete[](void *memory, const std::nothrow_t &) noexcept { std::free(memory); }

namespace orvane::bench {

bool allocationCountingAvailable() { return true; }

bool countAllocationsOf(const void *symbolInLibrary) {
    Search search{reinterpret_cast<uintptr_t>(symbolInLibrary), 0, 0, false};
    dl_iterate_phdr(&findObject, &search);
    // A failed search leaves the range of an earlier successful call in force.
    if (!search.found) return false;
    codeStart = search.start;
    codeEnd = search.end;
    return true;
}

AllocationTally libraryAllocations() { return tally; }

} // namespace orvane::bench

#else

namespace orvane::bench {

bool allocationCountingAvailable() { return false; }
bool countAllocationsOf(const void *) { return false; }
AllocationTally libraryAllocations() { return AllocationTally{}; }

} // namespace orvane::bench

#endif
