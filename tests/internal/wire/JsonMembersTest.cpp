#include "internal/wire/JsonMembers.h"

#include "internal/wire/Error.h"
#include "internal/wire/Json.h"

#include <gtest/gtest.h>

using namespace torvane::wire;

namespace {

std::vector<std::string> memberTexts(std::string_view text, std::string_view key) {
    std::vector<std::string> out;
    for (const auto& span : jsonMemberSpans(text, key)) {
        out.emplace_back(text.substr(span.begin, span.end - span.begin));
    }
    return out;
}

} // namespace

TEST(JsonMembers, FindsTheValuesOfTheOutermostObjectsMembersByTheirDecodedKey) {
    struct Case {
        std::string text;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {R"({"id":12345678901234567890})", {"12345678901234567890"}},
        {R"({"a":1,"id":2.2222222222222223e+42,"b":2})", {"2.2222222222222223e+42"}},
        {" {\n\t\"id\" :\r \"x\\\"}\" , \"z\":[]}  ", {"\"x\\\"}\""}},
        {R"({"id":-0})", {"-0"}},
        {R"({"id":null,"x":true})", {"null"}},
        {R"({"id":{"id":1,"a":[1,{"b":"]"}]}})", {R"({"id":1,"a":[1,{"b":"]"}]})"}},
        {R"({"id":[{}, [], "x"]})", {R"([{}, [], "x"])"}},
        // Escaped keys are the same key; longer or shorter ones are not.
        {R"({"\u0069d":1,"i\u0064":2,"\u0069":3,"idx":4,"i":5,"ID":6})", {"1", "2"}},
        // Only the outermost object's members count.
        {R"({"params":{"id":1},"list":[{"id":2}],"text":"\"id\":3"})", {}},
        // Every duplicate, in text order.
        {R"({"id":1,"x":0,"id":"two"})", {"1", "\"two\""}},
        {R"({})", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memberTexts(c.text, "id"), c.ids) << c.text;
    }
    // Keys beyond the first plane are decoded from their surrogate pairs.
    EXPECT_EQ(memberTexts(R"({"\ud83d\ude00":1,"😀x":2})", "😀"), std::vector<std::string>{"1"});
    EXPECT_EQ(jsonMemberText(R"({"id":1,"id":[2]})", "id"), "[2]");
    EXPECT_EQ(jsonMemberText(R"({"di":1})", "id"), std::nullopt);
}

TEST(JsonMembers, PiecesGiveWhatTheWholeTextGives) {
    const std::string text =
        R"({"a":"\u00e9\\","id" : {"k":[1,2.5e-3,"\"]}"]} ,"b":true,"\u0069d":-12,"c":null})";
    for (const std::size_t step : {std::size_t(1), std::size_t(2), std::size_t(7)}) {
        JsonTopLevelWalk walk(std::string("id"), 64);
        for (std::size_t i = 0; i < text.size(); i += step) {
            walk.feed(std::string_view(text).substr(i, step));
        }
        ASSERT_TRUE(walk.finish()) << step;
        ASSERT_EQ(walk.values().size(), 2u) << step;
        EXPECT_EQ(walk.values()[0].text, R"({"k":[1,2.5e-3,"\"]}"]})") << step;
        EXPECT_TRUE(walk.values()[0].kept);
        EXPECT_EQ(walk.values()[0].lead, '{');
        EXPECT_EQ(walk.values()[1].text, "-12") << step;
        EXPECT_EQ(walk.values()[1].lead, '-');
    }
    // What does not fit is marked as not kept; with `lastOnly` one value is held at a time.
    JsonTopLevelWalk small(std::string("id"), 4, true);
    small.feed(R"({"id":"12345","id":"1")");
    EXPECT_FALSE(small.finish());
    ASSERT_EQ(small.values().size(), 1u);
    EXPECT_EQ(small.values()[0].text, "\"1\"");
    JsonTopLevelWalk longId(std::string("id"), 4);
    longId.feed(R"({"id":"12345"})");
    ASSERT_EQ(longId.values().size(), 1u);
    EXPECT_FALSE(longId.values()[0].kept);
}

TEST(JsonMembers, BrokenTextFailsButKeepsWhatEndedBeforeTheBreak) {
    struct Case {
        std::string text;
        std::vector<std::string> before; // the ids noted before the text broke
    };
    const Case cases[] = {
        {R"({"id":7,"method":)", {"7"}},
        {R"({"id":7)", {}}, // a number is noted only once something ends it
        {R"({"id":"x" "y":1})", {"\"x\""}},
        {R"({"id":[1,}]})", {}},
        {R"({"id":{"a":1]})", {}},
        {R"({"a":"\x"})", {}},
        {R"({"a":"\u12g4"})", {}},
        {R"({"id":1}})", {"1"}},
        {R"({"id":1} x)", {"1"}},
        {R"([{"id":1}])", {}}, // the outermost value must be an object
        {R"("id")", {}},
        {R"({id:1})", {}},
        {"", {}},
        {R"({"a":)" + std::string(2000, '[') + std::string(2000, ']') + "}", {}},
    };
    for (const auto& c : cases) {
        JsonTopLevelWalk walk(std::string("id"), 16);
        walk.feed(c.text);
        EXPECT_FALSE(walk.finish()) << c.text;
        std::vector<std::string> noted;
        for (const auto& v : walk.values()) {
            noted.push_back(v.text);
        }
        EXPECT_EQ(noted, c.before) << c.text;
        EXPECT_THROW(jsonMemberSpans(c.text, "id"), Error) << c.text;
    }
    // Nesting as deep as any decoder takes is followed.
    const std::string deep =
        R"({"a":)" + std::string(1000, '[') + std::string(1000, ']') + R"(,"id":1})";
    EXPECT_EQ(jsonMemberText(deep, "id"), "1");
}

TEST(JsonMembers, ReplacingAMemberKeepsEveryOtherByte) {
    struct Case {
        std::string text;
        std::string out;
    };
    const Case cases[] = {
        {R"({ "b" : 9007199254740993, "id" : 7 ,"c":2.2222222222222223e+42})",
         R"({ "b" : 9007199254740993, "id" : "host:1" ,"c":2.2222222222222223e+42})"},
        {R"({"id":{"x":[1]},"m":"\u00e9"})", R"({"id":"host:1","m":"\u00e9"})"},
        {R"({"id":1,"id":2})", R"({"id":"host:1","id":"host:1"})"},
        {R"({"\u0069d":1})", R"({"\u0069d":"host:1"})"},
        // Absent: added as the last member.
        {R"({"m":1 })", R"({"m":1 ,"id":"host:1"})"},
        {R"( { } )", R"( { "id":"host:1"} )"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withJsonMember(c.text, "id", R"("host:1")"), c.out) << c.text;
    }
    EXPECT_THROW(withJsonMember("[1]", "id", "1"), Error);
}

TEST(JsonMembers, ElementsAndCompactText) {
    const std::string batch = R"( [ {"id":1} , "x\"]" ,[2, 3],12345678901234567890 ] )";
    EXPECT_EQ(jsonElementTexts(batch),
              (std::vector<std::string_view>{R"({"id":1})", R"("x\"]")", "[2, 3]",
                                             "12345678901234567890"}));
    EXPECT_TRUE(jsonElementTexts("[]").empty());
    EXPECT_THROW(jsonElementTexts(R"({"a":1})"), Error);
    EXPECT_THROW(jsonElementTexts("[1,]"), Error);

    EXPECT_EQ(compactJsonText(" {\n \"a b\" : [ 1 ,\t\"\\\" x \" ] ,\r\n\"c\":1e400 } "),
              R"({"a b":[1,"\" x "],"c":1e400})");
}
