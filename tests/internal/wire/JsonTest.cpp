#include "internal/wire/Json.h"

#include "internal/wire/Error.h"

#include <gtest/gtest.h>

using namespace torvane::wire;

TEST(JsonWriter, CompactFormSortsKeysAndEscapesLikeTheHostPeers) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {R"({"b":1,"a":{"z":true,"y":null},"c":[]})", R"({"a":{"y":null,"z":true},"b":1,"c":[]})"},
        {R"({"s":"<a href=\"x\">&amp;</a>"})",
         R"({"s":"\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e"})"},
        {R"(["\u0001\b\f\n\r\t\\\u001f\u007f"])", "[\"\\u0001\\b\\f\\n\\r\\t\\\\\\u001f\x7f\"]"},
        {R"(["é€😀","\u2028\u2029"])", "[\"é€😀\",\"\\u2028\\u2029\"]"},
        {R"([0,-0.0,7,1.5,100,1e20,1e21,1e-6,1e-7,123456789012345678,0.1,-2.5e-10])",
         "[0,-0,7,1.5,100,100000000000000000000,1e+21,0.000001,1e-7,123456789012345680,0.1,"
         "-2.5e-10]"},
        {R"({"":{}})", R"({"":{}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compactJson(parseJson(c.in)), c.out) << c.in;
    }
}

TEST(JsonWriter, InvalidUtf8BecomesReplacementCharacter) {
    json::value v = json::string("a\xff"
                                 "b\xed\xa0\x80"
                                 "c\xc3");
    EXPECT_EQ(compactJson(v), "\"a\\ufffdb\\ufffd\\ufffd\\ufffdc\\ufffd\"");
}

TEST(JsonWriter, IndentedFormKeepsRecordOrderAtOuterLevels) {
    json::object record;
    record["socketPath"] = "/tmp/torvane-browser/x.sock";
    record["pid"] = 42;
    record["startedAt"] = "2026-01-02T03:04:05.123456789Z";
    EXPECT_EQ(indentedJson(record, 1), "{\n"
                                       "  \"socketPath\": \"/tmp/torvane-browser/x.sock\",\n"
                                       "  \"pid\": 42,\n"
                                       "  \"startedAt\": \"2026-01-02T03:04:05.123456789Z\"\n"
                                       "}\n");

    json::value nested = parseJson(R"({"z":{"b":[1,{}],"a":[]},"a":1})");
    EXPECT_EQ(indentedJson(nested, 1), "{\n"
                                       "  \"z\": {\n"
                                       "    \"a\": [],\n"
                                       "    \"b\": [\n"
                                       "      1,\n"
                                       "      {}\n"
                                       "    ]\n"
                                       "  },\n"
                                       "  \"a\": 1\n"
                                       "}\n");
    EXPECT_EQ(indentedJson(json::array{}), "[]\n");
}

TEST(JsonText, QuoteAndDefaultForms) {
    EXPECT_EQ(quote("a \"b\"\n\x01\x7f"
                    "é"),
              "\"a \\\"b\\\"\\n\\x01\\x7fé\"");
    EXPECT_EQ(defaultText(parseJson(R"({"message":"","code":1})")), "map[code:1 message:]");
    EXPECT_EQ(defaultText(parseJson(R"([true,null,"x",1000000,1.5,[]])")),
              "[true <nil> x 1e+06 1.5 []]");
}

TEST(JsonText, DecodeErrors) {
    EXPECT_THROW(parseJson(""), Error);
    EXPECT_THROW(parseJson("{\"a\":"), Error);
    EXPECT_THROW(parseJson("{} x"), Error);
    try {
        parseJsonObject("[1]");
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "cannot decode JSON array as an object");
    }
}
