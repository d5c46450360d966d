// Decoding of event objects: the names, the members each event reads and the lenient flags.

#include "Torvane/runtime/RuntimeProtocol.h"
#include "tests/Torvane/contracts/DecodingFailure.h"

#include <gtest/gtest.h>

using namespace torvane::runtime;
using torvane::contracts::DecodingError;
using torvane::contracts::testing::DecodingCase;
using torvane::contracts::testing::expectEachFails;

namespace {

RuntimeEvent event(const std::string& object) {
    auto message = IncomingMessage::decodeLine(R"({"kind":"event","event":)" + object + "}");
    if (!message.event) {
        throw std::logic_error("no event");
    }
    return std::move(*message.event);
}

TEST(RuntimeEvent, RefusesWhatDoesNotReadAsItsEventNamingWhereAndWhy) {
    using Kind = DecodingError::Kind;
    const DecodingCase cases[] = {
        {R"("agent.acting")", Kind::typeMismatch, "event",
         "Expected an object but found a string instead."},
        {R"({"acting":true})", Kind::keyNotFound, "event",
         "No value associated with key \"type\"."},
        {R"({"type":"Agent.acting","acting":true})", Kind::dataCorrupted, "event.type",
         "Unknown event type \"Agent.acting\"."},
        {R"({"type":"agent.acting ","acting":true})", Kind::dataCorrupted, "event.type",
         "Unknown event type \"agent.acting \"."},
        {R"({"type":"agent.fidgeting","acting":true})", Kind::dataCorrupted, "event.type",
         "Unknown event type \"agent.fidgeting\"."},
        {R"({"type":null,"acting":true})", Kind::valueNotFound, "event.type",
         "Expected a value but found null instead."},
        {R"({"type":"agent.acting"})", Kind::keyNotFound, "event",
         "No value associated with key \"acting\"."},
        {R"({"type":"agent.acting","acting":null})", Kind::valueNotFound, "event.acting",
         "Expected a value but found null instead."},
        {R"({"type":"agent.acting","acting":"true"})", Kind::typeMismatch, "event.acting",
         "Expected a boolean but found a string instead."},
        {R"({"type":"chat.updated","snapshot":{"chats":[]}})", Kind::keyNotFound, "event",
         "No value associated with key \"update\"."},
        {R"({"type":"versions.changed","flags":{"justInTimeShows":"list"}})", Kind::keyNotFound,
         "event", "No value associated with key \"revision\"."},
        {R"({"type":"versions.changed","revision":"3"})", Kind::typeMismatch, "event.revision",
         "Expected an integer but found a string instead."},
        {R"({"type":"versions.changed","revision":1.5})", Kind::dataCorrupted, "event.revision",
         "The number 1.5E0 is not a whole 64-bit integer."},
        {R"({"type":"versions.changed","version":7,"revision":1})", Kind::typeMismatch,
         "event.version", "Expected a string but found a number instead."},
        {R"({"type":"versions.changed","flags":"window"})", Kind::keyNotFound, "event",
         "No value associated with key \"revision\"."},
        {R"({"type":"runtime.connection","error":"x"})", Kind::keyNotFound, "event",
         "No value associated with key \"connected\"."},
        {R"({"type":"runtime.connection","connected":false,"status":5})", Kind::typeMismatch,
         "event.status", "Expected a string but found a number instead."},
        {R"({"type":"runtime.updateRequired","message":false})", Kind::typeMismatch,
         "event.message", "Expected a string but found a boolean instead."},
        {R"({"type":"firstSuggestion.checkpoint","checkpoint":"3"})", Kind::typeMismatch,
         "event.checkpoint", "Expected an integer but found a string instead."},
        // Whole numbers just below the signed 64-bit range reach the reader rounded into it.
        {R"({"type":"firstSuggestion.checkpoint","checkpoint":-9223372036854775809})",
         Kind::dataCorrupted, "event.checkpoint",
         "The number -9.223372036854776E18 does not fit a 64-bit integer."},
        {R"({"type":"versions.changed","revision":-9223372036854776832})", Kind::dataCorrupted,
         "event.revision", "The number -9.223372036854776E18 does not fit a 64-bit integer."},
        {R"({"type":"suggestions.updated","snapshot":null})", Kind::valueNotFound, "event.snapshot",
         "Expected a value but found null instead."},
        {R"({"type":"recorder.updated","snapshot":{"state":"Paused"}})", Kind::dataCorrupted,
         "event.snapshot.state",
         "Cannot initialize RecorderState from invalid string value \"Paused\"."},
        {R"({"type":"recorder.updated","snapshot":{}})", Kind::keyNotFound, "event.snapshot",
         "No value associated with key \"state\"."},
    };
    expectEachFails(cases, [](const char* object) { event(object); });
}

TEST(RuntimeEvent, ReadsOnlyItsOwnMembers) {
    auto acting =
        event(R"({"type":"agent.acting","acting":false,"snapshot":{"x":1},"checkpoint":"no"})");
    ASSERT_TRUE(acting.get<RuntimeEvent::AgentActing>());
    EXPECT_FALSE(acting.get<RuntimeEvent::AgentActing>()->acting);

    auto connection = event(R"({"type":"runtime.connection","connected":false,"error":null})");
    ASSERT_TRUE(connection.get<RuntimeEvent::RuntimeConnection>());
    EXPECT_FALSE(connection.get<RuntimeEvent::RuntimeConnection>()->error);
    EXPECT_FALSE(connection.get<RuntimeEvent::RuntimeConnection>()->status);

    for (const char* object : {R"({"type":"runtime.updateRequired"})",
                               R"({"type":"runtime.updateRequired","message":null})"}) {
        auto update = event(object);
        ASSERT_TRUE(update.get<RuntimeEvent::RuntimeUpdateRequired>());
        EXPECT_FALSE(update.get<RuntimeEvent::RuntimeUpdateRequired>()->message);
    }
}

TEST(RuntimeEvent, FlagsThatDoNotReadAreAbsent) {
    auto bare = event(R"({"type":"versions.changed","revision":4})");
    const auto* changed = bare.get<RuntimeEvent::VersionsChanged>();
    ASSERT_TRUE(changed);
    EXPECT_FALSE(changed->version || changed->source || changed->arm || changed->flags);
    EXPECT_EQ(changed->revision, 4);

    for (const char* flags : {R"("window")", "{}", R"({"justInTimeShows":"popup"})", "[]", "null",
                              R"({"justInTimeShows":"Window"})"}) {
        auto e = event(std::string(R"({"type":"versions.changed","version":"v2","source":"s",)") +
                       R"("flags":)" + flags + R"(,"revision":9})");
        const auto* c = e.get<RuntimeEvent::VersionsChanged>();
        ASSERT_TRUE(c) << flags;
        EXPECT_FALSE(c->flags) << flags;
        EXPECT_EQ(c->version, "v2");
        EXPECT_EQ(c->source, "s");
        EXPECT_EQ(c->revision, 9);
    }
    auto extra = event(
        R"({"type":"versions.changed","flags":{"justInTimeShows":"list","more":1},"revision":1})");
    ASSERT_TRUE(extra.get<RuntimeEvent::VersionsChanged>()->flags);
    EXPECT_EQ(extra.get<RuntimeEvent::VersionsChanged>()->flags->justInTimeShows,
              torvane::contracts::JustInTimeShows::list);
}

} // namespace
