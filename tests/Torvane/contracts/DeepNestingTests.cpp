// The knowledge tree nests to any depth the wiki reaches. Reading, writing and comparing a deep
// tree must neither overflow a worker thread's stack nor refuse realistic depths; text that
// nests beyond the limit is refused as corrupted, never crashed on.

#include "Torvane/contracts/KnowledgeRecords.h"
#include "tests/Torvane/contracts/DecodingFailure.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>

namespace torvane::contracts {
namespace {

// AddressSanitizer pads every frame with guard zones, which makes deep recursion take several
// times the stack it takes in a plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t stackScale = 4;
#else
constexpr std::size_t stackScale = 1;
#endif

// Runs `work` on a thread with a stack of the given size (in a plain build) and waits for it.
void runWithStack(std::size_t stackBytes, std::function<void()> work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes * stackScale), 0);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, &work), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// A snapshot whose tree is one chain of folders `levels` deep, as JSON text.
std::string chainText(int levels) {
    std::string text = R"({"status":{"backend":"codex","pageCount":1,"running":false},"tree":[)";
    for (int i = 0; i < levels; ++i) {
        text += R"({"name":"n","path":"p)" + std::to_string(i) + R"(","children":[)";
    }
    for (int i = 0; i < levels; ++i) {
        text += "]}";
    }
    return text + "]}";
}

int depthOf(const RoruzTreeNode& node) {
    int depth = 1;
    const RoruzTreeNode* at = &node;
    while (at->children && !at->children->empty()) {
        at = &at->children->front();
        ++depth;
    }
    return depth;
}

TEST(DeepNesting, ADeepTreeReadsWritesAndComparesOnASmallStack) {
    // Far beyond any real wiki, and well inside the nesting limit.
    constexpr int levels = 900;
    const std::string text = chainText(levels);
    bool done = false;
    runWithStack(1024 * 1024, [&] {
        const auto snapshot = decodeText<RoruzSnapshot>(text);
        EXPECT_EQ(depthOf(snapshot.tree.at(0)), levels);
        EXPECT_TRUE(encode(snapshot) == parseText(text)); // too long to print on failure
        const auto copy = snapshot;
        EXPECT_EQ(copy, snapshot);
        done = true;
    });
    EXPECT_TRUE(done);
}

TEST(DeepNesting, TextDeeperThanTheLimitIsRefusedAsCorrupted) {
    // The snapshot and its tree take two levels; this chain takes the text past the limit.
    EXPECT_TRUE(testing::decodingFails(
        [] { decodeText<RoruzSnapshot>(chainText(static_cast<int>(maxNestingDepth))); },
        DecodingError::Kind::dataCorrupted, "", "The given data was not valid JSON: too deep"));
}

TEST(DeepNesting, AValueParsedElsewhereIsRefusedBeyondTheLimitToo) {
    // A parser with a larger limit hands over a deeper value: the reader stops it itself, at
    // the node whose path reaches the limit.
    boost::json::parse_options lax;
    lax.max_depth = 4 * maxNestingDepth;
    const auto value = boost::json::parse(chainText(static_cast<int>(maxNestingDepth)), {}, lax);
    std::string path = "tree[0]";
    for (std::size_t steps = 2; steps < maxNestingDepth; steps += 2) {
        path += ".children[0]";
    }
    runWithStack(2 * 1024 * 1024, [&] {
        EXPECT_TRUE(testing::decodingFails([&] { decode<RoruzSnapshot>(value); },
                                           DecodingError::Kind::dataCorrupted, path,
                                           "The value nests deeper than 2000 levels."));
    });
}

} // namespace
} // namespace torvane::contracts
