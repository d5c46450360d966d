#pragma once
// The app's one mirror of the chats the runtime host keeps: the chat summaries in the host's
// order, every chat's thread state, progress and failure texts, the live activity of running
// turns, and the full chat records loaded on demand; beside them the app's own state that the
// host has not confirmed yet: messages sent and not yet in the host's chat (pending, failed,
// unanswered), local read, save and hide overrides, the user's stop of a running turn and the
// questions the user has answered. Every change goes local first, then to the host; a pushed
// "chat.updated" that shows the host in the same state drops the local entry.
//
// Observation: each signal below is emitted only when its field really changed; `pendingChanged`
// on every write. Everything that changes how a chat is shown also raises `displayVersion` by one
// per write, changed or not. The signals of one operation or event are emitted together at its
// end, each once.
//
// Generation: reset() (sign-out, host exit, shutdown) raises `epoch`; every operation that
// awaits the host drops its result when the epoch changed meanwhile, and after a reset the
// model takes no pushed chat state until its own request for the chat state has been answered,
// so nothing of the previous user comes back.
//
// GUI thread only.

#include "Torvane/chat/ChatRows.h"
#include "Torvane/chat/PendingChatMessage.h"
#include "Torvane/contracts/ChatCallRecords.h"
#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/sharing/ChatShareModel.h"

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <boost/unordered/unordered_flat_set.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torvane::runtime {
class Latch;
}

namespace torvane::chat {

// A summary as the chat model hands it out: never changed once shared (a change of the chat comes
// as another summary), so a reader may keep it, and an unchanged chat keeps the same one.
using SharedChatSummary = std::shared_ptr<const contracts::ChatSummary>;

class ChatModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one chat model.")
    Q_PROPERTY(qint64 displayVersion READ displayVersion NOTIFY displayVersionChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    struct Dependencies {
        // The wall clock (time stamps) and the uptime (how long a reply took).
        const identity::Clock* clock = &identity::Clock::system();
        // Waits on the continuous clock, which counts time the machine slept.
        std::shared_ptr<runtime::TimerSource> continuousTimers;
    };

    // How often a message waiting for a stop of its chat looks again. It waits for the stop's
    // own outcome, which "chat.stop" gives within `stopTimeout`: a stop the host never answers
    // counts as failed then, and the message goes.
    static constexpr std::chrono::milliseconds stopPoll{100};
    static constexpr std::chrono::seconds stopTimeout{15};
    // How long a failed mark-read keeps the same chat and stamp from being sent again.
    static constexpr std::chrono::seconds readRetryPause{30};

    // A message whose answer has not been shown yet: when it was sent (seconds of uptime) and
    // the user action's properties.
    struct Awaiting {
        double started = 0;
        identity::Properties properties;
    };
    // A message sent into a running turn: its upper-case id, the turn's client message id and
    // the number of steps the turn had then.
    struct SentInto {
        std::string message;
        std::string turn;
        std::size_t after = 0;
        friend bool operator==(const SentInto&, const SentInto&) = default;
    };
    // How a message goes out (`send`).
    struct SendOptions {
        // A new message asks the host to take the current screen along.
        bool currentScreen = false;
        // Only reported: "chat_anywhere", "chat", ...
        std::string surface = "chat";
        PresentedIn from = PresentedIn::home;
        bool newThread = false;
        QUuid messageID = QUuid::createUuid();
        // An edit of the runtime message with this id.
        std::optional<std::string> replacing;
        // Told once, as soon as the message shows as pending.
        std::function<void(const PendingChatMessage&)> queued;
        // Uploaded to the host's app folder, one at a time, before the message goes.
        std::vector<ComposerAttachment> attachments;
    };

    ChatModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
              Dependencies dependencies, QObject* parent = nullptr);
    ~ChatModel() override;

    // The analytics the chat views report the user's actions to.
    identity::NativeAnalytics& analytics() const { return analytics_; }

    // ---- state ----
    std::int64_t epoch() const { return epoch_; }
    std::int64_t displayVersion() const { return displayVersion_; }
    // Raised by every change of the chats' state but their summaries (threads, status, sends,
    // pending messages, stops, records, errors, local overrides), and with the display version
    // by every display change that is not of the summaries alone: a reader that works values out
    // of a chat's summary and that state may keep them for an unchanged summary while this stays.
    std::int64_t stateVersion() const { return stateVersion_; }
    bool isLoaded() const { return loaded_; }
    // The summaries in the host's order, and one by id (the first of an id in the list). A
    // summary is shared, never changed: an update that leaves a chat as it was keeps its summary,
    // and one that changes it puts another in its place.
    const std::vector<SharedChatSummary>& summaryList() const { return summaryList_; }
    const contracts::ChatSummary* summary(const std::string& chatID) const;
    const std::map<std::string, contracts::ThreadState>& threads() const { return threads_; }
    const std::map<std::string, std::string>& progress() const { return progress_; }
    // The activity the views show: the host's, with messages sent into running turns placed.
    const std::map<std::string, contracts::ChatActivity>& activity() const { return activity_; }
    const std::map<std::string, std::string>& failures() const { return failures_; }
    // Full chat records loaded so far.
    const std::map<std::string, std::shared_ptr<const contracts::Chat>>& chats() const {
        return chats_;
    }
    const contracts::Chat* chat(const std::string& chatID) const;
    // Gives the chat's stored record storage of its own, all of it made at once, when no one
    // else holds it; true when it did. A record brought up to date a turn at a time has its
    // blocks among those of the thread's views made meanwhile, and holds their pages once those
    // views have gone. Nothing shown changes.
    bool compact(const std::string& chatID);
    const std::map<std::string, std::vector<PendingChatMessage>>& pending() const {
        return pending_;
    }
    // A chat a message was addressed to → the chat that took it.
    const std::map<std::string, std::string>& joined() const { return joined_; }
    // The error of each chat's last load.
    const std::map<std::string, std::string>& errors() const { return errors_; }
    // The error of each chat's last stop.
    const std::map<std::string, std::string>& stopErrors() const { return stopErrors_; }
    // Chats whose stop is on its way.
    const std::set<std::string>& stopping() const { return stopping_; }
    const std::map<std::string, int>& sends() const { return sends_; }
    const std::map<std::string, Awaiting>& awaitingResponse() const { return awaitingResponse_; }
    // None until the first snapshot has come.
    std::optional<contracts::ChatSnapshot> snapshot() const;
    contracts::ChatStatus status() const;

    // Told when a thread shows a new question of the agent, and after the summaries or thread
    // states changed (and after showAnswered).
    std::function<void(const std::string& chatID, const contracts::ExecutionInputRequest&)> onInput;
    std::function<void()> onThreadsChanged;
    // Told of each new message of a chat (its id) before it goes to the host, so that the browser
    // stops showing the chat's finished task.
    std::function<void(const std::string& chatID)> willSend;

    // ---- sharing ----
    // The runtime link the model calls; share models of a chat use it.
    runtime::RuntimeClient& runtime() const { return runtime_; }
    // A new share model of a chat, or of one message of it through a later one (empty for
    // none), on the model's runtime link; it makes no call. The caller owns it (in QML, the
    // script engine).
    Q_INVOKABLE torvane::sharing::ChatShareModel* shares(const QString& chatID,
                                                         const QString& messageID,
                                                         const QString& throughMessageID,
                                                         const QString& author) const;

    // ---- threads ----
    // The chat's thread as the user should see it: a stopped turn shows idle at once, an
    // answered question shows the turn working again.
    std::optional<contracts::ThreadState> thread(const std::string& chatID) const;
    // The user answered (or withdrew the answer to) the agent's question `requestID`.
    void showAnswered(const std::string& requestID, const std::string& chatID, bool answered);
    // Forgets the signed-in user's chats and starts a new generation.
    void reset();

    // ---- the host's chat state ----
    // Asks the host for the chat state, which it pushes as a "chat.updated" snapshot.
    identity::AppTask<void> load();
    // The last request for the chat state failed (the link has reported why).
    bool loadFailed() const { return loadFailed_; }
    // Takes "chat.updated"; every other event is ignored.
    void apply(const runtime::RuntimeEvent& event);

    // ---- sending ----
    // Opens a new chat with its first message; answers what send answered. `queued` gets the
    // pending message and the new chat's id.
    identity::AppTask<bool>
    start(std::string text, bool currentScreen, PresentedIn from,
          std::function<void(const PendingChatMessage&, const std::string& chatID)> queued = {},
          std::vector<ComposerAttachment> attachments = {});
    // Sends a message (or an edit) to `to`; true exactly when the host accepted it.
    identity::AppTask<bool> send(std::string text, std::string to, SendOptions options);
    identity::AppTask<bool> send(std::string text, std::string to);
    // The local file each stored copy was uploaded from, by the path the host answered; it
    // only grows, and outlives reset().
    const std::map<std::string, QString>& uploaded() const { return uploaded_; }
    // The file an attachment path of a message stands for: the copy in the app folder, or the
    // file it was uploaded from while the copy is missing.
    ComposerAttachment file(const std::string& path) const;
    // The newest message of the chat whose delivery failed or got no reply.
    std::optional<PendingChatMessage> unsent(const std::string& chatID) const;

    // ---- turns: running, stopping, retrying ----
    bool isRunning(const std::string& chatID) const;
    // The same with the chat's thread already read (`thread(chatID)`), which it reads no more.
    bool isRunning(const std::string& chatID,
                   const std::optional<contracts::ThreadState>& thread) const;
    bool isStopped(const std::string& chatID) const { return stopped_.contains(chatID); }
    // The user stopped a turn of the chat that the rows still mark as stopped; cheaper than
    // building the rows to look.
    bool hasStoppedTurns(const std::string& chatID) const {
        const auto found = stoppedRequests_.find(chatID);
        return found != stoppedRequests_.end() && !found->second.empty();
    }
    bool isInterrupted(const std::string& chatID) const;
    // The same with the chat's thread already read.
    bool isInterrupted(const std::string& chatID,
                       const std::optional<contracts::ThreadState>& thread) const;
    // The reply streaming in, while the turn runs.
    std::optional<std::string> draft(const std::string& chatID) const;
    identity::AppTask<void> stop(std::string chatID);
    // Removes a failed or unanswered message; false when there is none with that id.
    bool discard(const PendingChatMessage& message, const std::string& chatID);
    identity::AppTask<bool> retry(PendingChatMessage message, std::string chatID);
    identity::AppTask<bool> retryInterrupted(std::string chatID, PresentedIn from);

    // ---- display rows ----
    std::vector<ChatDisplayRow> rows(const std::string& chatID) const;
    // The chat's rows are at most its summary's last message: no full record is held and
    // nothing is pending, stopped, being edited or running. `thread` is the chat's thread.
    bool hasPlainRows(const std::string& chatID,
                      const std::optional<contracts::ThreadState>& thread) const;
    // The end of those rows, as rows() gives them: from the last row that is not a message of
    // the user to the last row (the last row alone when every row is the user's). Cheap for a
    // chat whose rows are its summary's last message alone (no full record, nothing pending,
    // stopped, being edited or running), the usual chat of the Home: only that row is built.
    // `thread` and `summary` are the chat's thread and summary, already read.
    std::vector<ChatDisplayRow> lastRows(const std::string& chatID,
                                         const std::optional<contracts::ThreadState>& thread,
                                         const contracts::ChatSummary* summary) const;
    // What the rows of a chat are built from, for a list that keeps its rows between updates.
    struct RowInputs {
        std::shared_ptr<const contracts::Chat> record;     // stored messages come from it, or
        std::optional<contracts::ChatMessage> lastMessage; // the summary's last message
        std::size_t storedCount = 0; // stored messages shown (the cut applied)
        std::vector<contracts::ChatMessage> pending;
        std::set<std::string> stoppedRequests;
        LiveTurn live;
    };
    RowInputs rowInputs(const std::string& chatID) const;

    // ---- read, save, hide ----
    void markRead(const std::string& chatID, const std::string& through,
                  contracts::SuggestionSurface surface);
    bool isLocallyRead(const std::string& chatID, const std::string& through) const;
    void save(const std::string& chatID, bool saved);
    bool isSaved(const std::string& chatID) const;
    void hide(const std::string& chatID, bool hidden);
    bool isHidden(const std::string& chatID) const;
    // The same with the chat's summary already looked up (`summary(chatID)`).
    bool isHidden(const std::string& chatID, const contracts::ChatSummary* summary) const;

    // ---- chat records and operations ----
    // The full record of a chat: the stored one unless `refresh`; loads of one chat share one
    // request. None when it could not be loaded (see errors()).
    identity::AppTask<std::shared_ptr<const contracts::Chat>> loadChat(std::string chatID,
                                                                       bool refresh);
    // Throws the call's error, or identity::TaskCancelled after a reset.
    identity::AppTask<std::optional<contracts::ChatActivity>> loadActivity(std::string chatID,
                                                                           std::string messageID);
    identity::AppTask<std::vector<std::string>> search(std::string query);
    identity::AppTask<void> deleteChat(std::string chatID);
    identity::AppTask<void> deleteMessage(std::string messageID, std::string chatID);
    // The host opens the link; a failure is only reported.
    identity::AppTask<void> openLink(std::string url);
    // The reply to a sent message was first shown: reported once per message.
    void responsePresented(const std::string& messageID, const std::string& chatID);

    // True while the model tells the changes of one operation, signal after signal; settled()
    // follows the last of them. A view that rebuilds on several of these signals rebuilds once,
    // at settled(), rather than for each.
    bool isTelling() const { return tellingDepth_ > 0; }

signals:
    // The changes of an operation have all been told.
    void settled();
    void displayVersionChanged();
    void loadedChanged();
    void summariesChanged();
    void threadsChanged();
    void progressChanged();
    void activityChanged();
    void failuresChanged();
    void chatsChanged();
    void pendingChanged();
    void sendsChanged();
    void joinedChanged();
    void errorsChanged();
    void stopErrorsChanged();
    void stoppingChanged();
    void uploadedChanged();

private:
    using Signal = void (ChatModel::*)();
    struct ChatLoad;
    struct LoadOutcome {
        std::shared_ptr<const contracts::Chat> chat;
        bool failed = false;
    };
    struct Unconfirmed {
        std::string chatID;
        PendingChatMessage message;
        std::string reason;
    };
    // Holds the signals of one operation back until its end.
    class Batch {
    public:
        explicit Batch(ChatModel& model);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        QPointer<ChatModel> model_;
    };

    // ---- observation ----
    void notify(Signal signal);
    void flush();
    // `state`: the change is not of the summaries alone.
    void raiseDisplay(bool state = true);
    template <class T>
    void assign(T& field, T value, Signal changed, bool display = false);
    template <class F>
    void edit(Signal changed, bool display, F change);

    // ---- events ----
    // What a snapshot or a patch brings; each part only when it differs from what is held.
    void setSnapshot(std::optional<contracts::ChatSnapshot> snapshot);
    void applyPatch(const contracts::ChatPatch& patch);
    // The end of installing a state: display, callbacks, questions new since `asked`'s old ids,
    // and the confirmation check of every chat with pending messages.
    void installed(bool summariesChanged, bool threadsChanged,
                   const std::vector<std::pair<std::string, std::optional<std::string>>>& asked);
    void dropStopMarks(const std::map<std::string, contracts::ThreadState>& threads);
    void dropAnswered(const std::map<std::string, contracts::ThreadState>& threads);
    void dropConfirmedOverrides();
    void reindex();
    // The summaries as the model holds them: one equal to the summary held under its id keeps
    // that one, so readers see an unchanged chat as the same summary.
    std::vector<SharedChatSummary> shared(std::vector<contracts::ChatSummary> summaries) const;
    // The list with the patch's chats put in place, added and removed.
    std::vector<SharedChatSummary> patched(const contracts::ChatPatch& patch) const;
    void setReported(std::map<std::string, contracts::ChatActivity> reported);
    void reconcile(const std::vector<contracts::Shared<contracts::ChatMessage>>& messages,
                   const std::string& chatID);
    // False for an update that may be the previous user's (see dropThrough_).
    bool accepts();
    void dropQueuedEvents();

    // ---- sending ----
    void failed(const PendingChatMessage& message, const std::string& chatID,
                const std::string& reason);
    void settle(const std::string& chatID);
    identity::AppTask<void> settleTask(std::string chatID, std::int64_t epoch);
    void placeSent();
    identity::AppTask<bool> sendNow(PendingChatMessage message, std::string to, std::int64_t epoch);
    PendingChatMessage* findPending(const std::string& chatID, const QUuid& id);
    // Uploads the message's files one at a time and gives the message as it goes: its text with
    // the attachment lines and no files left; throws the first failing call's error.
    identity::AppTask<PendingChatMessage> upload(PendingChatMessage message, std::string chatID);

    // ---- turns ----
    bool turnSaved(const std::string& chatID) const;
    bool isInterrupted(const std::string& chatID,
                       const std::optional<contracts::ThreadState>& thread,
                       const contracts::ChatSummary* summary) const;
    std::optional<std::string> latestRequest(const std::string& chatID) const;
    static std::optional<contracts::ChatMessage> interruptedRequest(const contracts::Chat& record);

    // ---- records ----
    identity::AppTask<LoadOutcome> load(std::string chatID, bool refresh);
    identity::AppTask<LoadOutcome> fetchChat(std::string chatID);
    void store(const contracts::Chat& chat);
    void setChat(const std::string& chatID, std::shared_ptr<const contracts::Chat> chat);

    // ---- waiting ----
    // Waits on the continuous clock; throws TaskCancelled when the model goes first.
    identity::AppTask<void> sleep(runtime::TimerSource::Duration delay);

    runtime::RuntimeClient& runtime_;
    identity::NativeAnalytics& analytics_;
    Dependencies deps_;
    // The model's own waits, on the continuous clock; ended with the model.
    std::shared_ptr<runtime::ScopedTimerSource> waits_;

    std::int64_t epoch_ = 0;
    std::set<std::string> readsInFlight_;
    std::map<std::string, std::set<std::string>> localReads_;
    std::map<std::string, bool> localSaves_;
    std::map<std::string, bool> localHides_;
    bool requestingSnapshot_ = false;
    bool loadFailed_ = false;
    std::map<std::string, std::int64_t> chatVersions_;
    std::map<std::string, std::shared_ptr<ChatLoad>> chatLoads_;
    std::map<std::string, int> sends_;
    std::map<std::string, QString> uploaded_;
    std::map<std::string, Awaiting> awaitingResponse_;
    bool loaded_ = false;
    std::vector<SharedChatSummary> summaryList_;
    // Each id's first place in summaryList_, hashed and compared by the id of the summary held
    // there, so that the index keeps no copy of the ids: a place stays valid while the summary
    // there is replaced by one of the same id, and the index is built anew whenever the list is.
    struct PlaceHash {
        using is_transparent = void;
        const std::vector<SharedChatSummary>* list;
        std::size_t operator()(std::string_view id) const {
            return std::hash<std::string_view>()(id);
        }
        std::size_t operator()(std::uint32_t place) const { return (*this)((*list)[place]->id); }
    };
    struct PlaceEqual {
        using is_transparent = void;
        const std::vector<SharedChatSummary>* list;
        std::string_view idAt(std::uint32_t place) const { return (*list)[place]->id; }
        bool operator()(std::uint32_t a, std::uint32_t b) const { return idAt(a) == idAt(b); }
        bool operator()(std::string_view id, std::uint32_t place) const {
            return id == idAt(place);
        }
        bool operator()(std::uint32_t place, std::string_view id) const {
            return idAt(place) == id;
        }
    };
    boost::unordered_flat_set<std::uint32_t, PlaceHash, PlaceEqual> summaryIndex_{
        0, PlaceHash{&summaryList_}, PlaceEqual{&summaryList_}};
    std::map<std::string, contracts::ThreadState> threads_;
    std::map<std::string, std::string> progress_;
    std::map<std::string, contracts::ChatActivity> activity_;
    std::map<std::string, contracts::ChatActivity> reported_;
    std::map<std::string, std::vector<SentInto>> sentInto_;
    std::map<std::string, std::string> failures_;
    std::int64_t displayVersion_ = 0;
    std::int64_t stateVersion_ = 0;
    std::map<std::string, std::shared_ptr<const contracts::Chat>> chats_;
    std::map<std::string, std::vector<PendingChatMessage>> pending_;
    std::map<std::string, std::string> cuts_;
    std::map<std::string, std::string> joined_;
    std::map<std::string, Unconfirmed> unconfirmed_;
    std::set<std::string> settling_;
    std::map<std::string, std::string> errors_;
    std::map<std::string, std::string> stopErrors_;
    std::set<std::string> stopping_;
    std::set<std::string> stopped_;
    std::map<std::string, std::set<std::string>> stoppedRequests_;
    std::map<std::string, std::string> answered_;

    // Pushed chat state of the previous user: events already written by the host when the model
    // was reset (or when a request for the chat state made before the reset was answered) are
    // dropped, and so is every update while such a request is still on its way; a fresh request
    // follows once it has been answered.
    std::optional<std::uint64_t> dropThrough_;
    int staleLoads_ = 0;
    bool droppedWhileStale_ = false;

    int batchDepth_ = 0;
    int tellingDepth_ = 0;
    std::vector<Signal> held_;
};

} // namespace torvane::chat
