// Replaces the global allocation functions, so that a test can see whether
// code allocates or releases, and whether both balance.
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Plain counters: the tests are single-threaded.
std::uint64_t allocations = 0;
std::uint64_t releases = 0;

// Uses malloc, since calling operator new here would recurse. A request for 0 bytes becomes 1,
// because malloc(0) may return null, which the callers would take for failure. Null is returned as
// it is: the plain forms turn it into bad_alloc, the nothrow forms pass it on.
void *allocate(std::size_t size) noexcept {
    ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}

// Deleting null is legal and releases nothing, so it is not counted; otherwise the releases could
// outnumber the allocations.
void release(void *pointer) noexcept {
    if (pointer == nullptr) return;
    ++releases;
    std::free(pointer);
}

} // namespace

AllocationCount allocationsSoFar() noexcept { return {allocations, releases}; }

void *operator new(std::size_t size) {
    if (void *pointer = allocate(size)) return pointer;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) {
    if (void *pointer = allocate(size)) return pointer;
    throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *pointer) noexcept { release(pointer); }
void operator delete[](void *pointer) noexcept { release(pointer); }
// The size is not needed, as free() finds the block's extent itself.
void operator delete(void *pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void *pointer, std::size_t) noexcept { release(pointer); }
void operator delete(void *pointer, const std::nothrow_t &) noexcept { release(pointer); }
void operator delete[](void *pointer, const std::nothrow_t &) noexcept { release(pointer); }
