// Records compare member by member; text compares under Unicode canonical equivalence.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ChatRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/HomeFolderRecords.h"
#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/contracts/TextEquality.h"

#include <cmath>
#include <gtest/gtest.h>

namespace torvane::contracts {
namespace {

const std::string composed = "caf\xC3\xA9";    // "café" with U+00E9
const std::string decomposed = "cafe\xCC\x81"; // "cafe" and U+0301 COMBINING ACUTE ACCENT

TEST(TextEquality, CanonicalEquivalentsAreEqualAndNothingElseIs) {
    struct Case {
        std::string a, b;
        bool equal;
    };
    const Case cases[] = {
        {composed, decomposed, true},
        {"", "", true},
        {"Café", "café", false},                          // no case folding
        {" cafe", "cafe", false},                         // no trimming
        {"\xE2\x84\xAA", "K", true},                      // KELVIN SIGN is K
        {"\xEF\xAC\x81", "fi", false},                    // ligature: compatibility only
        {"a\xCC\x81\xCC\xA3", "a\xCC\xA3\xCC\x81", true}, // combining marks reordered
        {"\xC3\xA9", "\xC3", false},                      // invalid UTF-8 compares bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(textEquals(c.a, c.b), c.equal);
        EXPECT_EQ(textEquals(c.b, c.a), c.equal);
    }
}

TEST(RecordEquality, ComparesEveryMemberByItsRule) {
    const ChatMessage message{.capturedLocalTime = "9:14",
                              .createdAt = "t",
                              .id = "m",
                              .role = ChatRole::user,
                              .text = composed};
    ChatMessage other = message;
    other.text = decomposed;
    EXPECT_EQ(message, other);

    other.suggestionId = ""; // absent never equals present, not even empty
    EXPECT_NE(message, other);
    other = message;
    other.role = ChatRole::assistant;
    EXPECT_NE(message, other);

    RevisionEntry entry{
        .createdAt = "t", .kind = FluffyKind::execution, .revision = 1, .shortLabel = "s"};
    RevisionEntry withUpdates = entry;
    withUpdates.updates = std::vector<RunUpdate>{};
    EXPECT_NE(entry, withUpdates);
    entry.updates = std::vector<RunUpdate>{};
    EXPECT_EQ(entry, withUpdates);
    withUpdates.updates->push_back({.id = "u", .kind = RunUpdateKind::followUp, .text = "x"});
    EXPECT_NE(entry, withUpdates);

    // A summary's texts kept on the heap compare as the inline ones do.
    ChatSummary chat{.id = "c"};
    chat.sharedBy = composed;
    ChatSummary same = chat;
    same.sharedBy = decomposed;
    EXPECT_EQ(chat, same);
    same.sharedBy = std::nullopt;
    EXPECT_NE(chat, same);
    chat.sharedBy = "";
    EXPECT_NE(chat, same);
}

TEST(RecordEquality, TextInsideListsAndMapsComparesCanonically) {
    ExecutionInputRequest a{.askedAt = "t", .id = "i", .question = "q"};
    a.options = std::vector<std::string>{composed};
    ExecutionInputRequest b = a;
    b.options = std::vector<std::string>{decomposed};
    EXPECT_EQ(a, b);
    b.options->push_back("x");
    EXPECT_NE(a, b);

    const ChatPatch p{.removed = {composed}};
    const ChatPatch q{.removed = {decomposed}};
    EXPECT_EQ(p, q);
    JustInTimeDebug d{.answer = "", .context = "", .model = "", .prompt = ""};
    d.timings = std::map<std::string, double>{{composed, 1.0}};
    JustInTimeDebug e = d;
    e.timings = std::map<std::string, double>{{decomposed, 1.0}};
    EXPECT_EQ(d, e);
}

TEST(RecordEquality, MapsIgnoreOrderAndKeysCompareCanonically) {
    ChatStatus a, b;
    a.failures = {{"chat_1", "x"}, {"chat_2", "y"}};
    b.failures.emplace("chat_2", "y");
    b.failures.emplace("chat_1", "x");
    EXPECT_EQ(a, b);
    a.progress = {{composed, "1"}, {"b", "2"}};
    b.progress = {{decomposed, "1"}, {"b", "2"}};
    EXPECT_EQ(a, b);
    b.progress[decomposed] = "3";
    EXPECT_NE(a, b);
    b.progress.erase("b");
    EXPECT_NE(a, b);
}

TEST(RecordEquality, NumbersCompareAsDoubles) {
    const JustInTimeBox zero{.height = 0.0};
    const JustInTimeBox negativeZero{.height = -0.0};
    EXPECT_EQ(zero, negativeZero);
    const JustInTimeBox nan{.height = std::nan("")};
    EXPECT_NE(nan, nan);
}

TEST(RecordEquality, MessageTextNeverEqualsARecord) {
    const ChatMessage record{.capturedLocalTime = "c",
                             .createdAt = "t",
                             .id = "m",
                             .role = ChatRole::user,
                             .text = "hi"};
    EXPECT_NE(Message("hi"), Message(record));
    EXPECT_EQ(Message(composed), Message(decomposed));
    EXPECT_EQ(Message(record), Message(record));
    const ChatEntry a{.kind = PurpleKind::message, .message = Message(record)};
    ChatEntry b = a;
    b.message = Message("hi");
    EXPECT_NE(a, b);
}

TEST(RecordEquality, DatesCompareAsInstants) {
    const ExecuteParameters a{.chatId = "c", .expectedUpdatedAt = referenceDate, .requestId = "r"};
    ExecuteParameters b = a;
    EXPECT_EQ(a, b);
    b.expectedUpdatedAt = referenceDate + std::chrono::milliseconds(1);
    EXPECT_NE(a, b);
    b.expectedUpdatedAt.reset();
    EXPECT_NE(a, b);
}

} // namespace
} // namespace torvane::contracts
