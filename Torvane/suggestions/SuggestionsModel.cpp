// The feed itself: the snapshot with the dismissals laid over it, fetching, events, reset, the
// user's reactions and closes, the phone and the interface events.

#include "Torvane/suggestions/SuggestionsModel.h"

#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <QPointer>
#include <QThread>
#include <utility>

namespace torvane::suggestions {

using contracts::Suggestion;
using contracts::SuggestionClose;
using contracts::SuggestionsSnapshot;
using contracts::SuggestionState;

std::string_view name(SuggestionActionState state) {
    switch (state) {
    case SuggestionActionState::checkAccess:
        return "checkAccess";
    case SuggestionActionState::checkingAccess:
        return "checkingAccess";
    case SuggestionActionState::grantAccess:
        return "grantAccess";
    case SuggestionActionState::execute:
        return "execute";
    case SuggestionActionState::executing:
        return "executing";
    }
    return "checkAccess";
}

namespace {

// How a dismissal shows a suggestion until the host confirms it.
SuggestionState dismissed(const SuggestionState& state) {
    return SuggestionState{.canRun = false,
                           .close = std::nullopt,
                           .kind = state.kind,
                           .phase = contracts::SuggestionPhase::rejected};
}

// The dismissal under the suggestion's id stands for this very version of a suggestion that a
// close rejects.
bool backs(const std::map<std::string, std::string>& dismissed, const Suggestion& s,
           const SuggestionState& confirmed) {
    if (confirmed.close != SuggestionClose::reject) {
        return false;
    }
    const auto it = dismissed.find(s.id);
    return it != dismissed.end() && it->second == s.updatedAt;
}

// Every member but the suggestions, which the caller has compared already. With `into`, the
// members of `from` that differ are also written into it.
bool sameBesideList(const SuggestionsSnapshot& from, const SuggestionsSnapshot& to,
                    SuggestionsSnapshot* into = nullptr) {
    bool same = true;
    const auto member = [&](auto SuggestionsSnapshot::*field) {
        if (!(from.*field == to.*field)) {
            same = false;
            if (into) {
                into->*field = from.*field;
            }
        }
    };
    member(&SuggestionsSnapshot::backend);
    member(&SuggestionsSnapshot::eventThreshold);
    member(&SuggestionsSnapshot::fastState);
    member(&SuggestionsSnapshot::latestPrefill);
    member(&SuggestionsSnapshot::maxIntervalMs);
    member(&SuggestionsSnapshot::nextQueryAt);
    member(&SuggestionsSnapshot::pendingEventCount);
    member(&SuggestionsSnapshot::reasoning);
    member(&SuggestionsSnapshot::slow);
    return same;
}

} // namespace

SuggestionsModel::SuggestionsModel(runtime::RuntimeClient& runtime,
                                   identity::NativeAnalytics& analytics, Dependencies dependencies,
                                   QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , analytics_(analytics)
    , deps_(dependencies) {
    if (!deps_.clock) {
        deps_.clock = &identity::Clock::system();
    }
}

SuggestionsModel::SuggestionsModel(runtime::RuntimeClient& runtime,
                                   identity::NativeAnalytics& analytics, QObject* parent)
    : SuggestionsModel(runtime, analytics, Dependencies{}, parent) {}

SuggestionsModel::~SuggestionsModel() = default;

const Suggestion* SuggestionsModel::suggestion(const std::string& id) const {
    const auto it = suggestionsByID_.find(id);
    return it == suggestionsByID_.end() ? nullptr : &snapshot_->suggestions[it->second];
}

std::optional<SuggestionsSnapshot> SuggestionsModel::confirmedSnapshot() const {
    auto out = snapshot_;
    if (out) {
        for (const auto& [place, state] : confirmedStates_) {
            out->suggestions[place].state = state;
        }
    }
    return out;
}

// ---- deriving what is shown ------------------------------------------------------------------

bool SuggestionsModel::confirms(const std::vector<Suggestion>& suggestions) const {
    if (!snapshot_ || snapshot_->suggestions.size() != suggestions.size()) {
        return false;
    }
    const auto& shown = snapshot_->suggestions;
    auto rewritten = confirmedStates_.begin();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (rewritten != confirmedStates_.end() && rewritten->first == i) {
            // Shown rejected here: the host sent it with its own state.
            auto sent = shown[i];
            sent.state = rewritten->second;
            ++rewritten;
            if (!(sent == suggestions[i])) {
                return false;
            }
        } else if (!(shown[i] == suggestions[i])) {
            return false;
        }
    }
    return true;
}

void SuggestionsModel::takeBesideList(const SuggestionsSnapshot& confirmed) {
    // The same list backs exactly the dismissals laid over it now.
    std::map<std::string, std::string> kept;
    for (const auto& [place, state] : confirmedStates_) {
        const auto& s = snapshot_->suggestions[place];
        kept.emplace(s.id, s.updatedAt);
    }
    dismissedVersions_ = std::move(kept);
    if (!sameBesideList(confirmed, *snapshot_, &*snapshot_)) {
        emit snapshotChanged();
    }
}

void SuggestionsModel::takeConfirmed(const SuggestionsSnapshot& confirmed) {
    if (confirms(confirmed.suggestions)) {
        takeBesideList(confirmed);
        return;
    }
    takeNew(std::optional<SuggestionsSnapshot>(confirmed));
}

void SuggestionsModel::takeConfirmed(std::optional<SuggestionsSnapshot>&& confirmed) {
    if (confirmed && confirms(confirmed->suggestions)) {
        takeBesideList(*confirmed);
        return;
    }
    takeNew(std::move(confirmed));
}

void SuggestionsModel::takeNew(std::optional<SuggestionsSnapshot> confirmed) {
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread");
    // One pass finds the dismissals the snapshot still backs and rewrites those suggestions; the
    // host's own states go beside it.
    std::map<std::string, std::string> kept;
    ConfirmedStates states;
    if (confirmed && !dismissedVersions_.empty()) {
        auto& list = confirmed->suggestions;
        for (std::size_t i = 0; i < list.size(); ++i) {
            auto& s = list[i];
            if (backs(dismissedVersions_, s, s.state)) {
                kept.emplace(s.id, s.updatedAt);
                states.emplace_back(i, s.state);
                s.state = dismissed(s.state);
            }
        }
    }
    const bool listEqual = confirmed.has_value() == snapshot_.has_value() &&
                           (!confirmed || confirmed->suggestions == snapshot_->suggestions);
    dismissedVersions_ = std::move(kept);
    confirmedStates_ = std::move(states);
    publish(std::move(confirmed), listEqual);
}

void SuggestionsModel::setDismissedVersions(std::map<std::string, std::string> dismissed) {
    dismissedVersions_ = std::move(dismissed);
    if (!snapshot_) {
        return;
    }
    // The states the host sent, by place, then laid over again with the dismissals as they are.
    auto next = snapshot_;
    auto& list = next->suggestions;
    for (const auto& [place, state] : confirmedStates_) {
        list[place].state = state;
    }
    ConfirmedStates states;
    bool listEqual = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto& s = list[i];
        if (backs(dismissedVersions_, s, s.state)) {
            states.emplace_back(i, s.state);
            s.state = suggestions::dismissed(s.state);
        }
        listEqual = listEqual && s.state == snapshot_->suggestions[i].state;
    }
    confirmedStates_ = std::move(states);
    publish(std::move(next), listEqual);
}

void SuggestionsModel::publish(std::optional<SuggestionsSnapshot> next, bool listEqual) {
    const bool same = listEqual && (!next || (snapshot_ && sameBesideList(*next, *snapshot_)));
    snapshot_ = std::move(next);
    if (!same) {
        emit snapshotChanged();
    }
    if (listEqual) {
        return;
    }
    suggestionsByID_.clear();
    if (snapshot_) {
        const auto& list = snapshot_->suggestions;
        suggestionsByID_.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            suggestionsByID_.try_emplace(list[i].id, i);
        }
    }
    emit listChanged();
    if (onSnapshotChanged) {
        onSnapshotChanged();
    }
}

// ---- fetching and events ---------------------------------------------------------------------

identity::AppTask<void> SuggestionsModel::load() {
    QPointer<SuggestionsModel> self(this);
    const auto generation = generation_;
    setIsLoading(true);
    setErrorMessage(std::nullopt);
    auto call = runtime::modelCall<SuggestionsSnapshot>(
        [&] { return runtime::RuntimeCalls::suggestionsSnapshot(runtime_); });
    auto [answer, failure] = co_await call;
    // An answer for the user before a reset belongs to nobody now; the reset has ended the
    // flag already.
    if (!self || self->generation_ != generation) {
        co_return;
    }
    if (answer) {
        auto prefill = answer->latestPrefill;
        self->takeConfirmed(std::move(answer));
        self->setLatestPrefill(std::move(prefill));
    } else {
        self->setErrorMessage(std::move(failure));
    }
    self->setIsLoading(false);
}

void SuggestionsModel::apply(const runtime::RuntimeEvent& event) {
    using E = runtime::RuntimeEvent;
    const auto& payload = event.payload();
    if (const auto* updated = std::get_if<E::SuggestionsUpdated>(&payload)) {
        takeConfirmed(updated->snapshot);
    } else if (const auto* browser = std::get_if<E::BrowserUpdated>(&payload)) {
        applyBrowserConnection(browser->snapshot.connection);
    } else if (const auto* chat = std::get_if<E::ChatUpdated>(&payload)) {
        retireRequests(chat->update);
    } else if (const auto* workspace = std::get_if<E::WorkspaceUpdated>(&payload)) {
        applyWriteGrants(workspace->snapshot.writeGrants);
    }
}

void SuggestionsModel::reset() {
    ++generation_;
    dismissedVersions_.clear();
    browserConnection_.reset();
    takeConfirmed(std::nullopt);
    setLatestPrefill(std::nullopt);
    setExecutionRequests({});
    setOperationPointAccess({});
    setAccessRequestsInFlight({});
    setIsLoading(false);
    setIsSlowGenerating(false);
    setErrorMessage(std::nullopt);
}

// ---- the user's answers ----------------------------------------------------------------------

identity::AppTask<bool> SuggestionsModel::respond(std::string id,
                                                  contracts::SuggestionFeedbackReaction reaction,
                                                  std::optional<std::string> text) {
    using Reaction = contracts::SuggestionFeedbackReaction;
    QPointer<SuggestionsModel> self(this);
    const auto generation = generation_;
    if (reaction == Reaction::negative) {
        if (const auto* s = suggestion(id)) {
            if (s->state.phase == contracts::SuggestionPhase::rejected) {
                co_return true;
            }
            auto dismissed = dismissedVersions_;
            dismissed[id] = s->updatedAt;
            setDismissedVersions(std::move(dismissed));
        }
    } else if (reaction == Reaction::restored && dismissedVersions_.contains(id)) {
        auto dismissed = dismissedVersions_;
        dismissed.erase(id);
        setDismissedVersions(std::move(dismissed));
    }
    setErrorMessage(std::nullopt);
    auto call = runtime::modelCall<void>([&] {
        return runtime::RuntimeCalls::suggestionsRespond(
            runtime_, contracts::SuggestionFeedbackInput{id, reaction, std::move(text)});
    });
    auto [failure] = co_await call;
    if (!self || self->generation_ != generation) {
        co_return false;
    }
    if (!failure) {
        co_return true;
    }
    if (reaction == Reaction::negative && self->dismissedVersions_.contains(id)) {
        auto dismissed = self->dismissedVersions_;
        dismissed.erase(id);
        self->setDismissedVersions(std::move(dismissed));
    }
    self->setErrorMessage(std::move(failure));
    co_return false;
}

identity::AppTask<bool> SuggestionsModel::close(Suggestion suggestion,
                                                std::optional<std::string> text) {
    QPointer<SuggestionsModel> self(this);
    const auto generation = generation_;
    const bool dismissing = suggestion.state.close == SuggestionClose::reject;
    if (dismissing) {
        auto dismissed = dismissedVersions_;
        dismissed[suggestion.id] = suggestion.updatedAt;
        setDismissedVersions(std::move(dismissed));
    }
    setErrorMessage(std::nullopt);
    auto call = runtime::modelCall<void>([&] {
        return runtime::RuntimeCalls::suggestionsClose(
            runtime_, contracts::SuggestionCloseParameters{suggestion.id, std::move(text)});
    });
    auto [failure] = co_await call;
    if (!self || self->generation_ != generation) {
        co_return false;
    }
    if (!failure) {
        co_return true;
    }
    if (dismissing && self->dismissedVersions_.contains(suggestion.id)) {
        auto dismissed = self->dismissedVersions_;
        dismissed.erase(suggestion.id);
        self->setDismissedVersions(std::move(dismissed));
    }
    self->setErrorMessage(std::move(failure));
    co_return false;
}

identity::AppTask<void> SuggestionsModel::showOnPhone(std::string chatID,
                                                      std::optional<std::string> text) {
    auto call = runtime::RuntimeCalls::suggestionsShowOnPhone(
        runtime_, contracts::SuggestionShowOnPhoneParameters{std::move(chatID), std::move(text)});
    co_await call;
}

void SuggestionsModel::track(contracts::UIEventParameters event) {
    // The task holds the model weakly and outlives nobody: once the model is gone it sends
    // nothing.
    [](QPointer<SuggestionsModel> self,
       contracts::UIEventParameters event) -> identity::AppTask<void> {
        if (!self) {
            co_return;
        }
        try {
            auto call = runtime::RuntimeCalls::analyticsTrack(self->runtime_, event);
            co_await call;
        } catch (...) {
            // Dropped: the link has reported it.
        }
    }(QPointer<SuggestionsModel>(this), std::move(event));
}

// ---- published values ------------------------------------------------------------------------

void SuggestionsModel::setLatestPrefill(std::optional<contracts::SuggestionPrefill> prefill) {
    if (latestPrefill_ == prefill) {
        return;
    }
    latestPrefill_ = std::move(prefill);
    emit latestPrefillChanged();
}

void SuggestionsModel::setIsLoading(bool loading) {
    if (isLoading_ != loading) {
        isLoading_ = loading;
        emit isLoadingChanged();
    }
}

void SuggestionsModel::setIsSlowGenerating(bool generating) {
    if (isSlowGenerating_ != generating) {
        isSlowGenerating_ = generating;
        emit isSlowGeneratingChanged();
    }
}

void SuggestionsModel::setIsStartingMorningBrief(bool starting) {
    if (isStartingMorningBrief_ != starting) {
        isStartingMorningBrief_ = starting;
        emit isStartingMorningBriefChanged();
    }
}

void SuggestionsModel::setMorningBriefStatus(std::optional<std::string> status) {
    if (morningBriefStatus_ != status) {
        morningBriefStatus_ = std::move(status);
        emit morningBriefStatusChanged();
    }
}

void SuggestionsModel::setErrorMessage(std::optional<std::string> message) {
    if (errorMessage_ != message) {
        errorMessage_ = std::move(message);
        emit errorMessageChanged();
    }
}

QString SuggestionsModel::morningBriefStatusText() const {
    return morningBriefStatus_ ? QString::fromStdString(*morningBriefStatus_) : QString();
}

QString SuggestionsModel::errorMessageText() const {
    return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
}

QString SuggestionsModel::firstReasoningID() const {
    if (!snapshot_ || snapshot_->reasoning.empty()) {
        return {};
    }
    return QString::fromStdString(snapshot_->reasoning.front().id);
}

} // namespace torvane::suggestions

#include "moc_SuggestionsModel.cpp" // NOLINT(bugprone-suspicious-include)
