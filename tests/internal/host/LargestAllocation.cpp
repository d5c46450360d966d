#include "tests/internal/host/LargestAllocation.h"

#include <cstdlib>
#include <new>

namespace torvane::testing {
std::atomic<std::size_t> largestAllocation{0};
} // namespace torvane::testing

// Replaces the global allocation functions of the test binary; the array, aligned-free and
// non-throwing forms reach these through their default definitions.
void* operator new(std::size_t size) {
    auto& largest = torvane::testing::largestAllocation;
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
