#include "Torvane/overlays/cards/HomeItemDetailState.h"

#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/window/HomeRunState.h"
#include "Torvane/overlays/dock/DockItems.h"
#include "Torvane/runtime/JSONValue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace torvane::overlays {

using contracts::ThreadControls;

std::string_view HomeItemDetailState::name(MainControl control) {
    switch (control) {
    case MainControl::answerInput:
        return "answerInput";
    case MainControl::steer:
        return "steer";
    case MainControl::runSuggestion:
        return "runSuggestion";
    case MainControl::none:
        return "none";
    case MainControl::history:
        break;
    }
    return "history";
}

HomeItemDetailState::MainControl
HomeItemDetailState::mainControl(ThreadControls controls, bool hasInputRequest, bool hasChatID,
                                 bool hasSuggestion, bool hasAccessPrompt) {
    switch (controls) {
    case ThreadControls::answerInput:
        return hasInputRequest && hasChatID ? MainControl::answerInput : MainControl::history;
    case ThreadControls::steer:
        return MainControl::steer;
    case ThreadControls::runSuggestion:
        if (!hasSuggestion) {
            return MainControl::history;
        }
        return hasAccessPrompt ? MainControl::none : MainControl::runSuggestion;
    case ThreadControls::reply:
        break;
    }
    return MainControl::history;
}

std::optional<std::string> HomeItemDetailState::errorOf(const std::optional<std::string>& host,
                                                        const std::optional<std::string>& home,
                                                        const std::optional<std::string>& failure) {
    if (host) {
        return host;
    }
    if (home) {
        return home;
    }
    return failure;
}

HomeItemSteering::HomeItemSteering(HomeItemDetailState& card)
    : OverlayActionSource(&card)
    , card_(card) {
    connect(&card, &HomeItemDetailState::changed, this, &HomeItemSteering::textChanged);
}

QString HomeItemSteering::text() const {
    return card_.steerDraft();
}

void HomeItemSteering::setText(const QString& text) {
    card_.setSteerDraft(text);
}

identity::AppTask<void> HomeItemSteering::submit(std::string) {
    // The bar's text is the item's draft already; the Home sends it and clears it.
    QPointer<home::HomeModel> home(card_.homeModel());
    const auto item = card_.item();
    if (!home || !item) {
        co_return;
    }
    auto replying = home->reply(*item, chat::PresentedIn::pill);
    co_await replying;
}

identity::NativeAnalytics* HomeItemSteering::analytics() const {
    auto* home = card_.homeModel();
    return home ? &home->analytics() : nullptr;
}

HomeItemDetailState::HomeItemDetailState(QObject* parent)
    : QObject(parent)
    , steering_(new HomeItemSteering(*this)) {}

home::HomeModel* HomeItemDetailState::homeModel() const {
    return host_ ? &host_->home() : nullptr;
}

chat::ChatModel* HomeItemDetailState::chats() const {
    return host_ ? &host_->home().chat() : nullptr;
}

runs::ExecutionsModel* HomeItemDetailState::executions() const {
    return host_ ? &host_->home().executions() : nullptr;
}

void HomeItemDetailState::setHost(HomeItemDetailHost* host) {
    if (host == host_) {
        return;
    }
    host_ = host;
    watch();
    emit hostChanged();
    refresh();
}

void HomeItemDetailState::setItemID(const QString& id) {
    if (id == itemID_) {
        return;
    }
    itemID_ = id;
    emit itemIDChanged();
    refresh();
}

void HomeItemDetailState::setZoom(double zoom) {
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    emit zoomChanged();
}

void HomeItemDetailState::watch() {
    for (const auto& w : watches_) {
        disconnect(w);
    }
    watches_.clear();
    if (!host_) {
        return;
    }
    auto& home = host_->home();
    const auto again = [this] { refresh(); };
    watches_ << connect(host_, &HomeItemDetailHost::changed, this, again)
             << connect(&home, &home::HomeModel::itemsChanged, this, again)
             << connect(&home, &home::HomeModel::draftsChanged, this, again)
             << connect(&home, &home::HomeModel::suggestionActionsChanged, this, again)
             << connect(&home, &home::HomeModel::suggestionsChanged, this, again)
             << connect(&home, &home::HomeModel::unsentReasonChanged, this, again)
             << connect(&home.chat(), &chat::ChatModel::stoppingChanged, this, again)
             << connect(&home.chat(), &chat::ChatModel::threadsChanged, this, again)
             << connect(&home.chat(), &chat::ChatModel::activityChanged, this, again)
             << connect(&home.chat(), &chat::ChatModel::failuresChanged, this, again)
             << connect(&home.chat(), &chat::ChatModel::pendingChanged, this, again)
             << connect(&home.executions(), &runs::ExecutionsModel::snapshotChanged, this, again);
}

std::optional<home::HomeItem> HomeItemDetailState::item() const {
    if (!host_ || itemID_.isEmpty()) {
        return std::nullopt;
    }
    const auto id = itemID_.toStdString();
    for (const auto& i : host_->home().items()) {
        if (i.id == id) {
            return i;
        }
    }
    return std::nullopt;
}

HomeItemDetailState::Shown HomeItemDetailState::read() const {
    Shown s;
    const auto found = item();
    if (!found) {
        return s;
    }
    const auto& item = *found;
    auto& home = host_->home();
    auto& chats = home.chat();
    s.hasItem = true;
    s.chatID = item.chatID ? QString::fromStdString(*item.chatID) : QString();

    const auto dock = overlayItem(home, item);
    const auto activity = overlayActivity(home, item);
    s.hasProgress = activity.execution.has_value() || activity.reply.has_value();
    s.title = QString::fromStdString(dock.detailTitle());
    s.text = s.hasProgress ? QString() : QString::fromStdString(dock.detailMessage(home.now()));
    if (!dock.message.empty()) {
        s.liveText = QString::fromStdString(dock.message);
    } else if (item.chatID) {
        s.liveText = QString::fromStdString(chats.draft(*item.chatID).value_or(""));
    }
    const auto error = errorOf(host_->dismissalError(), home.overlayError(item),
                               activity.execution ? activity.execution->failure() : std::nullopt);
    s.error = error ? QString::fromStdString(*error) : QString();

    // The progress view shows only for an item with a chat.
    if (item.chatID && activity.execution) {
        s.progressRun = QVariant::fromValue(home::HomeRunState::progressOf(*activity.execution));
        s.progressEntryID = activity.execution->id;
    } else if (item.chatID && activity.reply) {
        if (activity.reply->message) {
            s.progressMessageID = QString::fromStdString(activity.reply->message->id);
        }
        s.progressStopped = activity.reply->isStopped;
        s.progressEntryID = activity.reply->id;
    }

    const auto state = host_->state(item);
    const auto* suggestion = home.suggestions().suggestion(item.id);
    std::optional<contracts::ExecutionInputRequest> request;
    if (item.chatID) {
        if (const auto thread = chats.thread(*item.chatID)) {
            request = thread->inputRequest;
        }
        s.isStopping = chats.stopping().contains(*item.chatID);
    }
    if (request) {
        const auto json = runtime::JSONValue::encode(*request).text();
        s.inputRequest =
            QJsonDocument::fromJson(QByteArray::fromStdString(json)).object().toVariantMap();
    }
    const auto access =
        suggestion ? home.suggestions().accessMessage(*suggestion) : std::optional<std::string>();
    s.hasAccessPrompt = state.thread && state.thread->kind == contracts::ThreadKind::suggestion &&
                        state.suggestion && state.suggestion->canRun && suggestion && access;
    const auto controls = state.controls();
    s.mainControl = mainControl(controls, request.has_value(), item.chatID.has_value(),
                                suggestion != nullptr, s.hasAccessPrompt);
    if (suggestion) {
        s.suggestionID = QString::fromStdString(suggestion->id);
        s.operationPoint = suggestion->operationPoint;
        s.canRun = suggestion->state.canRun;
        s.suggestionRecord =
            QJsonDocument::fromJson(
                QByteArray::fromStdString(runtime::JSONValue::encode(*suggestion).text()))
                .object()
                .toVariantMap();
    }
    s.showsAccessRow = state.offersSuggestion() && suggestion && access;
    if (s.showsAccessRow) {
        s.accessMessage = QString::fromStdString(*access);
        s.accessRowOpensThread = controls == ThreadControls::runSuggestion;
        const auto action = home.suggestions().action(*suggestion);
        s.accessBusy = action == suggestions::SuggestionActionState::executing ||
                       (action == suggestions::SuggestionActionState::checkingAccess &&
                        home.suggestions().walkthroughSuggestionID() != suggestion->id);
    }
    s.canOpenResult = item.chatID.has_value() && openableRun().has_value();
    if (const auto draft = home.drafts().find(item.id); draft != home.drafts().end()) {
        s.steerDraft = QString::fromStdString(draft->second);
    }
    return s;
}

std::optional<contracts::Execution> HomeItemDetailState::openableRun() const {
    const auto found = item();
    if (!found || !found->chatID) {
        return std::nullopt;
    }
    const auto& snapshot = host_->home().executions().snapshot();
    if (!snapshot) {
        return std::nullopt;
    }
    for (const auto& run : snapshot->executions) {
        if (run.canOpen && run.chatId == *found->chatID) {
            return run;
        }
    }
    return std::nullopt;
}

void HomeItemDetailState::refresh() {
    auto next = read();
    if (!(next == shown_)) {
        shown_ = std::move(next);
        emit changed();
    }
    refreshAccess();
}

void HomeItemDetailState::refreshAccess() {
    if (!shown_.hasItem) {
        return;
    }
    // Once when the card first shows, and again when the suggestion's operation point changes.
    if (refreshedFor_ && *refreshedFor_ == shown_.operationPoint) {
        return;
    }
    refreshedFor_ = shown_.operationPoint;
    if (!shown_.operationPoint || !shown_.canRun) {
        return;
    }
    // Known already: no call. Else it refreshes with "operationPointAccess.snapshot"; the task
    // runs on its own and the feed tells the card what changed.
    auto preparing = host_->home().suggestions().prepareAccess(*shown_.operationPoint);
}

void HomeItemDetailState::setSteerDraft(const QString& text) {
    const auto found = item();
    if (!found || text == shown_.steerDraft) {
        return;
    }
    host_->home().setReplyDraft(found->id, text.toStdString());
    refresh();
}

void HomeItemDetailState::openChat() {
    if (const auto found = item()) {
        host_->openChat(*found);
    }
}

void HomeItemDetailState::showMore() {
    if (const auto found = item()) {
        host_->openChat(*found, shown_.progressEntryID, true);
    }
}

void HomeItemDetailState::openResult() {
    if (const auto run = openableRun()) {
        host_->openResult(*run);
    }
}

void HomeItemDetailState::stop() {
    const auto found = item();
    if (!found || !found->chatID) {
        return;
    }
    auto& home = host_->home();
    QPointer<chat::ChatModel> chats(&home.chat());
    home.analytics().task([chats, chatID = *found->chatID]() -> identity::AppTask<void> {
        if (chats) {
            auto stopping = chats->stop(chatID);
            co_await stopping;
        }
    });
}

void HomeItemDetailState::steer() {
    const auto found = item();
    if (!found) {
        return;
    }
    QPointer<home::HomeModel> home(&host_->home());
    home->analytics().task([home, item = *found]() -> identity::AppTask<void> {
        if (home) {
            auto replying = home->reply(item, chat::PresentedIn::pill);
            co_await replying;
        }
    });
}

void HomeItemDetailState::suggestionSubmitted() {
    const auto found = item();
    if (!found) {
        return;
    }
    // Read now: the thread may have asked a question meanwhile.
    bool asks = false;
    if (found->chatID) {
        if (const auto thread = host_->home().chat().thread(*found->chatID)) {
            asks = thread->inputRequest.has_value();
        }
    }
    if (!asks) {
        host_->closeDetail(*found);
    }
}

void HomeItemDetailState::openThreadFromAccessRow() {
    const auto found = item();
    if (!found) {
        return;
    }
    host_->home().analytics().action("HomeItemDetail.onopenthread", "overlay", context.properties(),
                                     [this, item = *found] {
                                         if (host_) {
                                             host_->openChat(item);
                                         }
                                     });
}

void HomeItemDetailState::requestAccess() {
    const auto found = item();
    if (!found || !shown_.showsAccessRow || shown_.accessBusy) {
        return;
    }
    const auto* suggestion = host_->home().suggestions().suggestion(found->id);
    if (!suggestion) {
        return;
    }
    auto& home = host_->home();
    QPointer<suggestions::SuggestionsModel> feed(&home.suggestions());
    home.analytics().action("HomeItemDetail.request_access", "overlay", context.properties(),
                            [&home, feed, record = *suggestion] {
                                home.analytics().task([feed, record]() -> identity::AppTask<void> {
                                    if (feed) {
                                        auto performing = feed->perform(record, std::nullopt);
                                        co_await performing;
                                    }
                                });
                            });
}

} // namespace torvane::overlays

#include "moc_HomeItemDetailState.cpp" // NOLINT(bugprone-suspicious-include)
