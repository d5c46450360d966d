// Decoding of event objects: the names, the members each event reads and the lenient flags.

#include "Torvane/runtime/RuntimeProtocol.h"

#include <gtest/gtest.h>

using namespace torvane::runtime;
using torvane::contracts::DecodingError;

namespace {

RuntimeEvent event(const std::string& object) {
    auto message = IncomingMessage::decodeLine(R"({"kind":"event","event":)" + object + "}");
    if (!message.event) {
        throw std::logic_error("no event");
    }
    return std::move(*message.event);
}

TEST(RuntimeEvent, RefusesWhatDoesNotReadAsItsEvent) {
    for (const char* object : {
             R"("agent.acting")",
             R"({"acting":true})",
             R"({"type":"Agent.acting","acting":true})",
             R"({"type":"agent.acting ","acting":true})",
             R"({"type":"agent.fidgeting","acting":true})",
             R"({"type":null,"acting":true})",
             R"({"type":"agent.acting"})",
             R"({"type":"agent.acting","acting":null})",
             R"({"type":"agent.acting","acting":"true"})",
             R"({"type":"chat.updated","snapshot":{"chats":[]}})",
             R"({"type":"versions.changed","flags":{"justInTimeShows":"list"}})",
             R"({"type":"versions.changed","revision":"3"})",
             R"({"type":"versions.changed","revision":1.5})",
             R"({"type":"versions.changed","version":7,"revision":1})",
             R"({"type":"versions.changed","flags":"window"})",
             R"({"type":"runtime.connection","error":"x"})",
             R"({"type":"runtime.connection","connected":false,"status":5})",
             R"({"type":"runtime.updateRequired","message":false})",
             R"({"type":"firstSuggestion.checkpoint","checkpoint":"3"})",
             R"({"type":"suggestions.updated","snapshot":null})",
             R"({"type":"recorder.updated","snapshot":{"state":"Paused"}})",
             R"({"type":"recorder.updated","snapshot":{}})",
         }) {
        EXPECT_THROW(event(object), DecodingError) << object;
    }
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

TEST(RuntimeEvent, AnUnknownNameIsNamedInTheError) {
    try {
        event(R"({"type":"agent.resting"})");
        FAIL();
    } catch (const DecodingError& e) {
        EXPECT_NE(std::string(e.what()).find("agent.resting"), std::string::npos) << e.what();
    }
}

} // namespace
