#include "Torvane/runtime/JSONValue.h"

#include "Torvane/contracts/RecordCoding.h"
#include "Torvane/runtime/CallerRecords.h"
#include "tests/Torvane/contracts/DecodingFailure.h"

#include <boost/describe/class.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using torvane::contracts::Codec;
using torvane::contracts::CodingPath;
using torvane::contracts::DecodingError;
using torvane::contracts::EncodingError;
using torvane::contracts::testing::decodingFails;
using DecodingKind = DecodingError::Kind;
using torvane::runtime::appendJSONText;
using torvane::runtime::JSONValue;
using ValueKind = JSONValue::Kind;

namespace sample {

// A record with a required integer and an optional text, as the contract records are.
struct Sample {
    std::int64_t count = 0;
    std::optional<std::string> note;
};
BOOST_DESCRIBE_STRUCT(Sample, (), (count, note))

} // namespace sample

using sample::Sample;

template <>
struct torvane::contracts::Codec<Sample> {
    static void write(const Sample& v, boost::json::value& out);
    static Sample read(const boost::json::value& in, CodingPath& path);
};
TORVANE_DEFINE_RECORD_CODEC(Sample)

TEST(JSONValue, ReadsEachKindFromText) {
    struct Case {
        const char* text;
        ValueKind kind;
    };
    for (const auto& c : std::vector<Case>{{"null", ValueKind::null},
                                           {"true", ValueKind::boolean},
                                           {"1", ValueKind::number},
                                           {"1.0", ValueKind::number},
                                           {"-0", ValueKind::number},
                                           {"\"1\"", ValueKind::string},
                                           {"[]", ValueKind::array},
                                           {"{}", ValueKind::object}}) {
        EXPECT_EQ(JSONValue::parse(c.text).kind(), c.kind) << c.text;
    }
    EXPECT_EQ(JSONValue::parse("true"), JSONValue(true));
    EXPECT_EQ(JSONValue::parse("\"1\"").stringValue(), "1");
    EXPECT_EQ(JSONValue::parse("[]").size(), 0u);
}

TEST(JSONValue, ReadsNestedArrayInOrder) {
    auto v = JSONValue::parse(R"([1, "a", null, true, {"k": []}])");
    ASSERT_EQ(v.kind(), ValueKind::array);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v.at(0)->kind(), ValueKind::number);
    EXPECT_EQ(v.at(1)->kind(), ValueKind::string);
    EXPECT_EQ(v.at(2)->kind(), ValueKind::null);
    EXPECT_EQ(v.at(3)->kind(), ValueKind::boolean);
    ASSERT_EQ(v.at(4)->kind(), ValueKind::object);
    auto inner = v.at(4)->member("k");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->kind(), ValueKind::array);
    EXPECT_EQ(inner->size(), 0u);
    EXPECT_EQ(v, JSONValue::array(
                     {1, "a", nullptr, true, JSONValue::object({{"k", JSONValue::array({})}})}));
}

TEST(JSONValue, NoCoercionBetweenKinds) {
    EXPECT_NE(JSONValue(1), JSONValue(true));
    EXPECT_NE(JSONValue("1"), JSONValue(1));
    EXPECT_NE(JSONValue(), JSONValue(false));
    EXPECT_FALSE(JSONValue::parse("1").boolValue());
    EXPECT_FALSE(JSONValue::parse("\"1\"").numberValue());
}

TEST(JSONValue, NumbersCompareByValueAcrossForms) {
    EXPECT_EQ(JSONValue::parse("1"), JSONValue::parse("1.0"));
    EXPECT_EQ(JSONValue::parse("0"), JSONValue::parse("-0.0"));
    EXPECT_EQ(JSONValue(42), JSONValue(42.0));
    EXPECT_NE(JSONValue(42), JSONValue(42.5));
    // Integers compare exactly, beyond the 53 bits of a double.
    EXPECT_NE(JSONValue::parse("9007199254740993"), JSONValue::parse("9007199254740992"));
    EXPECT_EQ(JSONValue::parse("18446744073709551615"), JSONValue::parse("18446744073709551615"));
}

TEST(JSONValue, ObjectsIgnoreMemberOrderArraysDoNot) {
    EXPECT_EQ(JSONValue::parse(R"({"a":1,"b":[true]})"), JSONValue::parse(R"({"b":[true],"a":1})"));
    EXPECT_NE(JSONValue::parse(R"({"a":1})"), JSONValue::parse(R"({"a":1,"b":2})"));
    EXPECT_NE(JSONValue::parse("[1,2]"), JSONValue::parse("[2,1]"));
    EXPECT_NE(JSONValue::parse("[1]"), JSONValue::parse("[1,1]"));
}

TEST(JSONValue, IntegersStayExactThroughDecode) {
    EXPECT_EQ(JSONValue::parse("42").decode<std::int64_t>(), 42);
    EXPECT_EQ(JSONValue(42.0).decode<std::int64_t>(), 42);
    // 2^63 - 1 would round to 2^63 as a double; it reads back unchanged.
    const auto big = std::numeric_limits<std::int64_t>::max();
    auto v = JSONValue::encode(Sample{big, std::nullopt});
    EXPECT_EQ(v.decode<Sample>().count, big);
    EXPECT_EQ(JSONValue::parse("9223372036854775807").integerValue(), big);
    EXPECT_EQ(JSONValue::parse("9007199254740993").integerValue(), 9007199254740993LL);
}

TEST(JSONValue, EncodeLeavesAbsentOptionalsOut) {
    auto v = JSONValue::encode(Sample{3, std::nullopt});
    EXPECT_EQ(v.keys(), std::vector<std::string>{"count"});
    auto w = JSONValue::encode(Sample{3, "x"});
    EXPECT_EQ(w, JSONValue::object({{"count", 3}, {"note", "x"}}));
    EXPECT_EQ(w.decode<Sample>().note, "x");
}

TEST(JSONValue, NullDecodesOnlyIntoWhatAcceptsNull) {
    JSONValue null;
    EXPECT_TRUE(decodingFails([&] { null.decode<Sample>(); }, DecodingKind::valueNotFound, "",
                              "Expected an object but found null instead."));
    EXPECT_EQ(null.decode<std::optional<Sample>>(), std::nullopt);
    EXPECT_EQ(null.decode<JSONValue>(), JSONValue());
    EXPECT_TRUE(decodingFails([] { JSONValue::parse(R"({"note":"x"})").decode<Sample>(); },
                              DecodingKind::keyNotFound, "",
                              "No value associated with key \"count\"."));
    EXPECT_TRUE(decodingFails([] { JSONValue::parse(R"({"count":"3"})").decode<Sample>(); },
                              DecodingKind::typeMismatch, "count",
                              "Expected an integer but found a string instead."));
}

TEST(JSONValue, WholeNumbersOutsideSixtyFourBitsAreNoIntegers) {
    // However the parser holds them (an unsigned integer, or a double that rounds into range),
    // whole numbers beyond either end of the signed 64-bit range do not read as integers.
    for (const char* text :
         {"9223372036854775808", "18446744073709551615", "18446744073709551616",
          "9223372036854775807.0", "-9223372036854775809", "-9223372036854776000",
          "-9223372036854776832", "-9.2233720368547758e18", "-1e19"}) {
        const auto value = JSONValue::parse(text);
        EXPECT_EQ(value.integerValue(), std::nullopt) << text;
        EXPECT_TRUE(decodingFails(
            [&] { JSONValue::parse(std::string(R"({"count":)") + text + "}").decode<Sample>(); },
            DecodingKind::dataCorrupted, "count",
            "The number " + value.text() + " does not fit a 64-bit integer."))
            << text;
    }
    EXPECT_EQ(JSONValue::parse("-9223372036854775808").integerValue(),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(JSONValue::parse("-9223372036854774784.0").integerValue(),
              std::numeric_limits<std::int64_t>::min() + 1024);
}

TEST(JSONValue, RefusesNumbersJSONCannotHoldNamingWhere) {
    // Out of the range of a double, anywhere in the tree: the whole value fails.
    const std::string beyond = "A number is beyond the range of a double.";
    EXPECT_TRUE(
        decodingFails([] { JSONValue::parse("1e400"); }, DecodingKind::dataCorrupted, "", beyond));
    EXPECT_TRUE(decodingFails([] { JSONValue::parse(R"({"a":[1,{"b":-1e999}]})"); },
                              DecodingKind::dataCorrupted, "a[1].b", beyond));
    // Member names longer than a short string's inline room are named whole.
    EXPECT_TRUE(decodingFails(
        [] { JSONValue::parse(R"({"aMemberNameLongerThanSixteenBytes":{"x":[1e400]}})"); },
        DecodingKind::dataCorrupted, "aMemberNameLongerThanSixteenBytes.x[0]", beyond));
    // Below a record's member, the path runs from the record.
    EXPECT_TRUE(decodingFails(
        [] {
            torvane::contracts::decodeText<torvane::runtime::HomeOrganization::ActParameters>(
                R"({"actions":[{},{"listOfItemsWithALongName":[0,1e400]}]})");
        },
        DecodingKind::dataCorrupted, "actions[1].listOfItemsWithALongName[1]", beyond));
    EXPECT_TRUE(decodingFails([] { JSONValue::parse("[1,"); }, DecodingKind::dataCorrupted, "",
                              "The given data was not valid JSON: incomplete JSON"));

    const std::string notFinite = "A number that is not finite cannot be written as JSON.";
    for (const double v : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        try {
            JSONValue::encode(v);
            ADD_FAILURE() << "written without failing";
        } catch (const EncodingError& e) {
            EXPECT_EQ(e.what(), notFinite);
        }
    }
}

TEST(JSONValue, TextIsCompactAndReadsBack) {
    auto v = JSONValue::object({{"a", JSONValue::array({1, 2.5, "x\ny"})}, {"b", nullptr}});
    EXPECT_EQ(v.text().find('\n'), std::string::npos);
    EXPECT_EQ(JSONValue::parse(v.text()), v);
}

TEST(JSONValue, TextIsBoostsOwnText) {
    std::string controls;
    for (int c = 0; c < 0x20; ++c) {
        controls.push_back(char(c));
    }
    const std::string base64(1000, 'Q');
    const std::vector<std::pair<const char*, boost::json::value>> cases = {
        {"null", nullptr},
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"negative", -42},
        {"largest integer", std::numeric_limits<std::int64_t>::max()},
        {"smallest integer", std::numeric_limits<std::int64_t>::min()},
        {"largest unsigned", std::numeric_limits<std::uint64_t>::max()},
        {"a fraction", 2.5},
        {"a large double", 1e300},
        {"negative zero", -0.0},
        {"an empty string", ""},
        {"every control character", boost::json::string(controls)},
        {"quotes and backslashes", R"(say "hi" \ back\slash)"},
        {"a slash and DEL", "a/b\x7f"},
        {"UTF-8", "gr\xc3\xbc\xc3\x9f \xe2\x80\x94 \xf0\x9f\x8e\x99"},
        {"escapes at every offset of a word", "abcdefg\n"
                                              "abcdef\"x"
                                              "\t1234567\\"},
        {"a long Base64 run", boost::json::string(base64 + "+/=" + base64)},
        {"nested", boost::json::parse(R"({"a":[1,2.5,"x\ny",{"k\"ey":null}],"b":{},"c":[]})")},
    };
    for (const auto& [name, value] : cases) {
        std::string out;
        appendJSONText(out, value);
        EXPECT_EQ(out, boost::json::serialize(value)) << name;
    }
}

TEST(JSONValue, CopiesShareTheTreeAndCrossThreads) {
    auto v = JSONValue::parse(R"({"list":[1,2,3]})");
    auto list = *v.member("list");
    auto copy = v;
    EXPECT_EQ(&copy.json(), &v.json());
    v = JSONValue(); // the member view keeps its tree alive
    EXPECT_EQ(list, JSONValue::array({1, 2, 3}));
}
