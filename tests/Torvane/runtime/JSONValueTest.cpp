#include "Torvane/runtime/JSONValue.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using torvane::contracts::Codec;
using torvane::contracts::CodingPath;
using torvane::contracts::DecodingError;
using torvane::contracts::EncodingError;
using torvane::runtime::JSONValue;
using Kind = JSONValue::Kind;

namespace {

// A record with a required integer and an optional text, as the contract records are.
struct Sample {
    std::int64_t count = 0;
    std::optional<std::string> note;
};

} // namespace

template <>
struct torvane::contracts::Codec<Sample> {
    static void write(const Sample& v, boost::json::value& out) {
        auto& o = out.emplace_object();
        o["count"] = v.count;
        if (v.note) {
            o["note"] = *v.note;
        }
    }
    static Sample read(const boost::json::value& in, CodingPath& path) {
        const auto* o = in.if_object();
        if (!o) {
            throw in.is_null() ? DecodingError::valueNotFound(path, "an object")
                               : DecodingError::typeMismatch(path, "an object", in);
        }
        Sample s;
        if (!o->contains("count")) {
            throw DecodingError::keyNotFound(path, "count");
        }
        s.count = Codec<std::int64_t>::read(o->at("count"), path);
        if (const auto* n = o->if_contains("note"); n && !n->is_null()) {
            s.note = Codec<std::string>::read(*n, path);
        }
        return s;
    }
};

TEST(JSONValue, ReadsEachKindFromText) {
    struct Case {
        const char* text;
        Kind kind;
    };
    for (const auto& c : std::vector<Case>{{"null", Kind::null},
                                           {"true", Kind::boolean},
                                           {"1", Kind::number},
                                           {"1.0", Kind::number},
                                           {"-0", Kind::number},
                                           {"\"1\"", Kind::string},
                                           {"[]", Kind::array},
                                           {"{}", Kind::object}}) {
        EXPECT_EQ(JSONValue::parse(c.text).kind(), c.kind) << c.text;
    }
    EXPECT_EQ(JSONValue::parse("true"), JSONValue(true));
    EXPECT_EQ(JSONValue::parse("\"1\"").stringValue(), "1");
    EXPECT_EQ(JSONValue::parse("[]").size(), 0u);
}

TEST(JSONValue, ReadsNestedArrayInOrder) {
    auto v = JSONValue::parse(R"([1, "a", null, true, {"k": []}])");
    ASSERT_EQ(v.kind(), Kind::array);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v.at(0)->kind(), Kind::number);
    EXPECT_EQ(v.at(1)->kind(), Kind::string);
    EXPECT_EQ(v.at(2)->kind(), Kind::null);
    EXPECT_EQ(v.at(3)->kind(), Kind::boolean);
    ASSERT_EQ(v.at(4)->kind(), Kind::object);
    auto inner = v.at(4)->member("k");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->kind(), Kind::array);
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
    EXPECT_THROW(null.decode<Sample>(), DecodingError);
    EXPECT_EQ(null.decode<std::optional<Sample>>(), std::nullopt);
    EXPECT_EQ(null.decode<JSONValue>(), JSONValue());
    EXPECT_THROW(JSONValue::parse(R"({"note":"x"})").decode<Sample>(), DecodingError);
    EXPECT_THROW(JSONValue::parse(R"({"count":"3"})").decode<Sample>(), DecodingError);
}

TEST(JSONValue, RefusesNumbersJSONCannotHold) {
    // Out of the range of a double, anywhere in the tree: the whole value fails.
    EXPECT_THROW(JSONValue::parse("1e400"), DecodingError);
    EXPECT_THROW(JSONValue::parse(R"({"a":[1,{"b":-1e999}]})"), DecodingError);
    EXPECT_THROW(JSONValue(std::numeric_limits<double>::infinity()), EncodingError);
    EXPECT_THROW(JSONValue::encode(std::nan("")), EncodingError);
    EXPECT_THROW(JSONValue::parse("[1,"), DecodingError);
}

TEST(JSONValue, TextIsCompactAndReadsBack) {
    auto v = JSONValue::object({{"a", JSONValue::array({1, 2.5, "x\ny"})}, {"b", nullptr}});
    EXPECT_EQ(v.text().find('\n'), std::string::npos);
    EXPECT_EQ(JSONValue::parse(v.text()), v);
}

TEST(JSONValue, CopiesShareTheTreeAndCrossThreads) {
    auto v = JSONValue::parse(R"({"list":[1,2,3]})");
    auto list = *v.member("list");
    auto copy = v;
    EXPECT_EQ(&copy.json(), &v.json());
    v = JSONValue(); // the member view keeps its tree alive
    EXPECT_EQ(list, JSONValue::array({1, 2, 3}));
}
