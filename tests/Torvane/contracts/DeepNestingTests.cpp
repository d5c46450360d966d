// The knowledge tree nests to any depth the wiki reaches. Reading, writing and comparing a deep
// tree must neither overflow a worker thread's stack nor refuse realistic depths; text that
// nests beyond the limit is refused as corrupted, never crashed on.

#include "Torvane/contracts/KnowledgeRecords.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <functional>
#include <gtest/gtest.h>
#include <pthread.h>
#include <string>

namespace torvane::contracts {
namespace {

// Runs `work` on a thread with a stack of the given size and waits for it.
void runWithStack(std::size_t stackBytes, std::function<void()> work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, stackBytes), 0);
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
    try {
        decodeText<RoruzSnapshot>(chainText(static_cast<int>(maxNestingDepth)));
        FAIL() << "read without failing";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted) << e.what();
    }
}

TEST(DeepNesting, AValueParsedElsewhereIsRefusedBeyondTheLimitToo) {
    // A parser with a larger limit hands over a deeper value: the reader stops it itself.
    boost::json::parse_options lax;
    lax.max_depth = 4 * maxNestingDepth;
    const auto value = boost::json::parse(chainText(static_cast<int>(maxNestingDepth)), {}, lax);
    runWithStack(2 * 1024 * 1024, [&] {
        try {
            decode<RoruzSnapshot>(value);
            ADD_FAILURE() << "read without failing";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted) << e.what();
        }
    });
}

} // namespace
} // namespace torvane::contracts
