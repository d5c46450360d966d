// The rules every record follows when it is written and read, shown on a few records.

#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/contracts/ChatCallRecords.h"
#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/HomeFolderRecords.h"
#include "Torvane/contracts/JustInTimeRecords.h"
#include "tests/Torvane/contracts/DecodingFailure.h"

#include <boost/json/parse.hpp>
#include <chrono>
#include <gtest/gtest.h>

namespace torvane::contracts {
namespace {

using boost::json::parse;

using testing::decodingFails;
using Kind = DecodingError::Kind;

TEST(CodingRules, AbsentOptionalMembersAreLeftOutAndNeverWrittenAsNull) {
    EXPECT_EQ(encodeText(BrowserPageText{}), "{}");
    EXPECT_EQ(encode(ChatSendParameters{.chatId = "c", .text = "hi"}),
              parse(R"({"chatId":"c","text":"hi"})"));
    // An empty optional array is a value: written as [] and read back as empty, not absent.
    const BrowserPageMarkParameters keep{
        .call = BrowserPageMarkCall::keep, .ids = std::vector<std::string>{}, .tabId = 4};
    EXPECT_EQ(encode(keep), parse(R"({"call":"keep","ids":[],"tabId":4})"));
    const auto back = decode<BrowserPageMarkParameters>(encode(keep));
    ASSERT_TRUE(back.ids.has_value());
    EXPECT_TRUE(back.ids->empty());
    EXPECT_FALSE(decode<BrowserPageMarkParameters>(parse(R"({"call":"clear","tabId":4})")).ids);
}

TEST(CodingRules, NullOrMissingOptionalReadsAbsentAndUnknownKeysAreIgnoredAtAnyDepth) {
    const auto update = decode<ChatUpdate>(parse(R"({
        "chats": [], "patch": null, "extra": {"deep": [null, 1]},
        "snapshot": {"chats": [], "unknown": null,
                     "status": {"activity": {}, "failures": {}, "progress": {}, "more": [1, 2]},
                     "threads": {"c": {"canStop": true, "controls": "reply", "kind": "chat",
                                       "phase": "idle", "inputRequest": null, "x": {}}}}})"));
    EXPECT_TRUE(update.chats.empty());
    EXPECT_FALSE(update.patch);
    ASSERT_TRUE(update.snapshot);
    EXPECT_FALSE(update.snapshot->threads.at("c").inputRequest);
    EXPECT_TRUE(update.snapshot->status.failures.empty());
}

TEST(CodingRules, RequiredMemberFailuresNameTheKeyOrThePath) {
    EXPECT_TRUE(decodingFails([] { decode<ChatScreen>(parse(R"({"appName":"Mail"})")); },
                              Kind::keyNotFound, "",
                              "No value associated with key \"hasScreenshot\"."));
    const auto nested = [] {
        decode<ChatUpdate>(parse(R"({"chats":[{"createdAt":"t","engagements":[],
            "entries":[{"kind":"execution","updates":[{"id":"u","kind":"commentary"}]}],
            "id":"c","isUnread":false,"messages":[],"textedAt":[],"title":"","updatedAt":"t"}]})"));
    };
    EXPECT_TRUE(decodingFails(nested, Kind::keyNotFound, "chats[0].entries[0].updates[0]",
                              "No value associated with key \"text\"."));
    try {
        nested();
    } catch (const DecodingError& e) {
        EXPECT_STREQ(e.what(), "key not found at chats[0].entries[0].updates[0]: No value "
                               "associated with key \"text\".");
    }
}

TEST(CodingRules, NumbersKeepTheirKinds) {
    // A floating-point member takes a whole number; an integer member takes 3.0 but not 1.5.
    EXPECT_EQ(decode<JustInTimeBox>(parse(R"({"height":3,"width":1e2,"x":-0.5,"y":0})")).height,
              3.0);
    EXPECT_EQ(decode<HomeFolder>(parse(R"({"color":3.0,"id":"a","name":"b"})")).color, 3);
    EXPECT_EQ(decode<HomeFolder>(parse(R"({"color":3e0,"id":"a","name":"b"})")).color, 3);
    struct Case {
        const char* color;
        const char* description;
    };
    for (const auto& c : {
             Case{"1.5", "The number 1.5E0 is not a whole 64-bit integer."},
             Case{"9223372036854775808",
                  "The number 9223372036854775808 does not fit a 64-bit integer."},
             Case{"1e19", "The number 1E19 does not fit a 64-bit integer."},
             // Below the 64-bit range the parser rounds up to -2^63 itself; still refused.
             Case{"-9223372036854775809",
                  "The number -9.223372036854776E18 does not fit a 64-bit integer."},
             Case{"-9223372036854776832",
                  "The number -9.223372036854776E18 does not fit a 64-bit integer."},
             Case{"-9223372036854777856",
                  "The number -9.223372036854778E18 does not fit a 64-bit integer."},
         }) {
        EXPECT_TRUE(decodingFails(
            [&] {
                decode<HomeFolder>(
                    parse(std::string(R"({"color":)") + c.color + R"(,"id":"a","name":"b"})"));
            },
            Kind::dataCorrupted, "color", c.description))
            << c.color;
    }
    // A number beyond a double's range does not fit a floating-point member either; one too
    // small to tell from zero reads as zero.
    for (const auto& [json, path] :
         {std::pair{R"({"height":1e400,"width":1,"x":0,"y":0})", "height"},
          std::pair{R"({"height":1,"width":-1e400,"x":0,"y":0})", "width"}}) {
        EXPECT_TRUE(decodingFails([&] { decodeText<JustInTimeBox>(json); }, Kind::dataCorrupted,
                                  path,
                                  std::string("The number ") + (path[0] == 'w' ? "-" : "") +
                                      "Infinity does not fit a 64-bit floating-point number."))
            << json;
    }
    EXPECT_EQ(decodeText<JustInTimeBox>(R"({"height":1e-400,"width":1,"x":0,"y":0})").height, 0.0);
    // A number that is not finite cannot be written.
    try {
        encode(JustInTimeBox{.height = std::numeric_limits<double>::infinity()});
        ADD_FAILURE() << "written without failing";
    } catch (const EncodingError& e) {
        EXPECT_STREQ(e.what(), "A number that is not finite cannot be written as JSON.");
    }
}

TEST(CodingRules, IntegersStayExactBeyondTwoToTheFiftyThird) {
    // 2^53 + 1 has no double of its own; it must not come back as 2^53.
    const auto text = R"({"id":9007199254740993,"title":"t","url":"u"})";
    const auto tab = decodeText<BrowserTab>(text);
    EXPECT_EQ(tab.id, 9007199254740993LL);
    EXPECT_EQ(encodeText(tab), text);
    const auto extremes =
        decodeText<BrowserTab>(R"({"id":-9223372036854775808,"title":"t","url":"u"})");
    EXPECT_EQ(extremes.id, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(decodeText<BrowserTab>(R"({"id":9223372036854775807,"title":"t","url":"u"})").id,
              std::numeric_limits<std::int64_t>::max());
}

TEST(CodingRules, DatesTravelAsSecondsSinceTheStartOf2001) {
    using namespace std::chrono;
    const auto at = [](double seconds) {
        return ExecuteParameters{.chatId = "c",
                                 .expectedUpdatedAt = dateFromSecondsSinceReferenceDate(seconds),
                                 .requestId = "r"};
    };
    EXPECT_EQ(
        decodeText<ExecuteParameters>(R"({"chatId":"c","expectedUpdatedAt":0,"requestId":"r"})")
            .expectedUpdatedAt,
        Date(sys_days{year{2001} / January / 1}));
    // 2001-01-01 00:01:00.5 UTC is 60.5; an earlier instant is negative.
    const Date minuteAndAHalf = sys_days{year{2001} / January / 1} + minutes(1) + milliseconds(500);
    EXPECT_EQ(encode(ExecuteParameters{
                         .chatId = "c", .expectedUpdatedAt = minuteAndAHalf, .requestId = "r"})
                  .as_object()
                  .at("expectedUpdatedAt"),
              boost::json::value(60.5));
    EXPECT_LT(encode(at(-1.25)).as_object().at("expectedUpdatedAt").as_double(), 0);
    // 2026-01-02 03:04:05 UTC.
    const auto read = decodeText<ExecuteParameters>(
        R"({"chatId":"c","expectedUpdatedAt":789015845,"requestId":"r"})");
    EXPECT_EQ(read.expectedUpdatedAt,
              Date(sys_days{year{2026} / January / 2} + hours(3) + minutes(4) + seconds(5)));
    // Times beyond what a Date holds (past 2262, or far back) are refused, never wrapped
    // around to another instant.
    for (const auto& [seconds, shown] :
         {std::pair{"8.3e9", "8300000000.000000"}, std::pair{"8.9e9", "8900000000.000000"},
          std::pair{"-9.3e9", "-9300000000.000000"}}) {
        EXPECT_TRUE(decodingFails(
            [&] {
                decodeText<ExecuteParameters>(std::string(R"({"chatId":"c","expectedUpdatedAt":)") +
                                              seconds + R"(,"requestId":"r"})");
            },
            Kind::dataCorrupted, "expectedUpdatedAt",
            std::string("The time ") + shown + " is out of range."))
            << seconds;
    }
    EXPECT_TRUE(decodingFails(
        [] {
            decodeText<ExecuteParameters>(
                R"({"chatId":"c","expectedUpdatedAt":1e300,"requestId":"r"})");
        },
        Kind::dataCorrupted, "expectedUpdatedAt",
        "The time " + std::to_string(1e300) + " is out of range."));
    // Up to there the instant is kept: 8e9 seconds after 2001 lies in 2254.
    const auto late =
        decodeText<ExecuteParameters>(R"({"chatId":"c","expectedUpdatedAt":8e9,"requestId":"r"})");
    EXPECT_GT(*late.expectedUpdatedAt, Date(sys_days{year{2254} / January / 1}));
    EXPECT_EQ(secondsSinceReferenceDate(*late.expectedUpdatedAt), 8e9);
}

TEST(CodingRules, MessageReadsTextOrChatMessageAndNothingElse) {
    EXPECT_EQ(*decodeText<Message>(R"("")").text(), "");
    EXPECT_EQ(*decodeText<Message>(R"("{\"role\":\"user\"}")").text(), R"({"role":"user"})");
    const auto record = decodeText<Message>(
        R"({"capturedLocalTime":"c","createdAt":"t","id":"m","role":"user","text":"hi","x":1})");
    ASSERT_TRUE(record.chatMessage());
    EXPECT_EQ(record.chatMessage()->text, "hi");
    EXPECT_EQ(encodeText(Message("plain")), R"("plain")");

    for (const char* bad :
         {"5", "true", "[]", R"({"text":"hi"})",
          R"({"capturedLocalTime":"c","createdAt":"t","id":"m","role":"User","text":"hi"})"}) {
        EXPECT_TRUE(decodingFails([&] { decodeText<Message>(bad); }, Kind::typeMismatch, "",
                                  "Wrong type for Message"))
            << bad;
    }
    // An entry whose message is null or missing has none.
    EXPECT_FALSE(decodeText<ChatEntry>(R"({"kind":"message","message":null})").message);
    EXPECT_FALSE(decodeText<ChatEntry>(R"({"kind":"message"})").message);
}

TEST(CodingRules, EnumerationTablesServeBothDirections) {
    EXPECT_EQ(jsonString(OperationPoint::localFilesystem), "local_filesystem");
    EXPECT_EQ(enumValue<ThreadPhase>("needsInput"), ThreadPhase::needsInput);
    EXPECT_FALSE(enumValue<ThreadPhase>("NeedsInput"));
    EXPECT_FALSE(enumValue<ExecuteParametersOperationPoint>("note"));
    EXPECT_EQ(jsonString(HomeFolderMode::auto_), "auto");
    EXPECT_EQ(jsonString(BrowserPageMarkCall::set), "set");
    EXPECT_EQ(enumValues<JustInTimeReasoning>(),
              (std::vector{JustInTimeReasoning::high, JustInTimeReasoning::low,
                           JustInTimeReasoning::medium, JustInTimeReasoning::none}));
    // "none" is a level of its own: written, and read back as that level.
    const JustInTimeParameters none{.input = {}, .reasoning = JustInTimeReasoning::none};
    EXPECT_EQ(encode(none).as_object().at("reasoning"), "none");
    // The member `auto_` travels under the key "auto".
    const auto snapshot =
        decodeText<HomeFoldersSnapshot>(R"({"assignment":"auto","folderMode":"auto",
        "revision":1,"auto":{"autoFiled":[],"classified":{},"classifiedFor":"","declinedFolders":{},
        "folderOf":{},"folders":[],"sure":["c"]},"manual":{"autoFiled":[],"classified":{},
        "classifiedFor":"","declinedFolders":{},"folderOf":{},"folders":[],"sure":[]}})");
    ASSERT_TRUE(snapshot.auto_);
    EXPECT_EQ(snapshot.auto_->sure, std::vector<std::string>{"c"});
    EXPECT_TRUE(encode(snapshot).as_object().contains("auto"));
}

TEST(CodingRules, TextThatIsNotJsonIsDataCorrupted) {
    for (const auto& [bad, why] :
         {std::pair{"", "incomplete JSON"}, std::pair{"{", "incomplete JSON"},
          std::pair{R"({"taskId": })", "syntax error"}, std::pair{"[1,]", "syntax error"}}) {
        EXPECT_TRUE(decodingFails([&] { decodeText<BrowserTaskParameters>(bad); },
                                  Kind::dataCorrupted, "",
                                  std::string("The given data was not valid JSON: ") + why))
            << bad;
    }
}

} // namespace
} // namespace torvane::contracts
