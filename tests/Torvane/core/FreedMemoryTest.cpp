// The hand-back of a closed view's memory: after a large teardown the allocator keeps the last
// block freed of every small size at hand, each alone in a page the view had filled; those pages
// leave the process too, and the blocks still in use keep their contents. And a thread's heap,
// once it has freed a large block, still gives back the free end its later blocks leave. What is
// made to be kept after a view has gone lies together, not in the holes the view left.

#include "Torvane/core/FreedMemory.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdexcept>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t sizes = 64;
constexpr std::size_t kept = 7;

std::size_t blockSize(std::size_t s) {
    return 24 + 16 * s;
}

// The pages of [from, to) in memory.
int residentPages(char* from, const char* to) {
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    from -= reinterpret_cast<std::uintptr_t>(from) % page;
    const auto length = std::size_t(to - from);
    std::vector<unsigned char> state((length + page - 1) / page);
    if (mincore(from, length, state.data()) != 0) {
        return -1;
    }
    int n = 0;
    for (auto s : state) {
        n += (s & 1) != 0 ? 1 : 0;
    }
    return n;
}

TEST(FreedMemory, PagesHeldOnlyByTheLastFreedBlocksLeaveTheProcess) {
    // What the allocator keeps at hand is taken first, as the teardown's own allocations take
    // it, so that the view's last blocks are what it keeps at hand afterwards.
    std::vector<void*> taken;
    for (std::size_t s = 0; s < sizes; ++s) {
        for (std::size_t i = 0; i < kept; ++i) {
            taken.push_back(std::malloc(blockSize(s)));
        }
    }
    // The view: 7 blocks of each small size, 8 kB apart, between larger blocks, all written;
    // a block after them stays, so that the freed ones lie inside the heap, not at its end.
    std::vector<char*> last;
    std::vector<char*> larger;
    for (std::size_t i = 0; i < kept; ++i) {
        for (std::size_t s = 0; s < sizes; ++s) {
            last.push_back(static_cast<char*>(std::malloc(blockSize(s))));
            std::memset(last.back(), 1, blockSize(s));
            for (int l = 0; l < 2; ++l) {
                larger.push_back(static_cast<char*>(std::malloc(4000)));
                std::memset(larger.back(), 1, 4000);
            }
        }
    }
    auto* stays = static_cast<char*>(std::malloc(64));
    std::memset(stays, 7, 64);
    char* from = last.front();
    const char* to = stays;
    ASSERT_TRUE(std::less<>{}(from, to)) << "the blocks were not laid out one after another";

    // The teardown: the larger blocks go to the free lists, the small ones last, into the
    // allocator's hands.
    for (auto* block : larger) {
        std::free(block);
    }
    for (auto* block : last) {
        std::free(block);
    }
    malloc_trim(0);
    const int before = residentPages(from, to);

    const bool returned = torvane::returnFreedMemory();
    const int after = residentPages(from, to);
    for (auto* block : taken) {
        std::free(block);
    }
    EXPECT_EQ(stays[0], 7);
    EXPECT_EQ(stays[63], 7);
    std::free(stays);
    if (!returned) {
        GTEST_SKIP() << "the program's allocator is not the C library's";
    }
    // The trim alone leaves a page for each block kept at hand: what the hand-back is for.
    EXPECT_GE(before, int(sizes * kept)) << "the trim returned those pages itself";
    // Blocks taken in their place fill some pages of their own.
    EXPECT_LT(after, before / 3) << before << " pages before, " << after << " after";
}

// A thread that once read something large (the host's reader with a long chat's whole record)
// and then fills its heap with smaller blocks and frees them: with the thresholds held, the
// pages they took leave the process as they are freed; without, the heap keeps them (as many as
// the large block took), and no trim reaches another thread's heap's end.
TEST(FreedMemory, AThreadsHeapGivesBackTheEndItFreesAfterALargeBlock) {
    if (!torvane::holdHeapThresholds()) {
        GTEST_SKIP() << "the program's allocator is not the C library's";
    }
    constexpr std::size_t large = 8 << 20;
    constexpr std::size_t block = 2000;
    constexpr std::size_t count = 2000;
    char* from = nullptr;
    char* to = nullptr;
    int filled = 0;
    std::thread reader([&] {
        auto* read = static_cast<char*>(std::malloc(large));
        std::memset(read, 1, large);
        std::free(read);
        std::vector<char*> blocks;
        blocks.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            blocks.push_back(static_cast<char*>(std::malloc(block)));
            std::memset(blocks.back(), 1, block);
        }
        from = blocks.front();
        to = blocks.back() + block;
        filled = residentPages(from, to);
        for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) {
            std::free(*b);
        }
    });
    reader.join();
    ASSERT_TRUE(std::less<>{}(from, to)) << "the blocks were not laid out one after another";
    torvane::returnFreedMemory();
    const int left = residentPages(from, to);
    ASSERT_GT(filled, 0);
    EXPECT_LT(left, filled / 10) << filled << " pages filled, " << left << " left";
}

// The span of memory `blocks` of `size` bytes cover, from the first to the end of the last.
std::size_t span(const std::vector<char*>& blocks, std::size_t size) {
    const auto [low, high] = std::minmax_element(blocks.begin(), blocks.end(), std::less<>{});
    return std::size_t(*high - *low) + size;
}

// A closed view leaves holes among the pages of this thread's heap, each between blocks that
// stay; the record made anew then would take a hole each and keep all those pages. Made
// together, its blocks lie side by side instead, and `make`'s failure reaches the caller.
TEST(FreedMemory, WhatIsMadeTogetherLiesSideBySideAndNotInTheHolesAViewLeft) {
    constexpr std::size_t block = 200;
    // What stays of the view between two holes: most of a page.
    constexpr std::size_t between = 3000;
    constexpr std::size_t holes = 2000;
    constexpr std::size_t made = 1000;
    std::vector<char*> stay;
    std::vector<char*> left;
    for (std::size_t i = 0; i < holes; ++i) {
        left.push_back(static_cast<char*>(std::malloc(block)));
        stay.push_back(static_cast<char*>(std::malloc(between)));
        std::memset(left.back(), 1, block);
        std::memset(stay.back(), 1, between);
    }
    for (auto* b : left) {
        std::free(b);
    }
    const auto makeRecord = [&](std::vector<char*>& into) {
        for (std::size_t i = 0; i < made; ++i) {
            into.push_back(static_cast<char*>(std::malloc(block)));
            std::memset(into.back(), 2, block);
        }
    };
    // Made here, as the record was: the blocks fill holes all over the view's pages.
    std::vector<char*> here;
    makeRecord(here);
    std::vector<char*> together;
    const bool apart = torvane::makeTogether([&] { makeRecord(together); });
    EXPECT_EQ(together.size(), made);
    const auto spanHere = span(here, block);
    const auto spanTogether = span(together, block);
    for (auto* b : here) {
        std::free(b);
    }
    for (auto* b : together) {
        EXPECT_EQ(b[0], 2);
        std::free(b);
    }
    for (auto* b : stay) {
        std::free(b);
    }
    EXPECT_THROW(torvane::makeTogether([] { throw std::runtime_error("no room"); }),
                 std::runtime_error);
    if (!apart) {
        GTEST_SKIP() << "the program's allocator is not the C library's";
    }
    ASSERT_GT(spanHere, 4 * made * block) << "the blocks made here did not go to the holes";
    EXPECT_LT(spanTogether, 2 * made * block)
        << spanTogether << " bytes covered by " << made << " blocks of " << block;
}

} // namespace
