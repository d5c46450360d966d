#include "Torvane/core/FreedMemory.h"

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define TORVANE_HEAP_IS_GLIBCS 1
#include <array>
#include <cstdlib>
#include <malloc.h>
#endif

namespace torvane {

bool returnFreedMemory() {
#ifdef TORVANE_HEAP_IS_GLIBCS
    // The thread's cache of freed blocks: one list for each of the 64 smallest block sizes
    // (requests of 24 to 1032 bytes, 16 apart), 7 blocks a list unless the process was started
    // with other settings; twice that many taken covers the lists whole.
    constexpr std::size_t sizes = 64;
    constexpr std::size_t cached = 7;
    constexpr std::size_t taken = 2 * cached;
    std::array<std::array<void*, taken>, sizes> blocks{};
    // The first of each size come out of the cache, the rest from the allocator's free lists or
    // its untouched end, among blocks in use.
    for (std::size_t s = 0; s < sizes; ++s) {
        for (auto& block : blocks[s]) {
            block = std::malloc(24 + 16 * s);
        }
    }
    // The last taken go back first and fill the cache again; the first taken, the view's last
    // blocks, then find it full and join the free pages around them.
    for (auto& size : blocks) {
        for (auto block = size.rbegin(); block != size.rend(); ++block) {
            std::free(*block);
        }
    }
    malloc_trim(0);
    return true;
#else
    return false;
#endif
}

bool holdHeapThresholds() {
#ifdef TORVANE_HEAP_IS_GLIBCS
    // The C library's own starting values; setting them stops it from raising them.
    constexpr int threshold = 128 * 1024;
    return mallopt(M_MMAP_THRESHOLD, threshold) == 1 && mallopt(M_TRIM_THRESHOLD, threshold) == 1;
#else
    return false;
#endif
}

bool makeTogether(const std::function<void()>& make) {
#ifdef TORVANE_HEAP_IS_GLIBCS
    std::exception_ptr failure;
    std::thread apart;
    try {
        apart = std::thread([&] {
            try {
                make();
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        make();
        return false;
    }
    apart.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return true;
#else
    make();
    return false;
#endif
}

} // namespace torvane
