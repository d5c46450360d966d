// Reading and writing the two largest payloads the app receives: a chat list of 5,000 chats
// and one chat of 2,000 entries, beside a bare parse of the same text (the ceiling).

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ChatRecords.h"

#include <benchmark/benchmark.h>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cstdio>
#include <string>

namespace torvane::contracts {
namespace {

std::string stamp(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "2026-01-%02dT%02d:%02d:%02d.123Z", 10 + i % 18, i % 24,
                  i % 60, (i * 7) % 60);
    return text;
}

std::string numbered(std::string_view prefix, long long i) {
    std::string text(prefix);
    text += std::to_string(i);
    return text;
}

ChatMessage message(int i, ChatRole role) {
    return {.capturedLocalTime = "Friday " + std::to_string(i % 12) + ":14",
            .createdAt = stamp(i),
            .id = "6F1C2A3B-4D5E-4F60-8A7B-" + std::to_string(100000000000 + i),
            .role = role,
            .text = "Could you find a café near Köln Hbf for Thursday, party of " +
                    std::to_string(i % 9) +
                    "? Something quiet, ideally with a table by the window.",
            .turnId = numbered("turn-", i)};
}

RevisionEntry revision(int i) {
    return {.createdAt = stamp(i),
            .kind = i % 2 ? FluffyKind::execution : FluffyKind::suggestion,
            .message = "Draft a reply proposing Thursday at noon",
            .operationPoint = OperationPoint::gmail,
            .revision = i % 5,
            .shortLabel = "Reply to Ana",
            .title = "Reply to Ana about lunch",
            .executionId = numbered("execution_", i),
            .status = ExecutionStatus::succeeded,
            .timeSavedMinutes = 4};
}

std::string chatSnapshotText(int chats) {
    ChatSnapshot snapshot;
    for (int i = 0; i < chats; ++i) {
        const std::string id = "chat_0f8e2a34-5b6c-4d7e-8f90-" + std::to_string(100000000000 + i);
        snapshot.chats.push_back({.createdAt = stamp(i),
                                  .engagements = {{.at = stamp(i + 1),
                                                   .kind = ChatEngagementKind::replied,
                                                   .text = "Sounds good"}},
                                  .entries = {revision(i), revision(i + 1)},
                                  .firstMessage = message(i, ChatRole::user),
                                  .id = id,
                                  .isUnread = i % 3 == 0,
                                  .lastMessage = message(i + 1, ChatRole::assistant),
                                  .latestUpdateAt = stamp(i + 2),
                                  .messageCount = 2 + i % 40,
                                  .shortLabel = "Lunch with Ana",
                                  .suggestionUpdatedAt = stamp(i),
                                  .textedAt = {},
                                  .title = "Lunch with Ana on Thursday",
                                  .updatedAt = stamp(i + 2)});
        snapshot.threads.emplace(id, ThreadState{.canStop = false,
                                                 .controls = ThreadControls::reply,
                                                 .kind = ThreadKind::chat,
                                                 .phase = ThreadPhase::idle});
        if (i % 50 == 0) {
            snapshot.status.progress.emplace(id, "Step 2 of 3");
        }
    }
    return encodeText(snapshot);
}

std::string longChatText(int entries) {
    Chat chat{.createdAt = stamp(0),
              .engagements = {},
              .entries = {},
              .id = "chat_long",
              .isUnread = false,
              .messages = {},
              .textedAt = {stamp(1)},
              .title = "A long conversation",
              .updatedAt = stamp(2)};
    for (int i = 0; i < entries; ++i) {
        if (i % 3 == 2) {
            chat.entries.push_back(
                {.kind = PurpleKind::execution,
                 .message = Message("Running the reply"),
                 .createdAt = stamp(i),
                 .revision = i,
                 .shortLabel = "Reply",
                 .executionId = numbered("execution_", i),
                 .resultKind = ResultKindEnum::text,
                 .status = ExecutionStatus::succeeded,
                 .text = "Sent the reply to Ana.",
                 .updates = std::vector<RunUpdate>{{.id = numbered("u", i),
                                                    .kind = RunUpdateKind::commentary,
                                                    .text = "Opening Gmail"}}});
        } else {
            const auto m = message(i, i % 2 ? ChatRole::assistant : ChatRole::user);
            chat.entries.push_back({.kind = PurpleKind::message, .message = Message(m)});
            chat.messages.push_back(m);
        }
    }
    return encodeText(chat);
}

const std::string& snapshotText() {
    static const std::string text = chatSnapshotText(5000);
    return text;
}

const std::string& chatText() {
    static const std::string text = longChatText(2000);
    return text;
}

// The ceiling: Boost.JSON's own parse into a scratch arena, as decodeText parses.
void bareParse(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        boost::json::monotonic_resource scratch;
        benchmark::DoNotOptimize(boost::json::parse(text, &scratch, parseOptions()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

template <class T>
void decodeFromText(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeText<T>(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

template <class T>
void encodeToText(benchmark::State& state, const std::string& text) {
    const T value = decodeText<T>(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(encodeText(value));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

template <class T>
void compareEqual(benchmark::State& state, const std::string& text) {
    const T a = decodeText<T>(text);
    const T b = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a == b);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ChatSnapshot5000_BareParse(benchmark::State& s) {
    bareParse(s, snapshotText());
}
void BM_ChatSnapshot5000_Decode(benchmark::State& s) {
    decodeFromText<ChatSnapshot>(s, snapshotText());
}
void BM_ChatSnapshot5000_Encode(benchmark::State& s) {
    encodeToText<ChatSnapshot>(s, snapshotText());
}
void BM_ChatSnapshot5000_Equal(benchmark::State& s) {
    compareEqual<ChatSnapshot>(s, snapshotText());
}
void BM_Chat2000Entries_BareParse(benchmark::State& s) {
    bareParse(s, chatText());
}
void BM_Chat2000Entries_Decode(benchmark::State& s) {
    decodeFromText<Chat>(s, chatText());
}
void BM_Chat2000Entries_Encode(benchmark::State& s) {
    encodeToText<Chat>(s, chatText());
}
void BM_Chat2000Entries_Equal(benchmark::State& s) {
    compareEqual<Chat>(s, chatText());
}

BENCHMARK(BM_ChatSnapshot5000_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatSnapshot5000_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatSnapshot5000_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatSnapshot5000_Equal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chat2000Entries_BareParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chat2000Entries_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chat2000Entries_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chat2000Entries_Equal)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace torvane::contracts

BENCHMARK_MAIN();
