#include "Torvane/overlays/cards/SuggestionOverlayInput.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/cards/OverlaysError.h"
#include "Torvane/runtime/JSONValue.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace torvane::overlays {

using suggestions::SuggestionActionState;

SuggestionRowState suggestionRowState(SuggestionActionState action, bool isWalkthrough) {
    using S = SuggestionActionState;
    const bool waitsForAccess =
        action == S::checkAccess || action == S::checkingAccess || action == S::grantAccess;
    if (!isWalkthrough && waitsForAccess) {
        return {false, false, false};
    }
    return {true, action == S::execute || (isWalkthrough && action != S::executing),
            action == S::executing || (action == S::checkingAccess && !isWalkthrough)};
}

namespace {

// The feed's own state of the run control, before the walkthrough's override: the feed's public
// state keeps the access states of every suggestion but the walkthrough's, and of the
// walkthrough's it keeps only whether it is running.
SuggestionRowState rowOf(const suggestions::SuggestionsModel& feed,
                         const contracts::Suggestion& suggestion) {
    const bool isWalkthrough = feed.walkthroughSuggestionID() == suggestion.id;
    return suggestionRowState(feed.action(suggestion), isWalkthrough);
}

} // namespace

SuggestionOverlayInputState::SuggestionOverlayInputState(QObject* parent)
    : OverlayActionSource(parent) {}

void SuggestionOverlayInputState::setHome(home::HomeModel* home) {
    if (home_ == home) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    home_ = home;
    if (home) {
        connections_.push_back(connect(home, &home::HomeModel::draftsChanged, this, [this] {
            if (text() != shownText_) {
                shownText_ = text();
                emit textChanged();
            }
        }));
        auto& feed = home->suggestions();
        connections_.push_back(connect(&feed, &suggestions::SuggestionsModel::actionChanged, this,
                                       &SuggestionOverlayInputState::refresh));
        connections_.push_back(connect(&feed,
                                       &suggestions::SuggestionsModel::executionRequestsChanged,
                                       this, &SuggestionOverlayInputState::refresh));
    }
    emit suggestionChanged();
    shownText_ = text();
    emit textChanged();
    refresh();
}

void SuggestionOverlayInputState::setSuggestion(std::optional<contracts::Suggestion> suggestion) {
    suggestion_ = std::move(suggestion);
    emit suggestionChanged();
    shownText_ = text();
    emit textChanged();
    refresh();
}

void SuggestionOverlayInputState::setSuggestionValue(const QVariantMap& value) {
    suggestionValue_ = value;
    std::optional<contracts::Suggestion> decoded;
    if (!value.isEmpty()) {
        const auto json = QJsonDocument(QJsonObject::fromVariantMap(value)).toJson().toStdString();
        try {
            decoded = runtime::JSONValue::parse(json).decode<contracts::Suggestion>();
        } catch (const std::exception&) {
            // Not a suggestion's record: the row offers nothing to run.
        }
    }
    setSuggestion(std::move(decoded));
}

QString SuggestionOverlayInputState::suggestionId() const {
    return suggestion_ ? QString::fromStdString(suggestion_->id) : QString();
}

SuggestionRowState SuggestionOverlayInputState::row() const {
    if (!home_ || !suggestion_) {
        return {false, false, false};
    }
    return rowOf(home_->suggestions(), *suggestion_);
}

void SuggestionOverlayInputState::refresh() {
    const auto next = row();
    if (next != row_) {
        row_ = next;
        emit rowChanged();
    }
}

QString SuggestionOverlayInputState::text() const {
    if (!home_ || !suggestion_) {
        return {};
    }
    const auto& drafts = home_->drafts();
    const auto it = drafts.find(suggestion_->id);
    return it == drafts.end() ? QString() : QString::fromStdString(it->second);
}

void SuggestionOverlayInputState::setText(const QString& text) {
    if (home_ && suggestion_) {
        home_->setReplyDraft(suggestion_->id, text.toStdString());
    }
}

identity::AppTask<void> SuggestionOverlayInputState::submit(std::string text) {
    if (!home_ || !suggestion_) {
        throw SuggestionExecutionError("");
    }
    QPointer<SuggestionOverlayInputState> self(this);
    QPointer<home::HomeModel> home = home_;
    const auto suggestion = *suggestion_;
    auto refused = [&home] {
        const auto& message = home ? home->suggestions().errorMessage() : std::nullopt;
        return SuggestionExecutionError(message.value_or(""));
    };
    if (!rowOf(home->suggestions(), suggestion).isEnabled) {
        throw refused();
    }
    auto performing = home->suggestions().perform(suggestion, text);
    const bool started = co_await performing;
    if (!home) {
        co_return;
    }
    if (!started) {
        throw refused();
    }
    // A draft edited while the run was starting stays.
    home->removeReplyDraft(suggestion.id, text);
    if (self) {
        emit self->submitted();
    }
}

identity::NativeAnalytics* SuggestionOverlayInputState::analytics() const {
    return home_ ? &home_->analytics() : nullptr;
}

} // namespace torvane::overlays

#include "moc_SuggestionOverlayInput.cpp" // NOLINT(bugprone-suspicious-include)
