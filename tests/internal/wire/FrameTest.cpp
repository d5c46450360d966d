#include "internal/wire/Frame.h"

#include <gtest/gtest.h>

using namespace torvane::wire;

namespace {

// An in-memory stream that hands out at most `chunk` bytes per read, so short reads happen.
struct MemoryStream {
    std::string input;
    std::size_t pos = 0;
    std::size_t chunk = 3;
    std::string output;

    template <class Buffers>
    std::size_t read_some(const Buffers& buffers, boost::system::error_code& ec) {
        if (pos == input.size()) {
            ec = asio::error::eof;
            return 0;
        }
        const std::size_t n = asio::buffer_copy(
            buffers, asio::buffer(input.data() + pos, std::min(chunk, input.size() - pos)));
        pos += n;
        ec = {};
        return n;
    }
    template <class Buffers>
    std::size_t write_some(const Buffers& buffers, boost::system::error_code& ec) {
        const std::size_t n = asio::buffer_size(buffers);
        const std::size_t before = output.size();
        output.resize(before + n);
        asio::buffer_copy(asio::buffer(output.data() + before, n), buffers);
        ec = {};
        return n;
    }
};

std::string frameBytes(std::uint32_t length) {
    const auto h = encodeLength(length);
    return std::string(reinterpret_cast<const char*>(h.data()), 4);
}

} // namespace

TEST(Frame, WritesLittleEndianLengthThenPayload) {
    MemoryStream s;
    writeJSON(s, parseJson(R"({"a":1})"));
    EXPECT_EQ(s.output, std::string("\x07\x00\x00\x00", 4) + R"({"a":1})");

    MemoryStream empty;
    writeFrame(empty, "");
    EXPECT_EQ(empty.output, std::string(4, '\0'));
}

TEST(Frame, RoundTripsWithShortReads) {
    MemoryStream s;
    writeFrame(s, "first");
    writeFrame(s, "");
    writeFrame(s, std::string(100000, 'x'));
    s.input = s.output;
    EXPECT_EQ(readFrame(s, kMaxFrameSize), "first");
    EXPECT_EQ(readFrame(s, kMaxFrameSize), "");
    EXPECT_EQ(readFrame(s, kMaxFrameSize).size(), 100000u);
    try {
        readFrame(s, kMaxFrameSize);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "EOF");
        EXPECT_TRUE(e.is(ErrorKind::EndOfStream));
    }
}

TEST(Frame, EmptyPayloadIsNotJson) {
    MemoryStream s;
    s.input = std::string(4, '\0');
    try {
        readJSON(s);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "unexpected end of JSON input");
    }
}

TEST(Frame, LimitIsInclusiveAndRefusalReadsNothingMore) {
    MemoryStream atLimit;
    atLimit.input = frameBytes(kMaxFrameSize) + std::string(kMaxFrameSize, 'a');
    atLimit.chunk = SIZE_MAX;
    EXPECT_EQ(readFrame(atLimit, kMaxFrameSize).size(), kMaxFrameSize);

    MemoryStream over;
    over.input = frameBytes(kMaxFrameSize + 1) + "abc";
    try {
        readFrame(over, kMaxFrameSize);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "frame too large: 67108865 > 67108864");
        EXPECT_TRUE(e.is(ErrorKind::FrameTooLarge));
    }
    EXPECT_EQ(over.pos, 4u);

    // Without a limit the announced length is read as it stands.
    MemoryStream noLimit;
    noLimit.input = frameBytes(70000000) + std::string(70000000, 'b');
    noLimit.chunk = SIZE_MAX;
    EXPECT_EQ(readFrame(noLimit, 0).size(), 70000000u);
}

TEST(Frame, CutShortStreamsAreUnexpectedEof) {
    struct Case {
        std::string input;
    };
    for (const auto& c :
         {Case{std::string("\x05\x00", 2)}, Case{frameBytes(10) + "abc"}, Case{frameBytes(3)}}) {
        MemoryStream s;
        s.input = c.input;
        try {
            readFrame(s, kMaxFrameSize);
            FAIL();
        } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "unexpected EOF");
            EXPECT_TRUE(e.is(ErrorKind::UnexpectedEof));
        }
    }
}
