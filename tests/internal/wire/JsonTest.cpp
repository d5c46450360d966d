#include "internal/wire/Json.h"

#include "internal/wire/Error.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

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

TEST(JsonNumbers, NegativeZeroKeepsItsSign) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"-0", "-0"},
        {"0", "0"},
        {R"({"id":-0,"x":[-0,-0.0,-0e5,-1e-400]})", R"({"id":-0,"x":[-0,-0,-0,-0]})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compactJson(parseJson(c.in)), c.out) << c.in;
    }
    EXPECT_EQ(defaultText(parseJson("-0")), "-0");
}

TEST(JsonNumbers, NumbersBeyondADoubleAreDecodingErrors) {
    struct Case {
        std::string in;
        std::string error;
    };
    const std::string huge = "1" + std::string(400, '0');
    const Case cases[] = {
        {"1e400", "invalid JSON: number 1e400 is out of range"},
        {R"({"jsonrpc":"2.0","id":-1e400,"method":"ping"})",
         "invalid JSON: number -1e400 is out of range"},
        {"[0.5," + huge + "]",
         "invalid JSON: number " + huge.substr(0, 32) + "... is out of range"},
    };
    for (const auto& c : cases) {
        try {
            parseJson(c.in);
            ADD_FAILURE() << "no error for " << c.in;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
            EXPECT_EQ(e.kind(), ErrorKind::Other);
        }
    }
    // The smallest doubles still read, as zero when they underflow.
    EXPECT_EQ(compactJson(parseJson("[1e-400,4.9e-324,1.7976931348623157e308]")),
              "[0,5e-324,1.7976931348623157e+308]");
}

TEST(JsonNumbers, NumbersJsonCannotHoldAreNeverWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double number;
        const char* name;
    };
    const Case cases[] = {
        {inf, "+Inf"}, {-inf, "-Inf"}, {std::numeric_limits<double>::quiet_NaN(), "NaN"}};
    for (const auto& c : cases) {
        const json::value v = json::object{{"id", c.number}};
        for (const auto& write : {std::function<std::string()>([&] { return compactJson(v); }),
                                  std::function<std::string()>([&] { return indentedJson(v); })}) {
            try {
                const std::string text = write();
                ADD_FAILURE() << "written as " << text;
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()),
                          std::string("cannot write the number ") + c.name + " as JSON");
            }
        }
        // Texts for people name it instead of failing.
        EXPECT_EQ(defaultText(v), std::string("map[id:") + c.name + "]");
    }
}
