// The chat model under the host's pushes while turns run, beside decoding the same event lines
// alone (the link's own work, which the model's should not exceed), and the display rows of a
// long chat after one new message, beside building all its rows.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/chat/ChatRowsModel.h"
#include "Torvane/runtime/JSONValue.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/runtime/TimerSource.h"
#include "bench/BenchApplication.h"
#include "bench/QuietAnalytics.h"

#include <QCoreApplication>
#include <QDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace torvane;
using namespace torvane::chat;
using contracts::Chat;
using contracts::ChatActivity;
using contracts::ChatActivityEntry;
using contracts::ChatMessage;
using contracts::ChatPatch;
using contracts::ChatSnapshot;
using contracts::ChatSummary;
using contracts::ChatUpdate;
using contracts::ThreadState;

namespace {

using bench::NoClient;
using bench::NoScheduler;
using bench::SteadyClock;

constexpr int chatCount = 500;
constexpr int longChat = 2000;
constexpr int events = 1000;
constexpr int turnLength = 100; // pushes a turn makes, the last storing its reply

QCoreApplication& application() {
    return bench::coreApplication("chat-bench");
}

std::string at(int second) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-03-01T%02d:%02d:%02d.000Z", 8 + second / 3600,
                  second / 60 % 60, second % 60);
    return text;
}

ChatMessage message(int i, contracts::ChatRole role, const std::string& turn = {}) {
    ChatMessage m;
    m.capturedLocalTime = at(i % 3000);
    m.createdAt = m.capturedLocalTime;
    m.id = (role == contracts::ChatRole::user ? "3F2504E0-4F89-11D3-9A0C-0305E82C" : "reply-") +
           std::to_string(100000 + i);
    m.role = role;
    m.text = "A message of ordinary length, a sentence or two about the task at hand, number " +
             std::to_string(i) + ".";
    if (!turn.empty()) {
        m.turnId = turn;
    }
    return m;
}

ChatSummary summaryOf(const std::string& id, const std::string& updatedAt, std::int64_t count,
                      std::optional<ChatMessage> last) {
    ChatSummary s;
    s.createdAt = at(0);
    s.id = id;
    s.title = "A chat about " + id;
    s.updatedAt = updatedAt;
    s.messageCount = count;
    s.lastMessage = std::move(last);
    return s;
}

ThreadState threadOf(contracts::ThreadPhase phase) {
    ThreadState t;
    t.canStop = phase != contracts::ThreadPhase::idle;
    t.kind = contracts::ThreadKind::chat;
    t.phase = phase;
    return t;
}

Chat recordOf(int messages) {
    Chat c;
    c.createdAt = at(0);
    c.id = "big";
    c.title = "The long chat";
    for (int i = 0; i < messages; ++i) {
        c.messages.push_back(
            message(i, i % 2 ? contracts::ChatRole::assistant : contracts::ChatRole::user,
                    i % 2 ? "turn-" + std::to_string(i - 1) : ""));
    }
    c.updatedAt = at(messages);
    return c;
}

std::string eventLine(const ChatUpdate& update) {
    return R"({"kind":"event","event":{"type":"chat.updated","update":)" +
           runtime::JSONValue::encode(update).text() + "}}";
}

// The state before the turns: 500 chats, one of them 2,000 messages long and loaded.
const std::string& initialLine() {
    static const std::string line = [] {
        ChatSnapshot s;
        for (int i = 0; i < chatCount - 1; ++i) {
            const auto id = "chat-" + std::to_string(i);
            s.chats.push_back(summaryOf(id, at(i), 4, message(i, contracts::ChatRole::assistant)));
            s.threads[id] = threadOf(contracts::ThreadPhase::idle);
        }
        const auto big = recordOf(longChat);
        s.chats.push_back(summaryOf("big", big.updatedAt, longChat, big.messages.back()));
        s.threads["big"] = threadOf(contracts::ThreadPhase::idle);
        return eventLine(ChatUpdate{{big}, std::nullopt, s});
    }();
    return line;
}

// Ten turns in the long chat: each pushes its steps and a streaming reply 99 times, then the
// stored reply with the chat's full record.
const std::vector<std::string>& turnLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        int messages = longChat;
        for (int e = 0; e < events; ++e) {
            const int turn = e / turnLength;
            const int step = e % turnLength;
            const auto turnID = "turn-" + std::to_string(turn);
            ChatPatch patch;
            ChatUpdate update;
            patch.status.emplace();
            if (step + 1 < turnLength) {
                ChatActivity running;
                running.clientMessageId = turnID;
                running.status = contracts::BrowserTaskStatus::running;
                for (int s = 0; s <= step / 2; ++s) {
                    ChatActivityEntry entry;
                    entry.detail = "";
                    entry.group = "turn";
                    entry.icon = s % 5 ? "globe" : "text";
                    entry.id = "step-" + std::to_string(s);
                    entry.kind = s % 5 ? contracts::ChatActivityEntryKind::action
                                       : contracts::ChatActivityEntryKind::commentary;
                    entry.status = s == step / 2 ? contracts::BrowserTaskStatus::running
                                                 : contracts::BrowserTaskStatus::completed;
                    entry.text = "Looking at the page of result " + std::to_string(s);
                    running.entries.push_back(std::move(entry));
                }
                patch.status->activity["big"] = std::move(running);
                patch.status->progress["big"] = "Step " + std::to_string(step);
                patch.threads["big"] = threadOf(contracts::ThreadPhase::thinking);
            } else {
                messages += 2;
                update.chats.push_back(recordOf(messages));
                patch.threads["big"] = threadOf(contracts::ThreadPhase::idle);
            }
            patch.chats.push_back(summaryOf("big", at(longChat + e), messages,
                                            message(messages - 1, contracts::ChatRole::assistant)));
            update.patch = std::move(patch);
            out.push_back(eventLine(update));
        }
        return out;
    }();
    return lines;
}

struct Model {
    Model()
        : analytics(client, defaults, clock, scheduler, {})
        , link(std::make_shared<runtime::ManualTimerSource>())
        , chats(link, analytics,
                ChatModel::Dependencies{&identity::Clock::system(),
                                        std::make_shared<runtime::ManualTimerSource>()}) {
        runtime::MessageDecoder decoder;
        chats.apply(*decoder.decode(initialLine()).event);
    }

    NoClient client;
    identity::UserDefaults defaults{QDir::tempPath() + QStringLiteral("/torvane-chat-bench.ini")};
    SteadyClock clock;
    NoScheduler scheduler;
    identity::NativeAnalytics analytics;
    runtime::RuntimeClient link;
    ChatModel chats;
};

using Clock = std::chrono::steady_clock;

} // namespace

// 1,000 pushes of running turns decoded, then applied to a model of 500 chats, turn by turn in
// the same run: the model's share of the time beside the decode's (goal: the model adds at most
// the decode's own cost again, a ratio of at least 0.5).
void BM_ChatUpdatesBesideDecode(benchmark::State& state) {
    application();
    const auto& lines = turnLines();
    runtime::MessageDecoder decoder;
    std::chrono::duration<double> decoding{}, applying{};
    std::int64_t displayChanges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<Model>();
        const auto before = model->chats.displayVersion();
        state.ResumeTiming();
        std::vector<runtime::RuntimeEvent> decoded;
        decoded.reserve(lines.size());
        const auto t0 = Clock::now();
        for (const auto& line : lines) {
            decoded.push_back(std::move(*decoder.decode(line).event));
        }
        const auto t1 = Clock::now();
        for (const auto& event : decoded) {
            model->chats.apply(event);
        }
        const auto t2 = Clock::now();
        decoding += t1 - t0;
        applying += t2 - t1;
        displayChanges += model->chats.displayVersion() - before;
        state.PauseTiming();
        model.reset();
        decoded.clear();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["decode_ms"] = decoding.count() * 1000 / n;
    state.counters["apply_ms"] = applying.count() * 1000 / n;
    state.counters["ratio"] = decoding.count() / (decoding.count() + applying.count());
    state.counters["goal"] = 0.5;
    state.counters["display_changes"] = static_cast<double>(displayChanges) / n;
}
BENCHMARK(BM_ChatUpdatesBesideDecode)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The list of the 2,000-message chat's rows after one more message (and after it goes again),
// beside building all of that chat's rows: rows built per update, and the time of each.
void BM_RowsAfterOneNewMessage(benchmark::State& state) {
    application();
    Model model;
    ChatRowsModel list;
    list.setChats(&model.chats);
    list.setChatID("big");
    runtime::MessageDecoder decoder;
    const auto longer = decoder.decode(eventLine(ChatUpdate{{recordOf(longChat + 1)}, {}, {}}));
    const auto shorter = decoder.decode(eventLine(ChatUpdate{{recordOf(longChat)}, {}, {}}));
    std::chrono::duration<double> updating{}, building{};
    std::size_t built = 0;
    std::int64_t updates = 0;
    for (auto _ : state) {
        for (const auto* event : {&*longer.event, &*shorter.event}) {
            const auto before = list.rowsBuilt();
            const auto t0 = Clock::now();
            model.chats.apply(*event);
            const auto t1 = Clock::now();
            auto rows = model.chats.rows("big");
            benchmark::DoNotOptimize(rows);
            const auto t2 = Clock::now();
            updating += t1 - t0;
            building += t2 - t1;
            built += list.rowsBuilt() - before;
            ++updates;
        }
    }
    const double n = static_cast<double>(updates);
    state.counters["rows"] = static_cast<double>(list.rowCount());
    state.counters["rows_built_per_update"] = static_cast<double>(built) / n;
    state.counters["update_us"] = updating.count() * 1e6 / n;
    state.counters["full_build_us"] = building.count() * 1e6 / n;
}
BENCHMARK(BM_RowsAfterOneNewMessage)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK_MAIN();
