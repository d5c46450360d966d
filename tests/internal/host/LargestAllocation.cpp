#include "tests/internal/host/LargestAllocation.h"

#include <cstdlib>
#include <new>

namespace torvane::testing {
std::atomic<std::size_t> largestAllocation{0};
} // namespace torvane::testing

namespace {

void* allocate(std::size_t size) noexcept {
    auto& largest = torvane::testing::largestAllocation;
    std::size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

// Every non-aligned form of the global allocation functions of the test binary is replaced, so
// that each allocation is freed by the same family that made it (the aligned forms are left to
// the library, which pairs them on its own).
void* operator new(std::size_t size) {
    if (void* p = allocate(size)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
