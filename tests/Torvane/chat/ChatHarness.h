#pragma once
// The chat model on the real link to the stand-in host, with the host's events read by one loop
// and handed to the model as the session does, analytics recorded, and hand-driven time for the
// link's time-outs and for the model's waits. Helpers build the chat records the tests push.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/runtime/bridge/RuntimeAnalytics.h"
#include "tests/Torvane/runtime/HostHarness.h"

#include <map>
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
    c.messages.assign(messages.begin(), messages.end());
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

class ChatHarness : public KeptAnalytics, public HostHarness {
public:
    // `scenario`: the stand-in host's scenario (JSON text); the scripted agent is off unless the
    // scenario turns it on, so that each test pushes the chat state it needs.
    explicit ChatHarness(const std::string& scenario = R"({"chat": {"agent": false}})") {
        runtime::connectAnalytics(*client, analytics);
        // The host's home is the test's own, so that copies it makes into its app folder stay
        // inside the test's folder.
        startHost(scenario, {{"HOME", home().toStdString()}});
        model = std::make_unique<ChatModel>(*client, analytics,
                                            ChatModel::Dependencies{&clock, continuous});
        readEvents([this](const runtime::RuntimeEvent& event) {
            if (before) {
                before(event);
            }
            if (model) {
                model->apply(event);
            }
        });
    }
    ~ChatHarness() {
        // The host ends as at a quit, and must end cleanly.
        stopHost(Ending::cleanly);
        // Waits still armed end now, and what the link's end resumed runs, so that nothing is
        // left suspended.
        continuous->advance(std::chrono::hours(1));
        model.reset();
        QCoreApplication::sendPostedEvents();
    }

    // The host's home folder.
    QString home() const { return dir.filePath("home"); }
    // Whoever takes every event before the chat model does (the session's order: the
    // suggestion feed before the chats).
    std::function<void(const runtime::RuntimeEvent&)> before;

    // The parameters of every request of `method` the host received, oldest first.
    std::vector<boost::json::value> requests(const std::string& method) {
        return parameters(method);
    }
    // Has the host push "chat.updated" with `update` and waits until the model has taken it.
    void push(const ChatUpdate& update) {
        HostHarness::push(R"({"type":"chat.updated","update":)" +
                          runtime::JSONValue::encode(update).text() + "}");
    }
    void pushSnapshot(const ChatSnapshot& snapshot, std::vector<Chat> chats = {}) {
        push(ChatUpdate{std::move(chats), std::nullopt, snapshot});
    }
    void pushPatch(const ChatPatch& patch, std::vector<Chat> chats = {}) {
        push(ChatUpdate{std::move(chats), patch, std::nullopt});
    }

    std::shared_ptr<runtime::ManualTimerSource> continuous =
        std::make_shared<runtime::ManualTimerSource>();
    std::unique_ptr<ChatModel> model;
};

} // namespace torvane::chat::testing
