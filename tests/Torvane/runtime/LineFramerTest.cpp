#include "Torvane/runtime/OutputReader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using torvane::runtime::LineFramer;

namespace {

struct Collect {
    std::vector<std::string> lines;
    bool feed(LineFramer& f, const std::string& chunk) {
        return f.append(chunk.data(), chunk.size(),
                        [this](std::string_view l) { lines.emplace_back(l); });
    }
};

} // namespace

TEST(LineFramer, ThreeLinesAndTheStartOfAFourth) {
    LineFramer f;
    Collect c;
    EXPECT_TRUE(c.feed(f, "{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n{\"d\""));
    EXPECT_EQ(c.lines, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}", "{\"c\":3}"}));
    EXPECT_EQ(f.waiting(), 4u);
    EXPECT_TRUE(c.feed(f, ":4}\n"));
    ASSERT_EQ(c.lines.size(), 4u);
    EXPECT_EQ(c.lines[3], "{\"d\":4}");
    EXPECT_FALSE(f.hasPartialLine());
}

TEST(LineFramer, ALineOverManyChunksComesOutOnce) {
    LineFramer f;
    Collect c;
    const std::string line(10000, 'x');
    for (std::size_t i = 0; i < line.size(); i += 7) {
        c.feed(f, line.substr(i, 7));
    }
    EXPECT_TRUE(c.lines.empty());
    c.feed(f, "\n");
    EXPECT_EQ(c.lines, std::vector<std::string>{line});
}

TEST(LineFramer, EmptyLinesAreLines) {
    LineFramer f;
    Collect c;
    c.feed(f, "\n{}\n\n");
    EXPECT_EQ(c.lines, (std::vector<std::string>{"", "{}", ""}));
}

TEST(LineFramer, LimitOfWaitingBytes) {
    LineFramer f;
    Collect c;
    std::string chunk(LineFramer::lineLimit - 1, 'a');
    EXPECT_TRUE(c.feed(f, chunk)); // one byte below the limit keeps waiting
    EXPECT_TRUE(c.feed(f, "\n"));  // and completes as a line
    EXPECT_EQ(c.lines.size(), 1u);
    EXPECT_EQ(c.lines[0].size(), LineFramer::lineLimit - 1);
    c.lines.clear();
    EXPECT_TRUE(c.feed(f, chunk));
    EXPECT_FALSE(c.feed(f, "a")); // the limit itself is too many
}
