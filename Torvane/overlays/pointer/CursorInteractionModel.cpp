// The pointer overlay's items: which arriving item takes the pointer, waits or is dropped, the
// texts and icon each shows, the reminder's count and the access preparation of a suggestion.
// Opening, acting and every way of ending a showing are in CursorInteractionActions.cpp.

#include "Torvane/overlays/pointer/CursorInteractionModel.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/cards/OverlayTypography.h"

#include <QPointer>

namespace torvane::overlays {

using contracts::ExecutionStatus;
using contracts::Suggestion;
using contracts::SuggestionKind;
using contracts::SuggestionPhase;

const Suggestion* newestActiveSuggestion(const std::vector<Suggestion>& suggestions,
                                         const std::function<bool(const std::string&)>& hidden) {
    const Suggestion* newest = nullptr;
    home::Instant newestAt{};
    for (const auto& s : suggestions) {
        if (!s.state.canRun || s.message.empty() || (hidden && hidden(s.id))) {
            continue;
        }
        // As instants: fractions and offsets order as times do, not as text.
        const auto at = home::homeDate(s.updatedAt);
        if (!newest || at > newestAt) {
            newest = &s;
            newestAt = at;
        }
    }
    return newest;
}

CursorInteractionModel::CursorInteractionModel(home::HomeModel& home, Dependencies dependencies,
                                               QObject* parent)
    : QObject(parent)
    , home_(home)
    , deps_(std::move(dependencies))
    , systemLabelFontSize_(OverlayTypography::preferredBodySize())
    , hasAccessibilityAccess_(deps_.accessibilityTrusted && deps_.accessibilityTrusted()) {
    if (!deps_.typography) {
        deps_.typography = &OverlayTypography::shared();
    }
    // Its waits count on the continuous clock, as the dismissal's do.
    collapse_ = std::make_unique<CardCollapse>(deps_.timers);
}

CursorInteractionModel::~CursorInteractionModel() {
    *alive_ = false;
    cancelDismissal();
}

chat::ChatModel& CursorInteractionModel::chat() const {
    return home_.chat();
}

suggestions::SuggestionsModel& CursorInteractionModel::suggestionsModel() const {
    return home_.suggestions();
}

// ---- derived ------------------------------------------------------------------------------

std::optional<Suggestion> CursorInteractionModel::activeSuggestion() const {
    if (activeItem_) {
        if (const auto* s = std::get_if<CursorItem::Suggestion>(&activeItem_->value)) {
            return s->suggestion;
        }
    }
    return std::nullopt;
}

std::optional<contracts::ExecutionInputRequest> CursorInteractionModel::activeInputRequest() const {
    if (activeItem_) {
        if (const auto* i = std::get_if<CursorItem::Input>(&activeItem_->value)) {
            return i->request;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CursorInteractionModel::activeChatID() const {
    if (!activeItem_) {
        return std::nullopt;
    }
    return std::visit(
        [](const auto& item) -> std::optional<std::string> {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, CursorItem::Suggestion> ||
                          std::is_same_v<T, CursorItem::Note>) {
                return item.suggestion.id;
            } else if constexpr (std::is_same_v<T, CursorItem::Execution>) {
                return item.execution.chatId;
            } else if constexpr (std::is_same_v<T, CursorItem::Input>) {
                return item.chatID;
            } else {
                return std::nullopt;
            }
        },
        activeItem_->value);
}

bool CursorInteractionModel::holdsChat(const std::string& chatID) const {
    return activeChatID() == chatID;
}

bool CursorInteractionModel::isExecutionNotice() const {
    return activeItem_ && (std::holds_alternative<CursorItem::Note>(activeItem_->value) ||
                           std::holds_alternative<CursorItem::Execution>(activeItem_->value) ||
                           std::holds_alternative<CursorItem::Input>(activeItem_->value));
}

bool CursorInteractionModel::remindsToTurnOn() const {
    return activeItem_ && std::holds_alternative<CursorItem::TurnOn>(activeItem_->value);
}

std::optional<contracts::Execution> CursorInteractionModel::resultToOpen() const {
    if (activeItem_) {
        if (const auto* e = std::get_if<CursorItem::Execution>(&activeItem_->value);
            e && e->execution.canOpen) {
            return e->execution;
        }
    }
    return std::nullopt;
}

std::optional<std::string> CursorInteractionModel::overlayTitle() const {
    return isDetailPresented_ ? std::optional(suggestion_.title) : std::nullopt;
}

std::optional<std::string> CursorInteractionModel::overlayText() const {
    return isDetailPresented_ ? std::optional(suggestion_.message) : std::nullopt;
}

suggestions::SuggestionActionState CursorInteractionModel::suggestionAction() const {
    // The feed's button state already offers the walkthrough's suggestion its run at once.
    const auto s = activeSuggestion();
    return s ? suggestionsModel().action(*s) : suggestions::SuggestionActionState::execute;
}

std::optional<std::string> CursorInteractionModel::accessMessage() const {
    const auto s = activeSuggestion();
    return s ? suggestionsModel().accessMessage(*s) : std::nullopt;
}

std::optional<Suggestion> CursorInteractionModel::rejectableSuggestion() const {
    const auto s = activeSuggestion();
    if (!s) {
        return std::nullopt;
    }
    const auto* current = suggestionsModel().suggestion(s->id);
    if (current && current->state.close == contracts::SuggestionClose::reject) {
        return *current;
    }
    return std::nullopt;
}

bool CursorInteractionModel::hasLatestSuggestion() const {
    const auto* list = suggestionsModel().list();
    if (!list) {
        return false;
    }
    auto& chats = chat();
    return newestActiveSuggestion(
               *list, [&chats](const std::string& id) { return chats.isHidden(id); }) != nullptr;
}

std::string CursorInteractionModel::kindOfItem() const {
    if (!activeItem_) {
        return "other";
    }
    return std::visit(
        [](const auto& item) -> std::string {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, CursorItem::Suggestion>) {
                return "suggestion";
            } else if constexpr (std::is_same_v<T, CursorItem::Note>) {
                return "note";
            } else if constexpr (std::is_same_v<T, CursorItem::Execution>) {
                return "result";
            } else if constexpr (std::is_same_v<T, CursorItem::Input>) {
                return "input";
            } else {
                return "other";
            }
        },
        activeItem_->value);
}

// ---- refreshes ----------------------------------------------------------------------------

void CursorInteractionModel::refreshSystemLabelFontSize() {
    const double size = OverlayTypography::preferredBodySize();
    if (size != systemLabelFontSize_) {
        systemLabelFontSize_ = size;
        emit systemLabelFontSizeChanged();
    }
    // Its own setter tells only of a real change.
    deps_.typography->setSystemBodySize(size);
}

void CursorInteractionModel::refreshAccessibilityAccess() {
    const bool trusted = deps_.accessibilityTrusted && deps_.accessibilityTrusted();
    if (trusted != hasAccessibilityAccess_) {
        hasAccessibilityAccess_ = trusted;
        emit hasAccessibilityAccessChanged();
    }
}

// ---- taking the pointer -------------------------------------------------------------------

void CursorInteractionModel::invoke(const std::optional<Suggestion>& suggestion) {
    if (suggestion && suggestion->state.kind == SuggestionKind::note) {
        invoke(std::nullopt);
        setItem(CursorItem{CursorItem::Note{*suggestion}});
        setSuggestion({suggestion->title, suggestion->message,
                       CursorIconParameters{"circle.fill", suggestion->shortLabel, false}});
        return;
    }
    if (suggestion) {
        // An offer whose run has already succeeded shows that run's result instead.
        if (const auto run = home_.executions().firstExecution(suggestion->id);
            run && run->status == ExecutionStatus::succeeded) {
            present(*run);
            return;
        }
    }
    endPresentation(OverlayOutcome::superseded);
    ++presentationRevision_;
    ++actionGeneration_;
    cancelDismissal();
    setActionError(std::nullopt);
    setIsDetailPresented(false);
    setIsLooking(false);

    if (suggestion) {
        setItem(CursorItem{CursorItem::Suggestion{*suggestion}});
        const auto now =
            std::chrono::time_point_cast<std::chrono::microseconds>(deps_.clock->now());
        setSuggestion({suggestion->title,
                       home::groundedMessage(suggestion->message, suggestion->grounding,
                                             suggestion->groundedAt, now),
                       CursorIconParameters{"circle", suggestion->shortLabel, false}});
    } else {
        setItem(std::nullopt);
    }
    setIsInvoked(true);
    presentation_.emplace(*deps_.clock, PresentedIn::cursor);
    if (suggestion) {
        prepareAccess(*suggestion);
    }

    const auto shown = deps_.defaults->integer(remindedHintsKey).value_or(0);
    const bool reminds = hasAccessibilityAccess_ && !keepsPreviewVisible_ && !suspendsShortcuts &&
                         shown < remindedHints;
    setRemindsToRightClick(reminds);
    if (reminds) {
        deps_.defaults->setInteger(remindedHintsKey, shown + 1);
    }
    scheduleDismissal(reminds ? std::optional(reminderSeconds) : std::nullopt);
}

std::optional<bool> CursorInteractionModel::admitsNotice(const std::string& chatID) {
    if (keepsPreviewVisible_) {
        return std::nullopt;
    }
    if (!isDetailPresented_) {
        return false;
    }
    if (holdsChat(chatID)) {
        return true;
    }
    deferredExecutionChatID_ = chatID;
    return std::nullopt;
}

void CursorInteractionModel::showLiveSuggestion(const Suggestion& suggestion) {
    if (keepsPreviewVisible_ || suggestion.state.phase != SuggestionPhase::shown) {
        return;
    }
    const bool offer =
        activeItem_ && std::holds_alternative<CursorItem::Suggestion>(activeItem_->value);
    if ((isDetailPresented_ && !offer) || isExecutionNotice()) {
        deferredSuggestionID_ = suggestion.id;
        return;
    }
    deferredSuggestionID_.reset();
    invoke(suggestion);
}

void CursorInteractionModel::showExecution(const contracts::Execution& execution) {
    const auto admitted = admitsNotice(execution.chatId);
    if (!admitted) {
        return;
    }
    if (activeInputRequest()) {
        return; // a question is never replaced by a run's notice
    }
    if (const auto s = activeSuggestion()) {
        deferredSuggestionID_ = s->id;
    }
    present(execution);
    if (*admitted) {
        presentDetail();
    }
}

void CursorInteractionModel::present(const contracts::Execution& execution) {
    std::string message;
    if (execution.result && execution.result->text) {
        message = *execution.result->text;
    } else if (!execution.error) {
        message = "Your result is ready.";
    }
    const bool succeeded = execution.status == ExecutionStatus::succeeded;
    showNotice(CursorItem{CursorItem::Execution{execution}}, execution.title(), std::move(message),
               CursorIconParameters{succeeded ? "circle.fill" : "exclamationmark.circle",
                                    execution.shortLabel, false});
    if (execution.error) {
        setActionError("Couldn\u2019t complete " + execution.shortLabel + ". " + *execution.error);
    }
}

void CursorInteractionModel::showNotice(CursorItem item, std::string title, std::string message,
                                        CursorIconParameters icon) {
    invoke(std::nullopt);
    setItem(std::move(item));
    setSuggestion({std::move(title), std::move(message), std::move(icon)});
}

void CursorInteractionModel::showInput(const std::string& chatID,
                                       const contracts::ExecutionInputRequest& request) {
    if (!home_.item(chatID)) {
        return; // a question of a chat the Home does not know
    }
    const auto admitted = admitsNotice(chatID);
    if (!admitted) {
        return;
    }
    if (const auto s = activeSuggestion()) {
        deferredSuggestionID_ = s->id;
    }
    showNotice(CursorItem{CursorItem::Input{chatID, request}}, request.question, "",
               CursorIconParameters{"circle", "Needs input", true});
    if (*admitted) {
        presentDetail();
    }
}

void CursorInteractionModel::refreshInput() {
    if (!activeItem_) {
        return;
    }
    const auto* input = std::get_if<CursorItem::Input>(&activeItem_->value);
    if (!input) {
        return;
    }
    const auto thread = chat().thread(input->chatID);
    if (thread && thread->inputRequest && thread->inputRequest->id == input->request.id) {
        return;
    }
    // Answered elsewhere (the Home, the dock), or withdrawn.
    dismiss(OverlayOutcome::other);
}

bool CursorInteractionModel::showTurnOn() {
    if (isInvoked_) {
        return false; // the reminder never replaces an item
    }
    showNotice(CursorItem{CursorItem::TurnOn{}}, "Torvane is still paused",
               "Turn it back on whenever you'd like suggestions as you work.",
               CursorIconParameters{"circle", "Turn on?", false});
    home_.analytics().capture("paused_reminder_shown", {{"surface", "cursor"}});
    scheduleDismissal(turnOnSeconds);
    return true;
}

void CursorInteractionModel::showWalkthroughSuggestion(const Suggestion& suggestion) {
    setKeepsPreviewVisible(true);
    invoke(suggestion);
    presentDetail();
}

void CursorInteractionModel::showWalkthroughHint(const Suggestion& suggestion) {
    setKeepsPreviewVisible(true);
    invoke(suggestion);
    // Shown whatever the count, which stays as it is.
    setRemindsToRightClick(true);
}

void CursorInteractionModel::showWalkthroughLooking() {
    setKeepsPreviewVisible(true);
    invoke(std::nullopt);
    setIsLooking(true);
    setSuggestion({"", "", CursorIconParameters{"circle", "Looking for something\u2026", true}});
}

void CursorInteractionModel::invokeMock() {
    setKeepsPreviewVisible(false);
    invoke(std::nullopt);
}

void CursorInteractionModel::invokeLatestSuggestion() {
    const auto* list = suggestionsModel().list();
    const Suggestion* newest = nullptr;
    if (list) {
        auto& chats = chat();
        newest = newestActiveSuggestion(
            *list, [&chats](const std::string& id) { return chats.isHidden(id); });
    }
    if (newest) {
        invoke(Suggestion(*newest));
        return;
    }
    setKeepsPreviewVisible(false);
    invoke(std::nullopt);
}

void CursorInteractionModel::reset() {
    deferredSuggestionID_.reset();
    deferredExecutionChatID_.reset();
    dismiss(OverlayOutcome::other);
}

void CursorInteractionModel::prepareAccess(const Suggestion& suggestion) {
    auto& feed = suggestionsModel();
    if (feed.operationPointAccess().contains(
            std::string(contracts::jsonString(suggestion.operationPoint)))) {
        return;
    }
    QPointer<CursorInteractionModel> self(this);
    const auto revision = presentationRevision_;
    home_.analytics().task([self, revision, suggestion]() -> identity::AppTask<void> {
        auto preparing = self->suggestionsModel().prepareAccess(suggestion.operationPoint);
        const bool ready = co_await preparing;
        if (ready || !self || self->presentationRevision_ != revision ||
            !self->holdsChat(suggestion.id)) {
            co_return;
        }
        self->setActionError(self->suggestionsModel().errorMessage().value_or(accessFailure));
    });
}

// ---- writing ------------------------------------------------------------------------------

void CursorInteractionModel::setItem(std::optional<CursorItem> item) {
    // Told on every write: a new item of the same kind is another item.
    activeItem_ = std::move(item);
    emit itemChanged();
    emit actionStateChanged();
}

void CursorInteractionModel::setSuggestion(CursorSuggestion suggestion) {
    if (suggestion == suggestion_) {
        return;
    }
    suggestion_ = std::move(suggestion);
    emit suggestionChanged();
}

void CursorInteractionModel::setKeepsPreviewVisible(bool keeps) {
    if (keeps != keepsPreviewVisible_) {
        keepsPreviewVisible_ = keeps;
        emit keepsPreviewVisibleChanged();
    }
}

void CursorInteractionModel::setIsInvoked(bool invoked) {
    if (invoked != isInvoked_) {
        isInvoked_ = invoked;
        emit isInvokedChanged();
    }
}

void CursorInteractionModel::setIsDetailPresented(bool presented) {
    if (presented != isDetailPresented_) {
        isDetailPresented_ = presented;
        emit isDetailPresentedChanged();
    }
}

void CursorInteractionModel::setActionError(std::optional<std::string> error) {
    if (error != actionError_) {
        actionError_ = std::move(error);
        emit actionErrorChanged();
    }
}

void CursorInteractionModel::setRemindsToRightClick(bool reminds) {
    if (reminds != remindsToRightClick_) {
        remindsToRightClick_ = reminds;
        emit remindsToRightClickChanged();
    }
}

void CursorInteractionModel::setIsLooking(bool looking) {
    if (looking != isLooking_) {
        isLooking_ = looking;
        emit isLookingChanged();
    }
}

// ---- property forms -----------------------------------------------------------------------

QString CursorInteractionModel::actionErrorText() const {
    return actionError_ ? QString::fromStdString(*actionError_) : QString();
}

QString CursorInteractionModel::itemKind() const {
    if (!activeItem_) {
        return {};
    }
    static constexpr const char* names[] = {"suggestion", "note", "execution", "input", "turnOn"};
    return QString::fromLatin1(names[activeItem_->value.index()]);
}

QString CursorInteractionModel::activeChatIDText() const {
    const auto id = activeChatID();
    return id ? QString::fromStdString(*id) : QString();
}

QString CursorInteractionModel::suggestionActionName() const {
    const auto text = suggestions::name(suggestionAction());
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString CursorInteractionModel::accessMessageText() const {
    const auto message = accessMessage();
    return message ? QString::fromStdString(*message) : QString();
}

} // namespace torvane::overlays

#include "moc_CursorInteractionModel.cpp" // NOLINT(bugprone-suspicious-include)
