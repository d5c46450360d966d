#include "Torvane/home/peek/HomePeekRightNow.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/suggestions/JustInTimeWatcher.h"

#include <map>

namespace torvane::home::peek {

using suggestions::JustInTimeAction;
using suggestions::JustInTimeWatcher;

bool HomePeekRightNowState::shows(bool isPeeking, bool locksDraft, bool isLoading,
                                  bool hasSuggestion) {
    return isPeeking && !locksDraft && !isLoading && hasSuggestion;
}

HomePeekRightNowState::HomePeekRightNowState(QObject* parent)
    : QObject(parent) {}

HomePeekRightNowState::~HomePeekRightNowState() = default;

void HomePeekRightNowState::setPeek(HomePeek* peek) {
    if (peek_ == peek) {
        return;
    }
    for (const auto& c : peekWatches_) {
        disconnect(c);
    }
    peekWatches_.clear();
    peek_ = peek;
    if (peek_) {
        const auto again = [this] { update(); };
        peekWatches_.push_back(connect(peek_, &HomePeek::isPeekingChanged, this, again));
        peekWatches_.push_back(connect(peek_, &HomePeek::locksDraftChanged, this, again));
        peekWatches_.push_back(
            connect(peek_, &HomePeek::modelChanged, this, [this] { watchModel(); }));
    }
    watchModel();
    emit peekChanged();
}

void HomePeekRightNowState::watchModel() {
    HomeModel* model = peek_ ? peek_->model() : nullptr;
    if (model != model_ || !model) {
        for (const auto& c : modelWatches_) {
            disconnect(c);
        }
        modelWatches_.clear();
        model_ = model;
        if (model_) {
            auto* w = &model_->justInTimeWatcher();
            const auto again = [this] { update(); };
            modelWatches_.push_back(
                connect(w, &JustInTimeWatcher::suggestionsChanged, this, again));
            modelWatches_.push_back(connect(w, &JustInTimeWatcher::isLoadingChanged, this, again));
        }
    }
    update();
}

JustInTimeWatcher* HomePeekRightNowState::watcher() const {
    return model_ ? &model_->justInTimeWatcher() : nullptr;
}

void HomePeekRightNowState::update() {
    std::optional<contracts::JustInTimeSuggestion> next;
    if (auto* w = watcher();
        w && peek_ &&
        shows(peek_->isPeeking(), peek_->locksDraft(), w->isLoading(), !w->suggestions().empty())) {
        next = w->suggestions().front();
    }
    if (next == shown_) {
        return;
    }
    shown_ = std::move(next);
    emit shownChanged();
}

QString HomePeekRightNowState::suggestionID() const {
    return shown_ ? QString::fromStdString(shown_->id) : QString();
}

QString HomePeekRightNowState::title() const {
    return shown_ ? QString::fromStdString(shown_->title) : QString();
}

QString HomePeekRightNowState::message() const {
    return shown_ ? QString::fromStdString(shown_->message) : QString();
}

void HomePeekRightNowState::choose(const QString& suggestionID, const QString& action) {
    static const std::map<QString, JustInTimeAction> actions = {
        {"openThread", JustInTimeAction::openThread()},
        {"run", JustInTimeAction::run()},
        {"close", JustInTimeAction{JustInTimeAction::Close{}}},
        {"minimize", JustInTimeAction{JustInTimeAction::Minimize{}}}};
    auto* w = watcher();
    const auto chosen = actions.find(action);
    if (!w || chosen == actions.end()) {
        return;
    }
    const auto id = suggestionID.toStdString();
    for (const auto& s : w->suggestions()) {
        if (s.id == id) {
            // A copy: the choice may take it off the list it lives in.
            const auto suggestion = s;
            w->choose(suggestion, chosen->second);
            return;
        }
    }
}

void HomePeekRightNowState::measured(double height) {
    if (peek_ && peek_->isPeeking()) {
        peek_->setRightNowHeight(height);
    }
}

} // namespace torvane::home::peek

#include "moc_HomePeekRightNow.cpp" // NOLINT(bugprone-suspicious-include)
