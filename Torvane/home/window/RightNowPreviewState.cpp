#include "Torvane/home/window/RightNowPreviewState.h"

#include "Torvane/core/UIInteraction.h"
#include "Torvane/suggestions/JustInTimeWatcher.h"

#include <utility>

namespace torvane::home {

// ---- the engagement ---------------------------------------------------------------------------

RightNowEngagement::RightNowEngagement(HomeModel& model)
    : QObject(&model) {}

void RightNowEngagement::start(contracts::JustInTimeSuggestion suggestion, Act act) {
    auto& model = static_cast<HomeModel&>(*parent());
    QPointer<HomeModel> home(&model);
    QPointer<RightNowEngagement> self(this);
    model.analytics().task(
        [home, self, suggestion = std::move(suggestion), act = std::move(act)]() mutable {
            return running(home, self, std::move(suggestion), std::move(act));
        });
}

identity::AppTask<void> RightNowEngagement::running(QPointer<HomeModel> model,
                                                    QPointer<RightNowEngagement> self,
                                                    contracts::JustInTimeSuggestion suggestion,
                                                    Act act) {
    try {
        auto engaging = model->engage(std::move(suggestion));
        auto engaged = co_await engaging;
        if (engaged && model) {
            if (const auto action = identity::UIInteraction::active()) {
                action->properties["chatId"] = engaged->first.id;
            }
            auto acting = act(model, std::move(engaged->first), std::move(engaged->second));
            co_await acting;
        }
    } catch (...) {
        // A failure is its model's to show; the card only learns that the engagement ended.
    }
    if (self) {
        self->end();
    }
}

void RightNowEngagement::end() {
    emit ended();
    deleteLater();
}

// ---- the rules --------------------------------------------------------------------------------

std::string RightNowPreviewState::replyText(const QString& draft) {
    return draft.trimmed().toStdString();
}

bool RightNowPreviewState::engages(Act act, bool engaging, const QString& draft,
                                   int attachmentCount) {
    if (engaging) {
        return false;
    }
    return act != Act::reply || !replyText(draft).empty() || attachmentCount > 0;
}

// ---- the card ---------------------------------------------------------------------------------

RightNowPreviewState::RightNowPreviewState(QObject* parent)
    : QObject(parent)
    , attachments_(new chat::ComposerAttachmentList(this))
    , drop_(new chat::ComposerDrop(this)) {}

RightNowPreviewState::~RightNowPreviewState() {
    // A running engagement goes on without the card.
    if (engagement_) {
        disconnect(engagement_, nullptr, this, nullptr);
    }
}

void RightNowPreviewState::setModel(HomeModel* model) {
    if (model == model_) {
        return;
    }
    for (const auto& w : watches_) {
        disconnect(w);
    }
    watches_.clear();
    model_ = model;
    if (model) {
        auto* watcher = &model->justInTimeWatcher();
        watches_ << connect(watcher, &suggestions::JustInTimeWatcher::suggestionsChanged, this,
                            &RightNowPreviewState::readSuggestion)
                 << connect(watcher, &suggestions::JustInTimeWatcher::errorChanged, this,
                            &RightNowPreviewState::errorChanged);
    }
    emit modelChanged();
    readSuggestion();
    emit errorChanged();
}

void RightNowPreviewState::setSuggestionID(const QString& id) {
    if (id == suggestionID_) {
        return;
    }
    suggestionID_ = id;
    emit suggestionIDChanged();
    readSuggestion();
}

void RightNowPreviewState::readSuggestion() {
    if (!model_ || suggestionID_.isEmpty()) {
        return;
    }
    const auto id = suggestionID_.toStdString();
    for (const auto& s : model_->justInTimeWatcher().suggestions()) {
        if (s.id == id) {
            if (suggestion_ != s) {
                suggestion_ = s;
                emit suggestionChanged();
            }
            return;
        }
    }
}

QString RightNowPreviewState::title() const {
    return suggestion_ ? QString::fromStdString(suggestion_->title) : QString();
}

QString RightNowPreviewState::message() const {
    return suggestion_ ? QString::fromStdString(suggestion_->message) : QString();
}

void RightNowPreviewState::setDraft(const QString& text) {
    if (text == draft_) {
        return;
    }
    draft_ = text;
    emit draftChanged();
}

QString RightNowPreviewState::error() const {
    if (!model_) {
        return {};
    }
    const auto& e = model_->justInTimeWatcher().error();
    return e ? QString::fromStdString(*e) : QString();
}

chat::ChatModel* RightNowPreviewState::chats() const {
    return model_ ? &model_->chat() : nullptr;
}

void RightNowPreviewState::setEngaging(bool engaging) {
    if (engaging == engaging_) {
        return;
    }
    engaging_ = engaging;
    emit engagingChanged();
}

void RightNowPreviewState::userAction(const std::string& name,
                                      const std::function<void()>& perform) {
    if (!model_ || !suggestion_) {
        return;
    }
    boost::json::object properties;
    properties["objectId"] = suggestion_->id;
    model_->analytics().action("RightNowPreview." + name, "right_now", properties, perform);
}

void RightNowPreviewState::send() {
    engageThenAct(Act::reply);
}

void RightNowPreviewState::save() {
    userAction("save", [this] { engageThenAct(Act::save); });
}

void RightNowPreviewState::run() {
    userAction("run", [this] { engageThenAct(Act::run); });
}

void RightNowPreviewState::dismiss() {
    userAction("dismiss", [this] {
        // The watcher removes it, closes it through the session's hook while it is still the
        // previewed one (which closes the pane), then stops previewing it.
        model_->justInTimeWatcher().choose(*suggestion_, suggestions::JustInTimeAction::close());
    });
}

void RightNowPreviewState::engageThenAct(Act act) {
    if (!model_ || !suggestion_ ||
        !engages(act, engaging_, draft_, static_cast<int>(attachments_->items().size()))) {
        return;
    }
    RightNowEngagement::Act then;
    switch (act) {
    case Act::reply:
        then = [text = replyText(draft_),
                files = attachments_->items()](QPointer<HomeModel> home, HomeItem item,
                                               contracts::Suggestion) -> identity::AppTask<void> {
            home->setReplyDraft(item.id, text);
            home->setReplyAttachments(item.id, files);
            auto replying = home->reply(std::move(item), chat::PresentedIn::home);
            co_await replying;
        };
        break;
    case Act::save:
        then = [](QPointer<HomeModel> home, HomeItem item,
                  contracts::Suggestion) -> identity::AppTask<void> {
            if (savesOnEngage(home->isSaved(item))) {
                home->toggleSaved(item);
            }
            co_return;
        };
        break;
    case Act::run:
        then = [](QPointer<HomeModel> home, HomeItem,
                  contracts::Suggestion suggestion) -> identity::AppTask<void> {
            QPointer<suggestions::SuggestionsModel> feed(&home->suggestions());
            auto preparing = feed->prepareAccess(suggestion.operationPoint);
            const bool prepared = co_await preparing;
            if (prepared && feed) {
                auto performing = feed->perform(std::move(suggestion), std::nullopt);
                co_await performing;
            }
        };
        break;
    }
    setEngaging(true);
    // Connected before it starts: a refusal may end it before start() returns.
    engagement_ = new RightNowEngagement(*model_);
    connect(engagement_, &RightNowEngagement::ended, this, [this] { setEngaging(false); });
    engagement_->start(*suggestion_, std::move(then));
}

} // namespace torvane::home

#include "moc_RightNowPreviewState.cpp" // NOLINT(bugprone-suspicious-include)
