#include "Torvane/overlays/pointer/InteractionOverlayHost.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/overlays/pointer/PointerDevice.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QGuiApplication>
#include <set>

namespace torvane::overlays {

using contracts::OverlayDismissMethod;
using contracts::Suggestion;
using contracts::SuggestionClose;

std::optional<std::string> activeActionID(const std::optional<CursorItem>& item) {
    if (!item) {
        return std::nullopt;
    }
    return std::visit(
        [](const auto& value) -> std::optional<std::string> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, CursorItem::Input>) {
                return value.request.id;
            } else if constexpr (std::is_same_v<T, CursorItem::Execution>) {
                return value.execution.canOpen ? value.execution.id : value.execution.chatId;
            } else if constexpr (std::is_same_v<T, CursorItem::Suggestion> ||
                                 std::is_same_v<T, CursorItem::Note>) {
                return value.suggestion.id;
            } else {
                return std::nullopt;
            }
        },
        item->value);
}

bool armsRightClick(bool isInvoked, bool isDetailPresented, bool isLooking) {
    return isInvoked && !isDetailPresented && !isLooking;
}

std::optional<RightClickGesture> rightClickReminder(bool remindsToRightClick, bool usesTrackpad,
                                                    const RightClickGesture& trackpadGesture) {
    if (!remindsToRightClick) {
        return std::nullopt;
    }
    return usesTrackpad ? trackpadGesture : RightClickGesture::rightClick();
}

std::optional<CursorDismissalChoice>
cursorDismissalOf(const std::optional<CursorItem>& item, const Suggestion* current,
                  suggestions::SuggestionActionState action,
                  std::optional<PillState::Dismissal> itemDismissal) {
    using Kind = CursorDismissalChoice::Kind;
    if (item && std::holds_alternative<CursorItem::Suggestion>(item->value) && current &&
        current->state.close == SuggestionClose::reject) {
        return CursorDismissalChoice{Kind::rejectSuggestion, suggestions::isBusy(action)};
    }
    if (!item || std::holds_alternative<CursorItem::TurnOn>(item->value)) {
        return std::nullopt;
    }
    if (itemDismissal == PillState::Dismissal::hideActivity) {
        return CursorDismissalChoice{Kind::hideActivity, false};
    }
    return std::nullopt;
}

InteractionOverlayHost::InteractionOverlayHost(CursorInteractionModel& cursorModel, Dock dock,
                                               Walkthrough walkthrough, PointerDevice& pointer,
                                               std::unique_ptr<CursorAugmentationOverlay> card,
                                               QObject* parent)
    : QObject(parent)
    , cursor_(cursorModel)
    , dock_(std::move(dock))
    , walkthrough_(std::move(walkthrough))
    , pointer_(pointer)
    , card_(std::move(card)) {
    Q_ASSERT(dock_.dismissals);
    if (walkthrough_.makeSpotlight) {
        spotlight_ = walkthrough_.makeSpotlight();
    }
    if (dock_.makeOverlay) {
        dockOverlay_ = dock_.makeOverlay();
    }
    cursor_.cardFrames = [card = card_.get()] { return card->collapseFrames(); };
    using M = CursorInteractionModel;
    const auto again = [this] { refresh(); };
    for (auto signal :
         {&M::suggestionChanged, &M::keepsPreviewVisibleChanged, &M::isDetailPresentedChanged,
          &M::actionErrorChanged, &M::hasAccessibilityAccessChanged, &M::remindsToRightClickChanged,
          &M::isLookingChanged, &M::itemChanged, &M::actionStateChanged}) {
        connect(&cursor_, signal, this, again);
    }
    connect(&cursor_, &M::isInvokedChanged, this, [this] {
        // The card went: the walkthrough's suggestion step, if it waits there, is done.
        if (wasInvoked_ && !cursor_.isInvoked() && walkthrough_.suggestionResolved) {
            walkthrough_.suggestionResolved();
        }
        wasInvoked_ = cursor_.isInvoked();
        refresh();
    });
    connect(&cursor_, &M::systemLabelFontSizeChanged, this, [this] {
        if (dock_.setLabelFontSize) {
            dock_.setLabelFontSize(cursor_.systemLabelFontSize());
        }
        refresh();
    });
    auto& home = cursor_.home();
    connect(&home, &home::HomeModel::itemsChanged, this, again);
    connect(&home, &home::HomeModel::suggestionActionsChanged, this, again);
    connect(&pointer_, &PointerDevice::usesTrackpadChanged, this, again);
    connect(&pointer_, &PointerDevice::trackpadGestureChanged, this, again);
    // A session without a GUI (a console application, as the session's own tests run it)
    // has no application state to follow.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        appBecameActive();
                    }
                });
    }

    wasInvoked_ = cursor_.isInvoked();
    if (dock_.setLabelFontSize) {
        dock_.setLabelFontSize(cursor_.systemLabelFontSize());
    }
    appBecameActive();
    refresh();
}

InteractionOverlayHost::~InteractionOverlayHost() {
    // The model outlives this host and its card.
    cursor_.cardFrames = nullptr;
}

void InteractionOverlayHost::appBecameActive() {
    cursor_.refreshAccessibilityAccess();
    cursor_.refreshSystemLabelFontSize();
}

std::optional<home::HomeItem> InteractionOverlayHost::activeHomeItem() {
    const auto chatID = cursor_.activeChatID();
    if (!chatID) {
        return std::nullopt;
    }
    return cursor_.home().item(*chatID);
}

std::optional<home::HomeItem> InteractionOverlayHost::homeItemWithID(const std::string& id) {
    for (const auto& item : cursor_.home().items()) {
        if (item.id == id) {
            return item;
        }
    }
    return std::nullopt;
}

std::optional<PillState> InteractionOverlayHost::pillStateOf(const home::HomeItem& item) {
    std::optional<std::string> dismissed;
    const auto& versions = dock_.dismissals->versions();
    if (const auto it = versions.find(item.id); it != versions.end()) {
        dismissed = it->second;
    }
    return PillState::of(item, cursor_.home(), std::move(dismissed),
                         dock_.ageCutoff ? dock_.ageCutoff() : std::nullopt);
}

std::optional<OverlayDismissal> InteractionOverlayHost::cursorDismissal() {
    const auto& item = cursor_.activeItem();
    const Suggestion* current = nullptr;
    if (const auto s = cursor_.activeSuggestion()) {
        current = cursor_.suggestionsModel().suggestion(s->id);
    }
    std::optional<PillState::Dismissal> itemDismissal;
    std::optional<std::string> chatID;
    const bool rejects = current && current->state.close == SuggestionClose::reject;
    if (!rejects && item && !std::holds_alternative<CursorItem::TurnOn>(item->value)) {
        chatID = cursor_.activeChatID();
        if (chatID) {
            if (const auto homeItem = homeItemWithID(*chatID)) {
                itemDismissal = pillStateOf(*homeItem)->dismissal();
            }
        }
    }
    const auto choice = cursorDismissalOf(item, current, cursor_.suggestionAction(), itemDismissal);
    if (!choice) {
        return std::nullopt;
    }
    auto* model = &cursor_;
    if (choice->kind == CursorDismissalChoice::Kind::rejectSuggestion) {
        return OverlayDismissal{rejectLabel, choice->isDisabled, [model] {
                                    model->dismissOverlay(OverlayDismissMethod::closeButton);
                                }};
    }
    return OverlayDismissal{hideLabel, false, [this, id = *chatID] { hideActivity(id); }};
}

void InteractionOverlayHost::hideActivity(const std::string& chatID) {
    const auto item = homeItemWithID(chatID);
    if (!item) {
        // The item went meanwhile: the card closes and nothing is remembered.
        cursor_.dismissOverlay(OverlayDismissMethod::closeButton);
        return;
    }
    const auto version = pillStateOf(*item)->dismissalVersion();
    cursor_.dismissOverlay(OverlayDismissMethod::closeButton);
    if (!version) {
        return;
    }
    if (dock_.hideActivity) {
        dock_.hideActivity(chatID, *version);
        refresh();
        return;
    }
    std::set<std::string> existing;
    for (const auto& each : cursor_.home().items()) {
        existing.insert(each.id);
    }
    dock_.dismissals->dismiss(chatID, *version, existing);
    if (dock_.refreshItems) {
        dock_.refreshItems();
    }
    refresh();
}

void InteractionOverlayHost::openThread(const home::HomeItem& item) {
    cursor_.dismiss(OverlayOutcome::openThread);
    if (dock_.openChat) {
        dock_.openChat(item);
    }
}

std::optional<CursorInputActions> InteractionOverlayHost::cursorInputActions() {
    const auto& item = cursor_.activeItem();
    if (!item) {
        return std::nullopt;
    }
    auto* model = &cursor_;
    if (std::holds_alternative<CursorItem::TurnOn>(item->value)) {
        return CursorInputActions{CursorInputActions::TurnOn{[model] {
                                      model->dismiss(OverlayOutcome::other);
                                      model->onTurnOn();
                                  }},
                                  {},
                                  {}};
    }
    const auto homeItem = activeHomeItem();
    if (!homeItem) {
        return std::nullopt;
    }
    auto thread = [this, held = *homeItem] { openThread(held); };
    return std::visit(
        [&](const auto& value) -> std::optional<CursorInputActions> {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, CursorItem::Input>) {
                return CursorInputActions{CursorInputActions::Answer{value.chatID, value.request},
                                          thread, [model, request = value.request.id] {
                                              if (const auto asked = model->activeInputRequest();
                                                  asked && asked->id == request) {
                                                  model->dismiss(OverlayOutcome::answer);
                                              }
                                          }};
            } else if constexpr (std::is_same_v<T, CursorItem::Suggestion>) {
                return CursorInputActions{CursorInputActions::Run{value.suggestion}, thread,
                                          [model, id = value.suggestion.id] {
                                              if (const auto s = model->activeSuggestion();
                                                  s && s->id == id) {
                                                  model->dismiss(OverlayOutcome::run);
                                              }
                                          }};
            } else if constexpr (std::is_same_v<T, CursorItem::Note> ||
                                 std::is_same_v<T, CursorItem::Execution>) {
                std::function<void()> result;
                if (const auto run = model->resultToOpen()) {
                    result = [this, model, run = *run] {
                        model->dismiss(OverlayOutcome::openResult);
                        if (dock_.openResult) {
                            dock_.openResult(run);
                        }
                    };
                }
                return CursorInputActions{
                    CursorInputActions::Reply{std::make_shared<const home::HomeItem>(*homeItem),
                                              std::move(result)},
                    thread, [model, chat = model->activeChatID()] {
                        if (model->activeChatID() == chat) {
                            model->dismiss(OverlayOutcome::reply);
                        }
                    }};
            } else {
                return std::nullopt;
            }
        },
        item->value);
}

CursorOverlayParameters InteractionOverlayHost::parameters() {
    auto* model = &cursor_;
    CursorOverlayParameters p;
    p.icon = cursor_.suggestion().icon;
    p.labelFontSize = cursor_.systemLabelFontSize();
    p.isVisible = cursor_.isInvoked();
    p.isDetailPresented = cursor_.isDetailPresented();
    p.title = cursor_.overlayTitle();
    p.label = cursor_.overlayText();
    const auto homeItem = activeHomeItem();
    p.actionError = cursor_.actionError();
    if (!p.actionError && homeItem) {
        p.actionError = cursor_.home().overlayError(*homeItem);
    }
    if (cursor_.activeSuggestion()) {
        p.accessMessage = cursor_.accessMessage();
    }
    p.suggestionAction = cursor_.suggestionAction();
    p.isExecutionNotice = cursor_.isExecutionNotice();
    p.onSuggestionAccepted = [model] { model->acceptFromMenu(); };
    p.onDetailDismissed = [model] { model->dismissOverlay(OverlayDismissMethod::minimize); };
    p.dismissal = cursorDismissal();
    if (homeItem) {
        p.onOpenChat = [this, held = *homeItem] { openThread(held); };
    }
    if (const auto run = cursor_.resultToOpen()) {
        p.onOpenResult = [this, model, run = *run] {
            model->dismiss(OverlayOutcome::openResult);
            if (dock_.openResult) {
                dock_.openResult(run);
            }
        };
    }
    p.inlineActions = cursorInputActions();
    p.actionID = activeActionID(cursor_.activeItem());
    p.collapse = &cursor_.collapse();
    p.disablesActions = false;
    p.rightClickReminder = rightClickReminder(cursor_.remindsToRightClick(),
                                              pointer_.usesTrackpad(), pointer_.trackpadGesture());
    p.chatID = cursor_.activeChatID();
    p.onActed = [model](OverlayOutcome outcome) { return model->acted(outcome); };
    return p;
}

void InteractionOverlayHost::refresh() {
    const bool enabled = cursor_.hasAccessibilityAccess();
    if (enabled != monitorEnabled_) {
        monitorEnabled_ = enabled;
        emit monitorEnabledChanged();
    }
    const bool arms = overlays::armsRightClick(cursor_.isInvoked(), cursor_.isDetailPresented(),
                                               cursor_.isLooking());
    if (arms != armsRightClick_) {
        armsRightClick_ = arms;
        emit armsRightClickChanged();
    }
    card_->update(parameters());
}

} // namespace torvane::overlays

#include "moc_InteractionOverlayHost.cpp" // NOLINT(bugprone-suspicious-include)
