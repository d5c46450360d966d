#pragma once
// The chat model on the real link to the stand-in host, with the host's events read by one loop
// and handed to the model as the session does, analytics recorded, and hand-driven time for the
// link's time-outs and for the model's waits. Helpers build the chat records the tests push.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "Torvane/session/OwnedTask.h"
#include "tests/Torvane/identity/TestSupport.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::chat::testing {

using namespace torvane::runtime::testing;
using contracts::Chat;
using contracts::ChatActivity;
using contracts::ChatActivityEntry;
using contracts::ChatActivityEntryKind;
using contracts::ChatMessage;
using contracts::ChatPatch;
using contracts::ChatRole;
using contracts::ChatSnapshot;
using contracts::ChatSummary;
using contracts::ChatUpdate;
using contracts::ThreadPhase;
using contracts::ThreadState;

template <class T>
Outcome<T> await(identity::AppTask<T> task) {
    return runtime::testing::await(
        [](identity::AppTask<T> t) -> QCoro::Task<T> { co_return co_await t; }(std::move(task)));
}
template <class T>
std::shared_ptr<Outcome<T>> watch(identity::AppTask<T> task) {
    return runtime::testing::watch(
        [](identity::AppTask<T> t) -> QCoro::Task<T> { co_return co_await t; }(std::move(task)));
}
using runtime::testing::await;
using runtime::testing::watch;

// ---- records -------------------------------------------------------------------------------

inline ChatMessage message(std::string id, ChatRole role, std::string text,
                           std::string createdAt = "2026-03-01T10:00:00Z",
                           std::optional<std::string> turnId = std::nullopt) {
    ChatMessage m;
    m.capturedLocalTime = createdAt;
    m.createdAt = std::move(createdAt);
    m.id = std::move(id);
    m.role = role;
    m.text = std::move(text);
    m.turnId = std::move(turnId);
    return m;
}
inline ChatMessage user(std::string id, std::string text = "question",
                        std::string createdAt = "2026-03-01T10:00:00Z") {
    return message(std::move(id), ChatRole::user, std::move(text), std::move(createdAt));
}
inline ChatMessage assistant(std::string id, std::string text = "answer",
                             std::optional<std::string> turnId = std::nullopt,
                             std::string createdAt = "2026-03-01T10:00:01Z") {
    return message(std::move(id), ChatRole::assistant, std::move(text), std::move(createdAt),
                   std::move(turnId));
}

inline ChatSummary summary(std::string id, std::string updatedAt = "2026-03-01T10:00:00Z") {
    ChatSummary s;
    s.createdAt = "2026-03-01T09:00:00Z";
    s.id = std::move(id);
    s.title = "A chat";
    s.updatedAt = std::move(updatedAt);
    return s;
}

inline Chat chatRecord(std::string id, std::vector<ChatMessage> messages,
                       std::string updatedAt = "2026-03-01T10:00:00Z") {
    Chat c;
    c.createdAt = "2026-03-01T09:00:00Z";
    c.id = std::move(id);
    c.messages = std::move(messages);
    c.title = "A chat";
    c.updatedAt = std::move(updatedAt);
    return c;
}

inline ThreadState thread(ThreadPhase phase,
                          contracts::ThreadKind kind = contracts::ThreadKind::chat) {
    ThreadState t;
    t.canStop = phase != ThreadPhase::idle;
    t.controls = phase == ThreadPhase::idle ? contracts::ThreadControls::reply
                                            : contracts::ThreadControls::steer;
    t.kind = kind;
    t.phase = phase;
    return t;
}

inline contracts::ExecutionInputRequest question(std::string id) {
    contracts::ExecutionInputRequest r;
    r.askedAt = "2026-03-01T10:00:00Z";
    r.id = std::move(id);
    r.question = "Which one?";
    return r;
}

inline ChatActivityEntry step(std::string id, ChatActivityEntryKind kind, std::string text = "") {
    ChatActivityEntry e;
    e.detail = "";
    e.group = "g";
    e.icon = "sparkles";
    e.id = std::move(id);
    e.kind = kind;
    e.status = contracts::BrowserTaskStatus::running;
    e.text = std::move(text);
    return e;
}

inline ChatActivity activity(std::string clientMessageId, std::vector<ChatActivityEntry> entries) {
    return ChatActivity{std::move(clientMessageId), std::move(entries),
                        contracts::BrowserTaskStatus::running};
}

// The chat list with its thread states and running turns.
inline ChatSnapshot stateOf(std::vector<ChatSummary> chats,
                            std::map<std::string, ThreadState> threads = {},
                            std::map<std::string, ChatActivity> running = {}) {
    ChatSnapshot s;
    s.chats = std::move(chats);
    s.threads = std::move(threads);
    s.status.activity = std::move(running);
    return s;
}

// ---- the harness ---------------------------------------------------------------------------

class ChatHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text); the scripted agent is off unless the
    // scenario turns it on, so that each test pushes the chat state it needs.
    explicit ChatHarness(const std::string& scenario = R"({"chat": {"agent": false}})")
        : defaults(dir.filePath("d.ini"))
        , analytics(analyticsClient, defaults, clock, scheduler, {}) {
        app();
        const auto path = dir.filePath("scenario.json");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(scenario.c_str());
        file.close();
        timers = std::make_shared<runtime::ManualTimerSource>();
        continuous = std::make_shared<runtime::ManualTimerSource>();
        client = std::make_unique<runtime::RuntimeClient>(timers);
        runtime::connectAnalytics(*client, analytics);
        // The host's home is the test's own, so that copies it makes into its app folder stay
        // inside the test's folder.
        client->start(
            standInHost(TORVANE_SOURCE_DIR_PATH, {{"TORVANE_RUNTIME_SCENARIO", path.toStdString()},
                                                  {"HOME", home().toStdString()}}));
        model = std::make_unique<ChatModel>(*client, analytics,
                                            ChatModel::Dependencies{&clock, continuous});
        events.emplace(readEvents(this, client->events()));
    }
    ~ChatHarness() {
        // The host ends as at a quit, and must end cleanly.
        runtime::testing::stopHostCleanly(*client);
        events.reset();
        // Waits still armed end now, and what the link's end resumed runs, so that nothing is
        // left suspended.
        continuous->advance(std::chrono::hours(1));
        model.reset();
        QCoreApplication::sendPostedEvents();
    }

    // The host's home folder.
    QString home() const { return dir.filePath("home"); }

    // The parameters of every request of `method` the host received, oldest first.
    std::vector<boost::json::value> requests(const std::string& method) {
        auto journal = await(client->call<runtime::JSONValue>("test.journal"));
        const auto parsed = boost::json::parse(journal.value->text());
        std::vector<boost::json::value> out;
        for (const auto& m : parsed.as_object().at("received").as_array()) {
            const auto& o = m.as_object();
            if (o.contains("method") && o.at("method") == method.c_str()) {
                out.push_back(o.contains("params") ? o.at("params") : boost::json::value());
            }
        }
        return out;
    }
    std::size_t received(const std::string& method) { return requests(method).size(); }
    bool waitFor(const std::string& method, std::size_t count) {
        return spinUntil([&] { return received(method) >= count; });
    }
    // Has the host push "chat.updated" with `update` and waits until the model has taken it.
    void push(const ChatUpdate& update) {
        run(R"({"event":{"type":"chat.updated","update":)" +
            runtime::JSONValue::encode(update).text() + "}},");
    }
    void pushSnapshot(const ChatSnapshot& snapshot, std::vector<Chat> chats = {}) {
        push(ChatUpdate{std::move(chats), std::nullopt, snapshot});
    }
    void pushPatch(const ChatPatch& patch, std::vector<Chat> chats = {}) {
        push(ChatUpdate{std::move(chats), patch, std::nullopt});
    }
    // Waits until every event the host sent so far has reached the model.
    void drain() { run(""); }
    // Answers the held requests with `answer` (JSON text of test.release's parameters).
    void release(const std::string& answer) {
        await(client->call("test.release", runtime::JSONValue::parse(answer)));
    }
    // The analytics events recorded under `name`.
    std::vector<identity::Properties> recorded(const std::string& name) const {
        std::vector<identity::Properties> out;
        for (const auto& p : analytics.pending()) {
            if (p.event == name) {
                out.push_back(p.properties);
            }
        }
        return out;
    }

    QTemporaryDir dir;
    identity::test::ManualClock clock;
    identity::test::ManualScheduler scheduler;
    identity::test::FakeAnalyticsClient analyticsClient;
    identity::UserDefaults defaults;
    identity::NativeAnalytics analytics;
    std::shared_ptr<runtime::ManualTimerSource> timers;
    std::shared_ptr<runtime::ManualTimerSource> continuous;
    std::unique_ptr<runtime::RuntimeClient> client;
    std::unique_ptr<ChatModel> model;

private:
    void run(const std::string& actions) {
        const auto marker = ++markers;
        await(client->call("test.run",
                           runtime::JSONValue::parse(
                               R"({"actions":[)" + actions +
                               R"({"event":{"type":"firstSuggestion.checkpoint","checkpoint":)" +
                               std::to_string(marker) + R"(}},{"respond":{}}]})")));
        EXPECT_TRUE(spinUntil([&] { return lastMarker == marker; }));
    }

    std::int64_t markers = 0;
    std::int64_t lastMarker = 0;

    static session::OwnedTask readEvents(ChatHarness* self, runtime::RuntimeEventStream& stream) {
        for (;;) {
            auto next = stream.next();
            runtime::RuntimeEvent event = co_await next;
            if (const auto* marker = std::get_if<runtime::RuntimeEvent::FirstSuggestionCheckpoint>(
                    &event.payload())) {
                self->lastMarker = marker->checkpoint;
                continue;
            }
            if (self->model) {
                self->model->apply(event);
            }
        }
    }

    std::optional<session::OwnedTask> events;
};

} // namespace torvane::chat::testing
