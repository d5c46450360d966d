#include "Torvane/runtime/RuntimeProtocol.h"

#include "Torvane/runtime/RuntimeErrors.h"
#include "tests/Torvane/contracts/DecodingFailure.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

using namespace torvane::runtime;
using torvane::contracts::DecodingError;
using torvane::contracts::testing::DecodingCase;
using torvane::contracts::testing::expectEachFails;

namespace {

JSONValue asValue(const boost::json::value& v) {
    return JSONValue::fromJSON(v);
}

} // namespace

TEST(RuntimeProtocol, RequestLeavesAbsentParamsOutAndWritesNullParams) {
    EXPECT_EQ(asValue(RequestMessage{"native-1", "chat.list", std::nullopt}.toJSON()),
              JSONValue::parse(R"({"kind":"request","id":"native-1","method":"chat.list"})"));
    EXPECT_EQ(
        asValue(RequestMessage{"native-2", "x.y", JSONValue()}.toJSON()),
        JSONValue::parse(R"({"kind":"request","id":"native-2","method":"x.y","params":null})"));
}

// The line a request goes out as is written straight as text; it is the same object, escapes
// and all, member for member in the same order.
TEST(RuntimeProtocol, RequestTextIsTheRequestObject) {
    const RequestMessage cases[] = {
        {"native-1", "chat.list", std::nullopt},
        {"native-2", "x.y", JSONValue()},
        {"native-3", "chat.send",
         JSONValue::parse(R"({"text":"a \"quote\"\n\u2028","n":[1,2.5]})")},
        {"native-\"4\"", "odd\\method", JSONValue::object({{"k", "<&>"}})},
    };
    for (const auto& message : cases) {
        EXPECT_EQ(message.text(), boost::json::serialize(message.toJSON()));
    }
}

TEST(RuntimeProtocol, PlatformResponsesCarryOnlyWhatTheyHave) {
    auto ok = asValue(PlatformResponseMessage{"p1", true, std::nullopt, std::nullopt}.toJSON());
    EXPECT_EQ(ok, JSONValue::parse(R"({"kind":"platform.response","id":"p1","ok":true})"));
    auto failed = asValue(PlatformResponseMessage{"p2", false, std::nullopt, "No."}.toJSON());
    EXPECT_EQ(failed, JSONValue::parse(
                          R"({"kind":"platform.response","id":"p2","ok":false,"error":"No."})"));
    auto event =
        asValue(PlatformEventMessage<JSONValue>{"s1", JSONValue::object({{"a", 1}})}.toJSON());
    EXPECT_EQ(event,
              JSONValue::parse(R"({"kind":"platform.event","sessionId":"s1","event":{"a":1}})"));
}

TEST(RuntimeProtocol, ReadsIncomingMembersAndTreatsNullAsAbsent) {
    auto m = IncomingMessage::decodeLine(
        R"({"kind":"response","id":"native-3","ok":true,"result":{"x":[1]},"error":null,"extra":5})");
    EXPECT_EQ(m.kind, "response");
    EXPECT_EQ(m.id, "native-3");
    EXPECT_EQ(m.ok, true);
    EXPECT_EQ(m.result, JSONValue::parse(R"({"x":[1]})"));
    EXPECT_FALSE(m.error);
    EXPECT_FALSE(m.params);

    auto n = IncomingMessage::decodeLine(R"({"kind":"response","id":"a","result":null})");
    EXPECT_FALSE(n.result);
    EXPECT_FALSE(n.ok);

    auto p = IncomingMessage::decodeLine(
        R"({"kind":"platform.request","id":"h-1","method":"openExternal","params":{"url":"u"}})");
    EXPECT_EQ(p.method, "openExternal");
    EXPECT_EQ(p.params, JSONValue::parse(R"({"url":"u"})"));

    // A kind outside the six still decodes; the dispatch ignores it.
    EXPECT_EQ(IncomingMessage::decodeLine(R"({"kind":"mystery","id":"1"})").kind, "mystery");
}

TEST(RuntimeProtocol, RefusesLinesOfTheWrongShapeNamingWhereAndWhy) {
    using Kind = DecodingError::Kind;
    const DecodingCase cases[] = {
        {"", Kind::dataCorrupted, "", "The given data was not valid JSON: incomplete JSON"},
        {"   ", Kind::dataCorrupted, "", "The given data was not valid JSON: incomplete JSON"},
        {"not json", Kind::dataCorrupted, "", "The given data was not valid JSON: syntax error"},
        {R"({"kind":"response","id":"a"} trailing)", Kind::dataCorrupted, "",
         "The given data was not valid JSON: extra data"},
        {"[1,2]", Kind::typeMismatch, "", "Expected an object but found an array instead."},
        {"\"kind\"", Kind::typeMismatch, "", "Expected an object but found a string instead."},
        {R"({"id":"x"})", Kind::keyNotFound, "", "No value associated with key \"kind\"."},
        {R"({"kind":7})", Kind::typeMismatch, "kind",
         "Expected a string but found a number instead."},
        {R"({"kind":null})", Kind::valueNotFound, "kind",
         "Expected a string but found null instead."},
        {R"({"kind":"response","id":12,"ok":true})", Kind::typeMismatch, "id",
         "Expected a string but found a number instead."},
        {R"({"kind":"response","id":"a","ok":"true"})", Kind::typeMismatch, "ok",
         "Expected a boolean but found a string instead."},
        {R"({"kind":"platform.request","id":"a","method":3})", Kind::typeMismatch, "method",
         "Expected a string but found a number instead."},
        {R"({"kind":"response","id":"a","error":false})", Kind::typeMismatch, "error",
         "Expected a string but found a boolean instead."},
        // A number beyond a double fails the line wherever it stands, listed member or not.
        {R"({"kind":"response","id":"a","ok":true,"result":1e400})", Kind::dataCorrupted, "result",
         "A number is beyond the range of a double."},
        {R"({"kind":"response","id":"a","unlisted":[0,-1e400]})", Kind::dataCorrupted,
         "unlisted[1]", "A number is beyond the range of a double."},
        {R"({"kind":"response","id":"a","result":{"aMemberNameLongerThanSixteenBytes":[1e999]}})",
         Kind::dataCorrupted, "result.aMemberNameLongerThanSixteenBytes[0]",
         "A number is beyond the range of a double."},
        {R"({"kind":"event","event":{"type":"agent.Acting","acting":true}})", Kind::dataCorrupted,
         "event.type", "Unknown event type \"agent.Acting\"."},
        {R"({"kind":"event","event":{"type":"agent.acting ","acting":true}})", Kind::dataCorrupted,
         "event.type", "Unknown event type \"agent.acting \"."},
        {R"({"kind":"event","event":{"type":7,"acting":true}})", Kind::typeMismatch, "event.type",
         "Expected a string but found a number instead."},
        {R"({"kind":"event","event":{"acting":true}})", Kind::keyNotFound, "event",
         "No value associated with key \"type\"."},
        {R"({"kind":"event","event":{"type":"agent.acting"}})", Kind::keyNotFound, "event",
         "No value associated with key \"acting\"."},
        {R"({"kind":"event","event":{"type":"agent.acting","acting":1}})", Kind::typeMismatch,
         "event.acting", "Expected a boolean but found a number instead."},
        {R"({"kind":"event","event":"agent.acting"})", Kind::typeMismatch, "event",
         "Expected an object but found a string instead."},
    };
    expectEachFails(cases, [](const char* line) { IncomingMessage::decodeLine(line); });
}

TEST(RuntimeProtocol, ReadsEventsByName) {
    auto m = IncomingMessage::decodeLine(
        R"({"kind":"event","event":{"type":"agent.acting","acting":true}})");
    ASSERT_TRUE(m.event);
    ASSERT_TRUE(m.event->get<RuntimeEvent::AgentActing>());
    EXPECT_TRUE(m.event->get<RuntimeEvent::AgentActing>()->acting);
    // No event member: decodes, and the dispatch ignores it.
    EXPECT_FALSE(IncomingMessage::decodeLine(R"({"kind":"event","event":null})").event);
}

// A chat with its full record is a line of hundreds of kilobytes; the reader decodes such lines
// one after another for as long as the link lives.
TEST(RuntimeProtocol, TheReaderDecodesLineAfterLineLargerThanItsFirstBlock) {
    std::string line = R"({"kind":"event","event":{"type":"agent.acting","acting":true,"pad":[)";
    for (int i = 0; i < 10'000; ++i) {
        line += R"("a value of thirty-some bytes",)";
    }
    line += "0]}}";
    MessageDecoder decoder;
    for (int n = 0; n < 64; ++n) {
        const auto message = decoder.decode(line);
        ASSERT_TRUE(message.event && message.event->get<RuntimeEvent::AgentActing>()) << n;
    }
}

TEST(RuntimeProtocol, ErrorTexts) {
    EXPECT_STREQ(RuntimeClientError::processExited(-1).what(),
                 "The local runtime exited with status -1.");
    EXPECT_STREQ(RuntimeClientError::processExited(3).what(),
                 "The local runtime exited with status 3.");
    EXPECT_STREQ(RuntimeClientError::notRunning().what(), "The local runtime is not running.");
    EXPECT_STREQ(RuntimeClientError::invalidMessage().what(),
                 "The local runtime sent an invalid message.");
    EXPECT_STREQ(RuntimeClientError::platformUnavailable().what(),
                 "The native platform service is not ready.");
    EXPECT_STREQ(RuntimeClientError::requestTimedOut().what(),
                 "The local runtime did not respond in time.");
    EXPECT_STREQ(RuntimeClientError::requestInvalidated().what(),
                 "The local runtime request is no longer active.");

    EXPECT_EQ(RuntimeClientError::processExited(15).errorTypeName(), "processExited(15)");
    EXPECT_EQ(RuntimeClientError::requestTimedOut().errorTypeName(), "requestTimedOut");
    EXPECT_EQ(RuntimeClientError::requestInvalidated().errorTypeName(), "requestInvalidated");

    struct Case {
        std::optional<std::string> error;
        const char* text;
    };
    for (const auto& c :
         std::vector<Case>{{std::nullopt, "The local runtime request failed."},
                           {"", "The local runtime request failed."},
                           {"   ", "The local runtime request failed."},
                           {" \n\t\r\n", "The local runtime request failed."},
                           // No-break, ideographic and line separator spaces
                           // are white space too; other letters are not.
                           {"\u00a0\u3000\u2028 ", "The local runtime request failed."},
                           {"\u00a0\u200b", "\u00a0\u200b"},
                           {"\u00e9", "\u00e9"},
                           {"\x85\xa0", "\x85\xa0"}, // stray bytes, not spaces
                           {"  Quota reached. ", "  Quota reached. "}}) {
        EXPECT_EQ(RemoteRuntimeError(c.error).message(), c.text);
    }
}
