// Reading the recorder and capture records and the host's small answers.

#include "Torvane/runtime/RecorderRecords.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

using namespace torvane::runtime;
using torvane::contracts::decode;
using torvane::contracts::DecodingError;

namespace {

template <class T>
T read(const char* json) {
    return decode<T>(boost::json::parse(json));
}

TEST(RecorderRecords, SnapshotStatesAreExact) {
    EXPECT_EQ(read<RecorderSnapshot>(R"({"state":"paused","extra":[1]})").state,
              RecorderState::paused);
    for (const char* bad : {R"({"state":"Paused"})", R"({"state":null})", "{}", "[]", "null"}) {
        EXPECT_THROW(read<RecorderSnapshot>(bad), DecodingError) << bad;
    }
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
    for (const char* bad : {
             R"({"id":"c","enrichment":{},"startedAt":"a","completedAt":"b"})",
             R"({"id":"c","startedAt":"a"})",
             R"({"id":"c","startedAt":"a","completedAt":"b","enrichment":{"status":"complete",
                 "provider":"p","model":"m","generatedAt":"g","warnings":["x",null]}})",
             R"({"id":"c","startedAt":"a","completedAt":"b","enrichment":{"status":"complete",
                 "provider":"p","model":"m","generatedAt":"g",
                 "semanticTreeUpdate":{"kind":"sameTree","contextKey":"k"}}})",
             R"({"id":"c","startedAt":"a","completedAt":"b","enrichment":{"status":"complete",
                 "provider":"p","model":"m","generatedAt":"g","actions":[{"start":1.5,"end":2,
                 "caption":"x"}]}})",
         }) {
        EXPECT_THROW(read<CaptureRecord>(bad), DecodingError) << bad;
    }
    EXPECT_THROW(
        read<std::vector<CaptureRecord>>(
            R"([{"id":"a","startedAt":"a","completedAt":"b"},{"id":"b","startedAt":"a"}])"),
        DecodingError);
}

TEST(RecorderRecords, ArtifactPathAndProtocolVersion) {
    auto path = read<ArtifactPathResponse>(
        R"({"chatId":"c","revision":3,"title":"Plan","path":"/tmp/a b.md"})");
    EXPECT_EQ(path.revision, 3);
    EXPECT_EQ(path.path, "/tmp/a b.md");
    EXPECT_THROW(
        read<ArtifactPathResponse>(R"({"chatId":"c","revision":"3","title":"t","path":"p"})"),
        DecodingError);
    EXPECT_EQ(read<RuntimeProtocolResponse>(R"({"protocolVersion":2})").protocolVersion, 2);
    EXPECT_THROW(read<RuntimeProtocolResponse>(R"({"protocolVersion":1e30})"), DecodingError);
}

} // namespace
