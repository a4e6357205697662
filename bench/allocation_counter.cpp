/*
 * Replaces operator new with one that counts each call before it tries malloc, so failed requests
 * count too, and pairs both deletes with free.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {

long allocations = 0;

[[gnu::noinline]] void Free_Block(void* p) noexcept { std::free(p); }

}  // namespace

long Allocation_Count() { return allocations; }

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { Free_Block(p); }
void operator delete(void* p, std::size_t) noexcept { Free_Block(p); }
