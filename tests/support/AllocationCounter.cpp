/*
 * Replaces the global operator new and delete so that each allocation on a thread bumps that
 * thread's counter before going to malloc, and each release goes to free. AllocationScope keeps
 * the counter's value from its construction.
 */
#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
// Per thread, so allocations made by other threads never show in a scope opened on this one.
thread_local std::size_t allocationCount = 0;

void* take(std::size_t size) noexcept {
    ++allocationCount;
    // malloc(0) may return null, which would read as failure, so a zero-byte request takes one
    // byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate(std::size_t size) {
    if (void* p = take(size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too (the standard library's temporary buffers use them), so that every
// block freed here was taken here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace testsupport {
AllocationScope::AllocationScope() : startCount_(allocationCount) {}
AllocationScope::~AllocationScope() = default;
// The counter only rises, so the difference is the allocations since construction: started at 5,
// now 8, gives 3.
std::size_t AllocationScope::count() const { return allocationCount - startCount_; }
}  // namespace testsupport
