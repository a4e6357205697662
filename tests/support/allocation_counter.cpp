/*
 * Routes the program's plain new and delete through malloc and free, and counts in one atomic
 * total shared by all threads while the switch is on.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

namespace Test_Support {

void Count_Allocations(bool on) {
    // Zeroed before counting starts; turning it off keeps the total readable.
    if (on) allocations = 0;
    counting = on;
}

int Allocations_Counted() { return allocations.load(); }

}  // namespace Test_Support

// The replacements pair malloc with free throughout.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    // malloc(0) may return null, which would look like exhausted memory, so at least one byte is
    // requested.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
