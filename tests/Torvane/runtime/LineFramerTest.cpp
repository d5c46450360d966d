#include "Torvane/runtime/OutputReader.h"

#include <gtest/gtest.h>
#include <optional>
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

// A line far longer than the room kept between lines grows the buffer; once it has gone the
// buffer holds no room at all when nothing waits, and is back to that room when the next line had
// begun in the same chunk. A line within that room but longer than a conversation's lines lets the
// buffer go too once nothing waits, so that the pages it filled go back; a short line keeps it.
// Either way the next line comes out whole.
TEST(LineFramer, GivesBackTheRoomOfALongLineOnceItHasGone) {
    const std::size_t longLine = 3 * LineFramer::keptRoom + 17;
    struct Case {
        const char* what;
        std::size_t length;              // the line's
        std::string after;               // what follows the line's feed in its last chunk
        std::optional<std::size_t> room; // the buffer's size once the line has gone; none: kept
    };
    for (const Case& c :
         {Case{"a long line ends its chunk", longLine, "", 0},
          Case{"the next line has begun after a long line", longLine,
               "{\"next\":", LineFramer::keptRoom},
          Case{"a line of a chat's record ends its chunk", LineFramer::keptFill + 1, "", 0},
          Case{"a line of a conversation ends its chunk", 1000, "", std::nullopt}}) {
        SCOPED_TRACE(c.what);
        LineFramer f;
        Collect collect;
        const std::string line(c.length, 'x');
        const std::string bytes = line + "\n" + c.after;
        const std::size_t chunk = LineFramer::keptRoom / 2;
        for (std::size_t i = 0; i < bytes.size(); i += chunk) {
            EXPECT_TRUE(collect.feed(f, bytes.substr(i, chunk)));
        }
        ASSERT_EQ(collect.lines.size(), 1u);
        EXPECT_EQ(collect.lines[0], line);
        if (c.room) {
            EXPECT_EQ(f.room(), *c.room);
        } else {
            EXPECT_GT(f.room(), c.length);
        }
        EXPECT_EQ(f.waiting(), c.after.size());
        EXPECT_TRUE(collect.feed(f, c.after.empty() ? "{\"next\":1}\n" : "1}\n"));
        ASSERT_EQ(collect.lines.size(), 2u);
        EXPECT_EQ(collect.lines[1], "{\"next\":1}");
    }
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
