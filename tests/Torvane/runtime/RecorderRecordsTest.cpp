// Reading the recorder and capture records and the host's small answers.

#include "Torvane/runtime/RecorderRecords.h"

#include "tests/Torvane/contracts/DecodingFailure.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

using namespace torvane::runtime;
using torvane::contracts::decode;
using torvane::contracts::DecodingError;
using torvane::contracts::testing::DecodingCase;
using torvane::contracts::testing::decodingFails;
using torvane::contracts::testing::expectEachFails;
using Kind = DecodingError::Kind;

namespace {

template <class T>
T read(const char* json) {
    return decode<T>(boost::json::parse(json));
}

TEST(RecorderRecords, SnapshotStatesAreExact) {
    EXPECT_EQ(read<RecorderSnapshot>(R"({"state":"paused","extra":[1]})").state,
              RecorderState::paused);
    const DecodingCase cases[] = {
        {R"({"state":"Paused"})", Kind::dataCorrupted, "state",
         "Cannot initialize RecorderState from invalid string value \"Paused\"."},
        {R"({"state":null})", Kind::valueNotFound, "state",
         "Expected a string but found null instead."},
        {"{}", Kind::keyNotFound, "", "No value associated with key \"state\"."},
        {"[]", Kind::typeMismatch, "", "Expected an object but found an array instead."},
        {"null", Kind::valueNotFound, "", "Expected an object but found null instead."},
    };
    expectEachFails(cases, [](const char* json) { read<RecorderSnapshot>(json); });
}

TEST(RecorderRecords, ACaptureReadsWithItsEnrichmentAndTree) {
    auto capture = read<CaptureRecord>(R"({
        "id":"c1","startedAt":"2026-01-02T03:04:05Z","completedAt":"2026-01-02T03:04:09.5Z",
        "enrichment":{"status":"failed","provider":"p","model":"m","generatedAt":"g",
            "warnings":null,
            "actions":[{"start":0,"end":1500,"caption":"opens mail"}],
            "semanticTreeUpdate":{"kind":"same_tree","contextKey":"k","tree":[
                {"uiElement":"window","content":"Mail","isUserFocused":false,"children":[
                    {"uiElement":"list","content":"","isUserFocused":false,"children":[
                        {"uiElement":"row","content":"a","isUserFocused":true,"children":[]},
                        {"uiElement":"row","content":"b","isUserFocused":false}]}]}]}}})");
    EXPECT_EQ(capture.id, "c1");
    EXPECT_EQ(capture.completedAt, "2026-01-02T03:04:09.5Z"); // timestamps stay text
    ASSERT_TRUE(capture.enrichment);
    const auto& enrichment = *capture.enrichment;
    EXPECT_EQ(enrichment.status, CaptureEnrichmentStatus::failed);
    EXPECT_FALSE(enrichment.error); // no check across members
    EXPECT_FALSE(enrichment.warnings);
    ASSERT_TRUE(enrichment.actions);
    EXPECT_EQ((*enrichment.actions)[0].end, 1500);
    ASSERT_TRUE(enrichment.semanticTreeUpdate);
    EXPECT_EQ(enrichment.semanticTreeUpdate->kind, CaptureSemanticTreeUpdate::Kind::sameTree);
    const auto& rows = *(*(*enrichment.semanticTreeUpdate->tree)[0].children)[0].children;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].content, "a");
    EXPECT_TRUE(rows[0].isUserFocused);
    ASSERT_TRUE(rows[0].children);
    EXPECT_TRUE(rows[0].children->empty()); // an empty list differs from an absent one
    EXPECT_FALSE(rows[1].children);

    auto bare =
        read<CaptureRecord>(R"({"id":"c2","enrichment":null,"startedAt":"a","completedAt":"b"})");
    EXPECT_FALSE(bare.enrichment);
}

TEST(RecorderRecords, OneBadPartFailsTheWhole) {
    const DecodingCase cases[] = {
        {R"({"id":"c","enrichment":{},"startedAt":"a","completedAt":"b"})", Kind::keyNotFound,
         "enrichment", "No value associated with key \"status\"."},
        {R"({"id":"c","startedAt":"a"})", Kind::keyNotFound, "",
         "No value associated with key \"completedAt\"."},
        {R"({"id":"c","startedAt":"a","completedAt":"b","enrichment":{"status":"complete",
             "provider":"p","model":"m","generatedAt":"g","warnings":["x",null]}})",
         Kind::valueNotFound, "enrichment.warnings[1]", "Expected element but found null instead."},
        {R"({"id":"c","startedAt":"a","completedAt":"b","enrichment":{"status":"complete",
             "provider":"p","model":"m","generatedAt":"g",
             "semanticTreeUpdate":{"kind":"sameTree","contextKey":"k"}}})",
         Kind::dataCorrupted, "enrichment.semanticTreeUpdate.kind",
         "Cannot initialize Kind from invalid string value "
         "\"sameTree\"."},
        {R"({"id":"c","startedAt":"a","completedAt":"b","enrichment":{"status":"complete",
             "provider":"p","model":"m","generatedAt":"g","actions":[{"start":1.5,"end":2,
             "caption":"x"}]}})",
         Kind::dataCorrupted, "enrichment.actions[0].start",
         "The number 1.5E0 is not a whole 64-bit integer."},
    };
    expectEachFails(cases, [](const char* json) { read<CaptureRecord>(json); });
    EXPECT_TRUE(decodingFails(
        [] {
            read<std::vector<CaptureRecord>>(
                R"([{"id":"a","startedAt":"a","completedAt":"b"},{"id":"b","startedAt":"a"}])");
        },
        Kind::keyNotFound, "[1]", "No value associated with key \"completedAt\"."));
}

TEST(RecorderRecords, ArtifactPathAndProtocolVersion) {
    auto path = read<ArtifactPathResponse>(
        R"({"chatId":"c","revision":3,"title":"Plan","path":"/tmp/a b.md"})");
    EXPECT_EQ(path.revision, 3);
    EXPECT_EQ(path.path, "/tmp/a b.md");
    EXPECT_TRUE(decodingFails(
        [] {
            read<ArtifactPathResponse>(R"({"chatId":"c","revision":"3","title":"t","path":"p"})");
        },
        Kind::typeMismatch, "revision", "Expected an integer but found a string instead."));
    EXPECT_EQ(read<RuntimeProtocolResponse>(R"({"protocolVersion":2})").protocolVersion, 2);
    EXPECT_TRUE(decodingFails([] { read<RuntimeProtocolResponse>(R"({"protocolVersion":1e30})"); },
                              Kind::dataCorrupted, "protocolVersion",
                              "The number 1E30 does not fit a 64-bit integer."));
}

} // namespace
