#include "Torvane/home/log/HomeMessageActionsModel.h"

#include "Torvane/chat/ChatThreadRows.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLog.h"
#include "Torvane/home/log/HomeLogLayout.h"
#include "Torvane/runtime/JSONValue.h"

#include <algorithm>
#include <boost/json.hpp>

namespace torvane::home {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

std::optional<std::string> given(const QString& s) {
    return s.isEmpty() ? std::nullopt : std::optional(s.toStdString());
}

bool offersAction(const QVariantList& entries, const std::string& action) {
    const auto name = text(action);
    return std::ranges::any_of(entries, [&](const QVariant& e) {
        const auto map = e.toMap();
        return map.value("action").toString() == name && map.value("enabled").toBool();
    });
}

} // namespace

HomeMessageActionsModel::HomeMessageActionsModel(QObject* parent)
    : QObject(parent)
    , iconList_(HomeLogViews::iconList(this)) {}

HomeMessageActionsModel::~HomeMessageActionsModel() {
    if (preparation_) {
        preparation_->cancel();
    }
}

template <class T>
void HomeMessageActionsModel::setInput(T& field, const T& value) {
    if (field == value) {
        return;
    }
    field = value;
    emit inputChanged();
    update();
}

void HomeMessageActionsModel::setFeedbackJSON(const QJSValue& function) {
    if (!function.strictlyEquals(feedbackJSON_)) {
        feedbackJSON_ = function;
        emit feedbackJSONChanged();
    }
}

void HomeMessageActionsModel::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    model_ = model;
    if (model_) {
        sources.install(*model_);
        const auto again = [this] { update(); };
        for (auto signal :
             {&HomeModel::itemsChanged, &HomeModel::suggestionsChanged,
              &HomeModel::suggestionActionsChanged, &HomeModel::threadExpandedSuggestionsChanged}) {
            connections_.push_back(connect(model_, signal, this, again));
        }
        for (auto signal : {&chat::ChatModel::threadsChanged, &chat::ChatModel::summariesChanged}) {
            connections_.push_back(connect(&model_->chat(), signal, this, again));
        }
    }
    emit inputChanged();
    update();
}

void HomeMessageActionsModel::setItemId(const QString& id) {
    setInput(itemID_, id);
}
void HomeMessageActionsModel::setSuggestionRevision(int revision) {
    setInput(suggestionRevision_, revision);
}
void HomeMessageActionsModel::setThreadExpansion(bool value) {
    setInput(threadExpansion_, value);
}
void HomeMessageActionsModel::setIsThinking(bool value) {
    setInput(isThinking_, value);
}
void HomeMessageActionsModel::setContinues(bool value) {
    setInput(continues_, value);
}
void HomeMessageActionsModel::setContinued(bool value) {
    setInput(continued_, value);
}
void HomeMessageActionsModel::setCopyText(const QString& value) {
    setInput(copyText_, value);
}
void HomeMessageActionsModel::setShareId(const QString& value) {
    setInput(shareID_, value);
}
void HomeMessageActionsModel::setShareThrough(const QString& value) {
    setInput(shareThrough_, value);
}
void HomeMessageActionsModel::setSharesChat(bool value) {
    setInput(sharesChat_, value);
}
void HomeMessageActionsModel::setEditId(const QString& value) {
    setInput(editID_, value);
}
void HomeMessageActionsModel::setMessageId(const QString& value) {
    setInput(messageID_, value);
}
void HomeMessageActionsModel::setKind(const QString& value) {
    setInput(kind_, value);
}
void HomeMessageActionsModel::setHovered(bool value) {
    setInput(hovered_, value);
}
void HomeMessageActionsModel::setScrolling(bool value) {
    setInput(scrolling_, value);
}

std::optional<HomeItem> HomeMessageActionsModel::item() const {
    if (!model_ || itemID_.isEmpty()) {
        return std::nullopt;
    }
    const auto id = itemID_.toStdString();
    for (const auto& item : model_->items()) {
        if (item.id == id) {
            return item;
        }
    }
    return std::nullopt;
}

const contracts::Suggestion* HomeMessageActionsModel::inactiveSuggestion() const {
    if (!model_ || !includesSuggestion_) {
        return nullptr;
    }
    const auto* s = model_->suggestion(itemID_.toStdString());
    return s && MessageToolsRules::inactiveLabel(*s) ? s : nullptr;
}

std::optional<contracts::Suggestion>
HomeMessageActionsModel::actionable(const HomeItem& item) const {
    if (!includesSuggestion_) {
        return std::nullopt;
    }
    return HomeLogRules::actionableSuggestion(*model_, item);
}

std::optional<SuggestionActionState>
HomeMessageActionsModel::actionState(const contracts::Suggestion& s) const {
    if (!model_) {
        return std::nullopt;
    }
    return model_->suggestions().action(s);
}

MessageToolsRules::MenuInput HomeMessageActionsModel::menuInput(const HomeItem& item) const {
    MessageToolsRules::MenuInput in;
    in.suggestion = actionable(item);
    in.hides = true;
    in.besideIcons = false;
    in.archives = false;
    in.hasChat = item.chatID.has_value();
    in.isSaved = in.hasChat && model_->chat().isSaved(*item.chatID);
    in.isHidden = in.hasChat && model_->chat().isHidden(*item.chatID);
    in.isRunning = model_->isRunning(item);
    in.copiesGroup = continued_ && !continues_;
    in.hasEditID = !editID_.isEmpty();
    in.hasShareID = !shareID_.isEmpty();
    in.sharesChat = sharesChat_;
    in.sharesRange = !shareThrough_.isEmpty();
    in.isDismissing = isDismissing_;
    if (in.suggestion) {
        in.actionState = actionState(*in.suggestion);
    }
    return in;
}

HomeMessageActionsModel::Shown HomeMessageActionsModel::work() {
    Shown next;
    includesSuggestion_ = false;
    if (suggestionRevision_ >= 0) {
        const auto it = item();
        includesSuggestion_ = it && it->suggestion && !it->suggestion->revisions.empty() &&
                              it->suggestion->revisions.back().revision == suggestionRevision_;
    }
    next.includesSuggestion = includesSuggestion_;
    next.stripShown =
        MessageToolsRules::stripVisible(hovered_, continues_, scrolling_, isThinking_);
    const auto* inactive = inactiveSuggestion();
    const auto label = inactive ? MessageToolsRules::inactiveLabel(*inactive) : std::nullopt;
    // A suggestion that turns inactive, or from expired to dismissed, starts collapsed unless the
    // thread keeps its expansion.
    if (labelSeen_ && label != lastInactiveLabel_ && !threadExpansion_) {
        localExpansion_ = false;
    }
    labelSeen_ = true;
    lastInactiveLabel_ = label;
    next.isExpanded = threadExpansion_ && model_
                          ? model_->threadExpandedSuggestions().count(itemID_.toStdString()) > 0
                          : localExpansion_;
    next.showsError = error_.has_value() && (!label || next.isExpanded);
    next.error = text(error_.value_or(""));
    if (!deleting_.isEmpty()) {
        const MessageDeletion d = deleting_ == QLatin1String("message")
                                      ? MessageDeletion{MessageDeletion::Message{}}
                                      : MessageDeletion{MessageDeletion::Thread{}};
        next.deletionTitle = text(d.title());
        next.deletionDetail = text(d.detail());
    }
    if (label) {
        const auto& s = *inactive;
        next.inactiveLabel = text(*label);
        next.inactiveLine = text(*label + " \u00b7 " + s.title);
        next.statusSymbol = *label == "Dismissed" ? "xmark.circle" : "clock";
        next.toggleName = next.isExpanded ? "Collapse suggestion" : "Expand suggestion";
        next.expandLabel = QString("%1 %2 suggestion: %3")
                               .arg(next.isExpanded ? "Collapse" : "Expand", text(*label).toLower(),
                                    text(s.title));
        const auto state = actionState(s);
        next.offersRun = next.isExpanded && s.state.kind == contracts::SuggestionKind::offer;
        next.runLabel = text(MessageToolsRules::runLabel(state));
        next.runEnabled = state && !suggestions::isBusy(*state);
        if (next.isExpanded) {
            next.inactiveText = copyText_;
            if (next.inactiveText.isEmpty()) {
                const auto it = item();
                next.inactiveText = it ? text(it->text) : QString();
            }
            next.preparing = s.operationPoint;
        }
        // The inactive form has icons of its own.
        return next;
    }
    if (next.stripShown) {
        if (const auto it = item()) {
            HomeActionIcons::RowInput in;
            const auto menu = menuInput(*it);
            in.suggestion = menu.suggestion;
            in.saves = in.suggestion.has_value();
            in.card = false;
            in.hasChat = menu.hasChat;
            in.isHidden = menu.isHidden;
            in.isSaved = menu.isSaved;
            in.isRunning = menu.isRunning;
            in.hasShareID = menu.hasShareID;
            in.sharesChat = menu.sharesChat;
            in.sharesRange = menu.sharesRange;
            in.isDismissing = isDismissing_;
            in.actionState = menu.actionState;
            in.walkthrough = in.suggestion &&
                             model_->suggestions().walkthroughSuggestionID() == in.suggestion->id;
            next.icons = HomeLogViews::iconMaps(HomeActionIcons::icons(in));
        }
    }
    return next;
}

void HomeMessageActionsModel::update() {
    ++revision_;
    emit revisionChanged();
    auto next = work();
    if (next.preparing != shown_.preparing) {
        if (preparation_) {
            preparation_->cancel();
            preparation_.reset();
        }
        if (next.preparing && model_) {
            // Only that the access is known matters here, not the answer.
            preparation_ = [](QPointer<HomeModel> model,
                              contracts::OperationPoint point) -> identity::AppTask<void> {
                if (model) {
                    auto prepared = model->suggestions().prepareAccess(point);
                    co_await prepared;
                }
            }(model_, *next.preparing);
        }
    }
    if (next == shown_) {
        return;
    }
    shown_ = std::move(next);
    HomeLogViews::showIcons(*iconList_, shown_.icons);
    emit shownChanged();
}

QVariantList HomeMessageActionsModel::menu() {
    const auto it = isThinking_ ? std::nullopt : item();
    if (!it) {
        return {};
    }
    return HomeLogViews::menuMaps(MessageToolsRules::menu(menuInput(*it)));
}

QVariantList HomeMessageActionsModel::inactiveMenu() {
    if (!inactive()) {
        return {};
    }
    QVariantList out;
    out << QVariantMap{{"divider", false},
                       {"label", shown_.toggleName},
                       {"symbol", QString()},
                       {"enabled", true},
                       {"action", QStringLiteral("toggleexpansion")}};
    if (shown_.offersRun) {
        out << QVariantMap{{"divider", false},
                           {"label", shown_.runLabel},
                           {"symbol", QStringLiteral("checkmark")},
                           {"enabled", shown_.runEnabled},
                           {"action", QStringLiteral("run_suggestion")}};
    }
    const bool group = continued_ && !continues_;
    out << QVariantMap{
        {"divider", false},
        {"label", group ? QStringLiteral("Copy messages") : QStringLiteral("Copy message")},
        {"symbol", QStringLiteral("doc.on.doc")},
        {"enabled", true},
        {"action", QStringLiteral("copymessage")}};
    return out;
}

bool HomeMessageActionsModel::offered(const std::string& action) {
    if (action == "confirm_delete_message" || action == "confirm_delete_thread") {
        return deleting_ == text(action.substr(std::string("confirm_delete_").size()));
    }
    if (inactive()) {
        return offersAction(inactiveMenu(), action);
    }
    return offersAction(menu(), action) || offersAction(shown_.icons, action);
}

void HomeMessageActionsModel::perform(const QString& action) {
    const auto it = item();
    const auto name = action.toStdString();
    if (!it || name == "toggleexpansion" || !offered(name)) {
        if (name == "toggleexpansion") {
            toggleExpansion();
        }
        return;
    }
    auto& model = *model_;
    boost::json::object props;
    props["objectId"] = it->id;
    model.analytics().action("HomeMessageActions." + name, "chat", props, [&] {
        if (name == "copymessage") {
            copy(*it);
        } else if (name == "save_for_later" || name == "unsave") {
            model.toggleSaved(*it);
        } else if (name == "hide_thread" || name == "unhide_thread") {
            model.toggleHidden(*it);
        } else if (name == "edit_message") {
            const auto from = copyText_.isEmpty() ? it->text.str() : copyText_.toStdString();
            model.startEditing(editID_.toStdString(), from, *it);
        } else if (name == "delete_message" || name == "delete_thread") {
            deleting_ = name == "delete_message" ? "message" : "thread";
            deletingMessageID_ = editID_.toStdString();
            deletionError_.clear();
            update();
        } else if (name == "confirm_delete_message" || name == "confirm_delete_thread") {
            confirmDeletion(*it);
        } else if (name == "run_suggestion") {
            const auto* inactive = inactiveSuggestion();
            if (auto s = inactive ? std::optional(*inactive) : actionable(*it)) {
                run(std::move(*s));
            }
        } else if (name == "dismiss_suggestion") {
            if (auto s = actionable(*it)) {
                dismiss(*it, std::move(*s));
            }
        } else if (name == "share") {
            openShare(*it);
        } else if (name == "send_feedback") {
            if (auto request = feedbackRequest()) {
                auto& store =
                    feedbackStore_ ? *feedbackStore_ : sharing::FeedbackRequests::shared();
                store.open(std::move(*request));
            }
        }
    });
}

std::string HomeMessageActionsModel::toolsCopyText(const HomeItem& item) const {
    return copyText_.isEmpty() ? item.text.str() : copyText_.toStdString();
}

void HomeMessageActionsModel::openShare(const HomeItem& item) {
    if (!item.chatID || shareID_.isEmpty()) {
        return;
    }
    auto& model = *model_;
    const auto messageID = sharesChat_ ? std::nullopt : given(shareID_);
    const auto throughID = sharesChat_ ? std::nullopt : given(shareThrough_);
    share_ =
        std::make_unique<sharing::ChatShareModel>(model.chat().runtime(), *item.chatID, messageID,
                                                  throughID, model.firstName(), &model.analytics());
    emit shareChanged();
}

void HomeMessageActionsModel::closeShare() {
    if (!share_) {
        return;
    }
    // The sheet still holds it until it has closed.
    share_.release()->deleteLater();
    emit shareChanged();
}

std::optional<sharing::FeedbackRequest> HomeMessageActionsModel::feedbackRequest() const {
    using sharing::FeedbackRequest;
    const auto it = item();
    if (!it) {
        return std::nullopt;
    }
    std::optional<std::string> json;
    const auto given = feedbackJSON_.isCallable() ? feedbackJSON_.call() : QJSValue();
    if (given.isString()) {
        if (!given.toString().isEmpty()) {
            json = given.toString().toStdString();
        }
    } else if (!messageID_.isEmpty()) {
        chat::ChatRow row;
        row.messageID = messageID_.toStdString();
        json = chat::ChatThreadRows::feedbackJSON(row,
                                                  model_->chat().rows(it->chatID.value_or(it->id)));
    }
    std::optional<FeedbackRequest::Attachment> attachment;
    if (const auto text = toolsCopyText(*it); !text.empty() || json) {
        attachment.emplace(FeedbackRequest::Attachment::Kind::message, text, std::move(json));
    }
    return FeedbackRequest(FeedbackRequest::Trigger::message, std::nullopt, it->chatID,
                           MessageToolsRules::attemptID(it->entries), std::move(attachment),
                           "Home/HomeMessageActionsModel.cpp", __LINE__);
}

void HomeMessageActionsModel::toggleExpansion() {
    if (!inactive() || !model_) {
        return;
    }
    const bool expanding = !shown_.isExpanded;
    boost::json::object props;
    props["objectId"] = itemID_.toStdString();
    props["enabled"] = expanding;
    model_->analytics().action("HomeMessageActions.toggleexpansion", "chat", props, [&] {
        // The list re-measures the row before it changes.
        emit resizing();
        if (threadExpansion_) {
            model_->setThreadExpanded(itemID_.toStdString(), expanding);
        } else {
            localExpansion_ = expanding;
        }
        update();
    });
}

void HomeMessageActionsModel::cancelDeletion() {
    if (deleting_.isEmpty()) {
        return;
    }
    deleting_.clear();
    deletionError_.clear();
    emit shownChanged();
    update();
}

QVariantMap HomeMessageActionsModel::suggestionStatus(const QString& itemID) {
    const auto it = model_ ? model_->item(itemID.toStdString()) : std::nullopt;
    return HomeLogViews::suggestionStatus(model_, it.value_or(HomeItem{}));
}

void HomeMessageActionsModel::performAccess(const QString& itemID) {
    if (model_) {
        HomeLogViews::performAccess(*model_, itemID.toStdString());
    }
}

void HomeMessageActionsModel::setError(std::optional<std::string> error) {
    error_ = std::move(error);
    update();
}

void HomeMessageActionsModel::copy(const HomeItem& item) {
    const auto copied = copyText_.isEmpty() ? item.text.str() : copyText_.toStdString();
    HomeLogViews::copy(*model_, item, copied, "chat", kind_.toStdString());
}

void HomeMessageActionsModel::run(contracts::Suggestion suggestion) {
    QPointer self(this);
    QPointer<HomeModel> model(model_);
    model_->analytics().task([self, model, suggestion]() mutable -> identity::AppTask<void> {
        self->setError(std::nullopt);
        const auto id = suggestion.id;
        auto performed = model->suggestions().perform(std::move(suggestion));
        const bool ran = co_await performed;
        if (ran || !self || !model) {
            co_return;
        }
        // A run whose own request failed shows its error with the run instead.
        const auto& feed = model->suggestions();
        const auto request = feed.executionRequests().find(id);
        if (request == feed.executionRequests().end() || !request->second.error) {
            self->setError(feed.errorMessage());
        }
    });
}

void HomeMessageActionsModel::dismiss(const HomeItem& item, contracts::Suggestion suggestion) {
    isDismissing_ = true;
    update();
    // A recorded close counts as read at once, even when the close itself fails later.
    if (suggestion.state.close == contracts::SuggestionClose::record) {
        model_->markRead(item, contracts::SuggestionSurface::home);
    }
    QPointer self(this);
    QPointer<HomeModel> model(model_);
    model_->analytics().task([self, model, suggestion]() mutable -> identity::AppTask<void> {
        self->setError(std::nullopt);
        auto closing = model->close(std::move(suggestion));
        const bool closed = co_await closing;
        if (self) {
            if (!closed && model) {
                self->error_ = model->suggestions().errorMessage();
            }
            self->isDismissing_ = false;
            self->update();
        }
    });
}

void HomeMessageActionsModel::confirmDeletion(const HomeItem& item) {
    if (deleteBusy_) {
        return;
    }
    const bool message = deleting_ == QLatin1String("message");
    const auto messageID = deletingMessageID_;
    const auto asked = deleting_;
    // The confirmation stays while the deletion runs, and goes once the message or thread is.
    deleteBusy_ = true;
    deletionError_.clear();
    emit shownChanged();
    QPointer self(this);
    QPointer<HomeModel> model(model_);
    model_->analytics().task(
        [self, model, message, messageID, item, asked]() mutable -> identity::AppTask<void> {
            self->setError(std::nullopt);
            std::optional<std::string> failure;
            try {
                if (message) {
                    co_await model->deleteMessage(messageID, item);
                } else {
                    co_await model->deleteItem(item);
                }
            } catch (const identity::TaskCancelled&) {
                // The user's state was reset meanwhile: there is nothing left to tell.
            } catch (const std::exception& e) {
                failure = e.what();
            }
            if (!self) {
                co_return;
            }
            self->deleteBusy_ = false;
            if (self->deleting_ != asked) {
                // Dismissed while it ran: a failure shows under the message instead.
                emit self->shownChanged();
                if (failure) {
                    self->setError(std::move(failure));
                }
                co_return;
            }
            if (failure) {
                self->deletionError_ = QString::fromStdString(*failure);
            } else {
                self->deleting_.clear();
            }
            emit self->shownChanged();
            self->update();
        });
}

} // namespace torvane::home

#include "moc_HomeMessageActionsModel.cpp" // NOLINT(bugprone-suspicious-include)
