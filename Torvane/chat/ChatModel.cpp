// The chat model's state, its observation, reset, and how the host's pushes reach it.

#include "Torvane/chat/ChatModel.h"

#include "Torvane/chat/ChatModelSupport.h"
#include "Torvane/runtime/RuntimeCalls.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace torvane::chat {

using contracts::ChatActivity;
using contracts::ChatPatch;
using contracts::ChatSnapshot;
using contracts::ChatSummary;
using contracts::ThreadPhase;
using contracts::ThreadState;

namespace {

const ChatSummary& valueOf(const ChatSummary& summary) {
    return summary;
}
const ChatSummary& valueOf(const SharedChatSummary& summary) {
    return *summary;
}

// Two lists of the same summaries, in the same order; a summary shared by both is not read.
template <class A, class B>
bool sameSummaries(const std::vector<A>& a, const std::vector<B>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return &valueOf(x) == &valueOf(y) || valueOf(x) == valueOf(y);
    });
}

} // namespace

ChatModel::ChatModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
                     Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , analytics_(analytics)
    , deps_(std::move(dependencies)) {
    if (!deps_.clock) {
        deps_.clock = &identity::Clock::system();
    }
    waits_ = std::make_shared<runtime::ScopedTimerSource>(deps_.continuousTimers);
}

ChatModel::~ChatModel() {
    // A read's pause or a send waiting for a stop unwinds now, while the model is still whole;
    // left suspended, it would keep its frame and its wait's source alive for good.
    waits_->end();
}

// ---- observation ---------------------------------------------------------------------------

ChatModel::Batch::Batch(ChatModel& model)
    : model_(&model) {
    ++model.batchDepth_;
}

ChatModel::Batch::~Batch() {
    if (model_ && --model_->batchDepth_ == 0) {
        model_->flush();
    }
}

void ChatModel::notify(Signal signal) {
    if (!signal) {
        return;
    }
    if (signal != &ChatModel::summariesChanged && signal != &ChatModel::displayVersionChanged &&
        signal != &ChatModel::loadedChanged) {
        ++stateVersion_;
    }
    if (batchDepth_ > 0) {
        if (std::find(held_.begin(), held_.end(), signal) == held_.end()) {
            held_.push_back(signal);
        }
        return;
    }
    (this->*signal)();
}

void ChatModel::flush() {
    if (held_.empty()) {
        return;
    }
    QPointer<ChatModel> self(this);
    ++tellingDepth_;
    while (self && !held_.empty()) {
        const auto due = std::exchange(held_, {});
        for (const auto signal : due) {
            if (!self) {
                return;
            }
            (this->*signal)();
        }
    }
    if (self && --tellingDepth_ == 0) {
        emit settled();
    }
}

void ChatModel::raiseDisplay(bool state) {
    ++displayVersion_;
    if (state) {
        ++stateVersion_;
    }
    notify(&ChatModel::displayVersionChanged);
}

template <class T>
void ChatModel::assign(T& field, T value, Signal changed, bool display) {
    if (display) {
        raiseDisplay();
    }
    if (field == value) {
        return;
    }
    field = std::move(value);
    notify(changed);
}

template <class F>
void ChatModel::edit(Signal changed, bool display, F change) {
    change();
    notify(changed);
    if (display) {
        raiseDisplay();
    }
}

// ---- reads ---------------------------------------------------------------------------------

const ChatSummary* ChatModel::summary(const std::string& chatID) const {
    const auto it = summaryIndex_.find(std::string_view(chatID));
    return it == summaryIndex_.end() ? nullptr : summaryList_[*it].get();
}

sharing::ChatShareModel* ChatModel::shares(const QString& chatID, const QString& messageID,
                                           const QString& throughMessageID,
                                           const QString& author) const {
    const auto given = [](const QString& s) {
        return s.isEmpty() ? std::nullopt : std::optional(s.toStdString());
    };
    return new sharing::ChatShareModel(runtime_, chatID.toStdString(), given(messageID),
                                       given(throughMessageID), given(author), &analytics_);
}

const contracts::Chat* ChatModel::chat(const std::string& chatID) const {
    const auto it = chats_.find(chatID);
    return it == chats_.end() ? nullptr : it->second.get();
}

contracts::ChatStatus ChatModel::status() const {
    return contracts::ChatStatus{activity_, failures_, progress_};
}

std::optional<ChatSnapshot> ChatModel::snapshot() const {
    if (!loaded_) {
        return std::nullopt;
    }
    std::vector<ChatSummary> chats;
    chats.reserve(summaryList_.size());
    for (const auto& s : summaryList_) {
        chats.push_back(*s);
    }
    return ChatSnapshot{std::move(chats), status(), threads_};
}

std::optional<ThreadState> ChatModel::thread(const std::string& chatID) const {
    const auto it = threads_.find(chatID);
    if (it == threads_.end()) {
        return std::nullopt;
    }
    const ThreadState& state = it->second;
    if (stopped_.contains(chatID) && state.phase != ThreadPhase::idle) {
        // A stopped turn shows finished at once, before the host says so.
        ThreadState stopped;
        stopped.canStop = false;
        stopped.controls = state.kind == contracts::ThreadKind::suggestion
                               ? contracts::ThreadControls::runSuggestion
                               : contracts::ThreadControls::reply;
        stopped.kind = state.kind;
        stopped.phase = ThreadPhase::idle;
        return stopped;
    }
    if (state.inputRequest) {
        const auto answer = answered_.find(chatID);
        if (answer != answered_.end() && answer->second == state.inputRequest->id) {
            // An answered question goes at once and the turn shows working again.
            ThreadState working;
            working.canStop = true;
            working.controls = contracts::ThreadControls::steer;
            working.kind = state.kind;
            working.phase = ThreadPhase::thinking;
            if (const auto* s = summary(chatID)) {
                const auto run = std::find_if(s->entries.rbegin(), s->entries.rend(),
                                              [](const contracts::RevisionEntry& e) {
                                                  return e.kind == contracts::FluffyKind::execution;
                                              });
                if (run != s->entries.rend() &&
                    (run->status == contracts::ExecutionStatus::pending ||
                     run->status == contracts::ExecutionStatus::running)) {
                    working.phase = ThreadPhase::executing;
                }
            }
            return working;
        }
    }
    return state;
}

void ChatModel::showAnswered(const std::string& requestID, const std::string& chatID,
                             bool answered) {
    {
        Batch batch(*this);
        if (answered) {
            edit(nullptr, true, [&] { answered_[chatID] = requestID; });
        } else if (const auto it = answered_.find(chatID);
                   it != answered_.end() && it->second == requestID) {
            edit(nullptr, true, [&] { answered_.erase(it); });
        }
    }
    if (onThreadsChanged) {
        onThreadsChanged();
    }
}

// ---- reset ---------------------------------------------------------------------------------

void ChatModel::reset() {
    Batch batch(*this);
    assign(localReads_, {}, nullptr, true);
    awaitingResponse_.clear();
    unconfirmed_.clear();
    settling_.clear();
    readsInFlight_.clear();
    ++epoch_;
    // A request for the chat state still on its way answers for the previous user.
    if (std::exchange(requestingSnapshot_, false)) {
        ++staleLoads_;
    }
    chatVersions_.clear();
    chatLoads_.clear(); // their tasks go on and find the epoch changed
    assign(sends_, {}, &ChatModel::sendsChanged, true);
    setSnapshot(std::nullopt);
    assign(chats_, {}, &ChatModel::chatsChanged, true);
    edit(&ChatModel::pendingChanged, true, [&] { pending_.clear(); });
    assign(cuts_, {}, nullptr, true);
    assign(joined_, {}, &ChatModel::joinedChanged);
    assign(errors_, {}, &ChatModel::errorsChanged);
    assign(stopErrors_, {}, &ChatModel::stopErrorsChanged);
    assign(stopping_, {}, &ChatModel::stoppingChanged);
    assign(stopped_, {}, nullptr, true);
    assign(stoppedRequests_, {}, nullptr, true);
    assign(answered_, {}, nullptr, true);
    dropQueuedEvents();
}

void ChatModel::dropQueuedEvents() {
    const auto& stream = runtime_.events();
    if (stream.buffered() > 0) {
        dropThrough_ = stream.yielded();
    }
}

bool ChatModel::accepts() {
    if (dropThrough_ && runtime_.events().consumed() <= *dropThrough_) {
        return false;
    }
    if (staleLoads_ > 0) {
        droppedWhileStale_ = true;
        return false;
    }
    return true;
}

// ---- loading -------------------------------------------------------------------------------

identity::AppTask<void> ChatModel::load() {
    if (requestingSnapshot_) {
        co_return;
    }
    QPointer<ChatModel> self(this);
    const auto epoch = epoch_;
    requestingSnapshot_ = true;
    try {
        // The state comes as a pushed snapshot; a failure has been reported by the link.
        auto asked = runtime::RuntimeCalls::chatSnapshot(runtime_);
        co_await asked;
        if (self) {
            self->loadFailed_ = false;
        }
    } catch (...) {
        if (self) {
            self->loadFailed_ = true;
        }
    }
    if (!self) {
        co_return;
    }
    if (epoch == self->epoch_) {
        self->requestingSnapshot_ = false;
        co_return;
    }
    // Answered after a reset: what it pushed is the previous user's, and so is anything the
    // model let pass meanwhile. The current state is asked for afresh.
    --self->staleLoads_;
    self->dropQueuedEvents();
    if (self->staleLoads_ == 0 && std::exchange(self->droppedWhileStale_, false)) {
        self->load();
    }
}

// ---- events --------------------------------------------------------------------------------

void ChatModel::apply(const runtime::RuntimeEvent& event) {
    const auto* updated = event.get<runtime::RuntimeEvent::ChatUpdated>();
    if (!updated || !accepts()) {
        return;
    }
    const auto& update = updated->update;
    Batch batch(*this);
    for (const auto& chat : update.chats) {
        store(chat);
    }
    if (update.snapshot) {
        setSnapshot(*update.snapshot);
        // Full records that this update did not bring and that no longer match their summary
        // are read again.
        std::unordered_set<std::string> fresh;
        for (const auto& chat : update.chats) {
            fresh.insert(chat.id);
        }
        for (const auto& s : update.snapshot->chats) {
            if (fresh.contains(s.id)) {
                continue;
            }
            const auto held = chats_.find(s.id);
            if (held != chats_.end() &&
                (held->second->updatedAt != s.updatedAt ||
                 static_cast<std::int64_t>(held->second->messages.size()) != s.messageCount)) {
                loadChat(s.id, true);
            }
        }
        return;
    }
    if (!update.patch) {
        return;
    }
    if (!loaded_) {
        // A patch of a state the model does not hold: the whole state is asked for instead.
        load();
        return;
    }
    applyPatch(*update.patch);
    for (const auto& id : update.patch->removed) {
        if (chats_.contains(id)) {
            edit(&ChatModel::chatsChanged, false, [&] { chats_.erase(id); });
        }
        raiseDisplay();
    }
}

void ChatModel::dropStopMarks(const std::map<std::string, ThreadState>& threads) {
    for (auto it = stopped_.begin(); it != stopped_.end();) {
        const auto state = threads.find(*it);
        if (!stopping_.contains(*it) && state != threads.end() &&
            state->second.phase != ThreadPhase::idle) {
            it = stopped_.erase(it);
            raiseDisplay();
        } else {
            ++it;
        }
    }
}

void ChatModel::dropAnswered(const std::map<std::string, ThreadState>& threads) {
    for (auto it = answered_.begin(); it != answered_.end();) {
        const auto state = threads.find(it->first);
        if (state != threads.end() && state->second.inputRequest &&
            state->second.inputRequest->id == it->second) {
            ++it;
        } else {
            it = answered_.erase(it);
            raiseDisplay();
        }
    }
}

void ChatModel::reindex() {
    summaryIndex_.clear();
    summaryIndex_.reserve(summaryList_.size());
    for (std::size_t i = 0; i < summaryList_.size(); ++i) {
        summaryIndex_.insert(std::uint32_t(i)); // the first of an id wins
    }
}

std::vector<SharedChatSummary> ChatModel::shared(std::vector<ChatSummary> summaries) const {
    std::vector<SharedChatSummary> out;
    out.reserve(summaries.size());
    for (auto& s : summaries) {
        const auto held = summaryIndex_.find(std::string_view(s.id));
        if (held != summaryIndex_.end() && *summaryList_[*held] == s) {
            out.push_back(summaryList_[*held]);
        } else {
            out.push_back(std::make_shared<const ChatSummary>(std::move(s)));
        }
    }
    return out;
}

std::vector<SharedChatSummary> ChatModel::patched(const ChatPatch& patch) const {
    // As ChatSnapshot::applying places them: a patched chat in each of its places, a removed one
    // nowhere, and a new one (the last of its id in the patch) at the end.
    const std::set<std::string> removed(patch.removed.begin(), patch.removed.end());
    std::map<std::string, const ChatSummary*> latest;
    for (const auto& s : patch.chats) {
        latest.insert_or_assign(s.id, &s);
    }
    std::vector<SharedChatSummary> out;
    out.reserve(summaryList_.size() + patch.chats.size());
    std::set<std::string> placed;
    for (const auto& held : summaryList_) {
        if (removed.contains(held->id)) {
            continue;
        }
        if (const auto it = latest.find(held->id); it != latest.end()) {
            out.push_back(*held == *it->second ? held
                                               : std::make_shared<const ChatSummary>(*it->second));
            placed.insert(held->id);
        } else {
            out.push_back(held);
        }
    }
    for (const auto& s : patch.chats) {
        if (!placed.contains(s.id) && latest.at(s.id) == &s) {
            out.push_back(std::make_shared<const ChatSummary>(s));
        }
    }
    return out;
}

void ChatModel::dropConfirmedOverrides() {
    if (localSaves_.empty() && localHides_.empty() && localReads_.empty()) {
        return;
    }
    for (const auto& held : summaryList_) {
        const auto& s = *held;
        if (const auto saved = localSaves_.find(s.id);
            saved != localSaves_.end() && saved->second == s.savedAt.has_value()) {
            localSaves_.erase(saved);
            raiseDisplay();
        }
        if (const auto hidden = localHides_.find(s.id);
            hidden != localHides_.end() && hidden->second == s.hiddenAt.has_value()) {
            localHides_.erase(hidden);
            raiseDisplay();
        }
        const auto reads = localReads_.find(s.id);
        if (s.readThroughAt && reads != localReads_.end()) {
            const double through = chatTime(*s.readThroughAt);
            std::set<std::string> later;
            for (const auto& stamp : reads->second) {
                if (chatTime(stamp) > through) {
                    later.insert(stamp);
                }
            }
            if (later.empty()) {
                localReads_.erase(reads);
            } else {
                reads->second = std::move(later);
            }
            raiseDisplay();
        }
    }
}

void ChatModel::setReported(std::map<std::string, ChatActivity> reported) {
    reported_ = std::move(reported);
    placeSent();
}

void ChatModel::setSnapshot(std::optional<ChatSnapshot> snapshot) {
    const bool present = snapshot.has_value();
    static const std::map<std::string, ThreadState> noThreads;
    // Stop marks and answered questions look at the new thread states.
    dropStopMarks(present ? snapshot->threads : noThreads);
    dropAnswered(present ? snapshot->threads : noThreads);

    const bool summariesChanged =
        !loaded_ || !present || !sameSummaries(summaryList_, snapshot->chats);
    const bool threadsChanged = !loaded_ || !present || threads_ != snapshot->threads;
    assign(loaded_, present, &ChatModel::loadedChanged);

    if (summariesChanged) {
        auto next = present ? shared(std::move(snapshot->chats)) : std::vector<SharedChatSummary>{};
        if (!sameSummaries(next, summaryList_)) {
            summaryList_ = std::move(next);
            reindex();
            notify(&ChatModel::summariesChanged);
        }
        dropConfirmedOverrides();
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> asked;
    if (threadsChanged) {
        auto old = std::exchange(threads_, present ? std::move(snapshot->threads)
                                                   : std::map<std::string, ThreadState>{});
        if (old != threads_) {
            notify(&ChatModel::threadsChanged);
        }
        for (const auto& [id, state] : threads_) {
            if (!state.inputRequest) {
                continue;
            }
            const auto before = old.find(id);
            asked.emplace_back(id, before != old.end() && before->second.inputRequest
                                       ? std::optional(before->second.inputRequest->id)
                                       : std::nullopt);
        }
    }
    contracts::ChatStatus status = present ? std::move(snapshot->status) : contracts::ChatStatus{};
    assign(progress_, std::move(status.progress), &ChatModel::progressChanged);
    if (status.activity != reported_) {
        setReported(std::move(status.activity));
    }
    assign(failures_, std::move(status.failures), &ChatModel::failuresChanged);
    installed(summariesChanged, threadsChanged, asked);
}

void ChatModel::applyPatch(const ChatPatch& patch) {
    // What the patch changes, found without copying what it leaves alone.
    bool chatsDiffer = false;
    bool reshaped = false; // summaries removed or added: the list is walked again
    std::unordered_set<std::string> removed(patch.removed.begin(), patch.removed.end());
    for (const auto& id : patch.removed) {
        if (summaryIndex_.contains(std::string_view(id))) {
            chatsDiffer = reshaped = true;
        }
    }
    for (const auto& s : patch.chats) {
        const auto at = summaryIndex_.find(std::string_view(s.id));
        if (at == summaryIndex_.end() || removed.contains(s.id)) {
            chatsDiffer = reshaped = true;
        } else if (!(*summaryList_[*at] == s)) {
            chatsDiffer = true;
        }
    }
    if (chatsDiffer && !reshaped && summaryIndex_.size() != summaryList_.size()) {
        reshaped = true; // an id held twice: each place takes the patched summary
    }
    bool threadsDiffer = false;
    for (const auto& [id, state] : patch.threads) {
        const auto held = threads_.find(id);
        if (removed.contains(id) ? held != threads_.end()
                                 : held == threads_.end() || !(held->second == state)) {
            threadsDiffer = true;
        }
    }
    for (const auto& id : patch.removed) {
        if (threads_.contains(id)) {
            threadsDiffer = true;
        }
    }
    std::optional<std::map<std::string, ChatActivity>> nextActivity;
    bool statusDiffers = false;
    if (patch.status) {
        nextActivity = contracts::merging(activity_, patch.status->activity);
        statusDiffers = *nextActivity != activity_ || patch.status->failures != failures_ ||
                        patch.status->progress != progress_;
    }
    if (!chatsDiffer && !threadsDiffer && !statusDiffers) {
        return; // the same state: nothing is installed
    }

    // The new thread states first: stop marks and answered questions look at them.
    std::vector<std::pair<std::string, std::optional<std::string>>> asked;
    if (threadsDiffer) {
        std::map<std::string, std::optional<std::string>> oldRequests;
        auto note = [&](const std::string& id) {
            const auto held = threads_.find(id);
            oldRequests.emplace(id, held != threads_.end() && held->second.inputRequest
                                        ? std::optional(held->second.inputRequest->id)
                                        : std::nullopt);
        };
        for (const auto& [id, state] : patch.threads) {
            note(id);
            threads_.insert_or_assign(id, state);
        }
        for (const auto& id : patch.removed) {
            note(id);
            threads_.erase(id);
        }
        for (const auto& [id, old] : oldRequests) {
            const auto now = threads_.find(id);
            if (now != threads_.end() && now->second.inputRequest) {
                asked.emplace_back(id, old);
            }
        }
    }
    dropStopMarks(threads_);
    dropAnswered(threads_);

    if (chatsDiffer) {
        if (reshaped) {
            summaryList_ = patched(patch);
            reindex();
        } else {
            // Only the chats the patch changes get another summary.
            for (const auto& s : patch.chats) {
                auto& held = summaryList_[*summaryIndex_.find(std::string_view(s.id))];
                if (!(*held == s)) {
                    held = std::make_shared<const ChatSummary>(s);
                }
            }
        }
        notify(&ChatModel::summariesChanged);
        dropConfirmedOverrides();
    }
    if (threadsDiffer) {
        notify(&ChatModel::threadsChanged);
    }
    if (patch.status) {
        assign(progress_, patch.status->progress, &ChatModel::progressChanged);
        if (*nextActivity != reported_) {
            setReported(std::move(*nextActivity));
        }
        assign(failures_, patch.status->failures, &ChatModel::failuresChanged);
    }
    installed(chatsDiffer, threadsDiffer, asked);
}

void ChatModel::installed(
    bool summariesChanged, bool threadsChanged,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& asked) {
    if (!summariesChanged && !threadsChanged) {
        return;
    }
    QPointer<ChatModel> self(this);
    raiseDisplay(threadsChanged);
    if (onThreadsChanged) {
        onThreadsChanged();
    }
    for (const auto& [id, old] : asked) {
        if (!self) {
            return;
        }
        const auto state = threads_.find(id);
        if (state == threads_.end() || !state->second.inputRequest ||
            old == state->second.inputRequest->id) {
            continue;
        }
        if (onInput) {
            onInput(id, *state->second.inputRequest);
        }
    }
    if (!self) {
        return;
    }
    std::vector<std::string> withPending;
    for (const auto& [id, list] : pending_) {
        withPending.push_back(id);
    }
    for (const auto& id : withPending) {
        settle(id);
    }
}

void ChatModel::reconcile(const std::vector<contracts::Shared<contracts::ChatMessage>>& messages,
                          const std::string& chatID) {
    bool anyPending = false;
    for (const auto& [id, list] : pending_) {
        anyPending = anyPending || !list.empty();
    }
    const bool anyUnconfirmed =
        std::any_of(unconfirmed_.begin(), unconfirmed_.end(),
                    [&](const auto& entry) { return entry.second.chatID == chatID; });
    if (!anyPending && !anyUnconfirmed) {
        return;
    }
    // The user messages' ids, lowered; only ids that something waits for are looked up.
    std::unordered_set<std::string> wanted;
    for (const auto& [id, list] : pending_) {
        for (const auto& m : list) {
            wanted.insert(m.lowerID());
        }
    }
    for (const auto& [id, entry] : unconfirmed_) {
        wanted.insert(id);
    }
    std::unordered_set<std::string> confirmed;
    for (const contracts::ChatMessage& m : messages) {
        if (m.role != contracts::ChatRole::user || m.id.size() != 36) {
            continue;
        }
        auto id = lowered(m.id);
        if (wanted.contains(id)) {
            confirmed.insert(std::move(id));
        }
    }
    // Not a structured binding: the lambdas below capture the list, which clang-tidy's
    // compiler refuses for a binding's names.
    for (auto& entry : pending_) {
        const auto& key = entry.first;
        auto& list = entry.second;
        const bool holds = std::any_of(list.begin(), list.end(), [&](const PendingChatMessage& m) {
            return confirmed.contains(m.lowerID());
        });
        if (!holds) {
            continue;
        }
        edit(&ChatModel::pendingChanged, true, [&] {
            std::erase_if(
                list, [&](const PendingChatMessage& m) { return confirmed.contains(m.lowerID()); });
        });
        if (key != chatID) {
            assign(joined_[key], chatID, &ChatModel::joinedChanged);
        }
    }
    for (auto it = unconfirmed_.begin(); it != unconfirmed_.end();) {
        if (it->second.chatID != chatID) {
            ++it;
            continue;
        }
        if (!confirmed.contains(it->first)) {
            // Not in the chat after all: the failure stands.
            auto message = it->second.message;
            message.error = it->second.reason;
            edit(&ChatModel::pendingChanged, true,
                 [&] { pending_[chatID].push_back(std::move(message)); });
        }
        it = unconfirmed_.erase(it);
    }
}

} // namespace torvane::chat

#include "moc_ChatModel.cpp"
