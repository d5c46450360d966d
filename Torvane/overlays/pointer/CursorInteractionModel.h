#pragma once
// What waits beside the mouse pointer: at most one item at a time, a live suggestion, a note, a
// run's outcome, a run's question or the reminder that observation is paused. The model decides
// for each arriving item whether it takes the pointer now, waits as the one deferred item of its
// kind (one suggestion, one chat) or is dropped; keeps the texts and icon the pointer shows, the
// record of the current showing, the "Right-click to open" reminder's count, the suggestion's
// access preparation and the item's automatic dismissal; and ends every showing exactly once
// with one outcome, then gives the pointer to what waited: the chat's notice first, the
// suggestion second. It never touches a window: the pointer card and icon read it.
//
// Late work is guarded: every task that writes after an await checks that
// `presentationRevision`, raised each time an item takes the pointer or leaves it, is the one it
// started under, and that the same chat is still at the pointer. The automatic dismissal waits on
// the continuous clock (time asleep counts), the showing's duration on the uptime clock.
//
// The session builds the one model with the Home model and feeds it; the first-suggestion
// walkthrough and the developer playground drive it through their entry points.
//
// GUI thread only.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/core/UserDefaults.h"
#include "Torvane/overlays/cards/OverlayPresentation.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/overlays/pointer/CursorIconParameters.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/suggestions/SuggestionActions.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::home {
class HomeModel;
}
namespace torvane::chat {
class ChatModel;
}
namespace torvane::suggestions {
class SuggestionsModel;
}

namespace torvane::overlays {

class OverlayTypography;

// What is at the pointer.
struct CursorItem {
    struct Suggestion {
        contracts::Suggestion suggestion;
    };
    struct Note {
        contracts::Suggestion suggestion;
    };
    struct Execution {
        contracts::Execution execution;
    };
    struct Input {
        std::string chatID;
        contracts::ExecutionInputRequest request;
    };
    struct TurnOn {};
    std::variant<Suggestion, Note, Execution, Input, TurnOn> value;
};

// The texts and icon of the item at the pointer.
struct CursorSuggestion {
    static constexpr const char* defaultTitle = "Helpful suggestion";
    static constexpr const char* defaultMessage = "Great suggestion that is helpful!";
    std::string title = defaultTitle;
    std::string message = defaultMessage;
    CursorIconParameters icon{"circle", defaultTitle, false};
    friend bool operator==(const CursorSuggestion&, const CursorSuggestion&) = default;
};

// The newest of the suggestions that can run, have a message and whose chat is not hidden,
// by their `updatedAt` read as instants (an unreadable one counts as the oldest); of equal
// instants the first in the list.
const contracts::Suggestion*
newestActiveSuggestion(const std::vector<contracts::Suggestion>& suggestions,
                       const std::function<bool(const std::string& chatID)>& hidden);

class CursorInteractionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one pointer overlay model.")
    Q_PROPERTY(QString title READ titleText NOTIFY suggestionChanged)
    Q_PROPERTY(QString message READ messageText NOTIFY suggestionChanged)
    Q_PROPERTY(QString iconSymbol READ iconSymbol NOTIFY suggestionChanged)
    Q_PROPERTY(QString iconText READ iconText NOTIFY suggestionChanged)
    Q_PROPERTY(bool iconIsRunning READ iconIsRunning NOTIFY suggestionChanged)
    Q_PROPERTY(
        double systemLabelFontSize READ systemLabelFontSize NOTIFY systemLabelFontSizeChanged)
    Q_PROPERTY(bool keepsPreviewVisible READ keepsPreviewVisible NOTIFY keepsPreviewVisibleChanged)
    Q_PROPERTY(bool isInvoked READ isInvoked NOTIFY isInvokedChanged)
    Q_PROPERTY(bool isDetailPresented READ isDetailPresented NOTIFY isDetailPresentedChanged)
    Q_PROPERTY(QString actionError READ actionErrorText NOTIFY actionErrorChanged)
    Q_PROPERTY(bool hasAccessibilityAccess READ hasAccessibilityAccess NOTIFY
                   hasAccessibilityAccessChanged)
    Q_PROPERTY(bool remindsToRightClick READ remindsToRightClick NOTIFY remindsToRightClickChanged)
    Q_PROPERTY(bool isLooking READ isLooking NOTIFY isLookingChanged)
    // The item's kind: "suggestion", "note", "execution", "input", "turnOn" or empty.
    Q_PROPERTY(QString itemKind READ itemKind NOTIFY itemChanged)
    Q_PROPERTY(QString activeChatID READ activeChatIDText NOTIFY itemChanged)
    // What the suggestion's run control offers ("execute", "checkAccess", ...) and its access
    // prompt; told again after every change of a suggestion's access or run state.
    Q_PROPERTY(QString suggestionAction READ suggestionActionName NOTIFY actionStateChanged)
    Q_PROPERTY(QString accessMessage READ accessMessageText NOTIFY actionStateChanged)

public:
    struct Dependencies {
        // The uptime (how long a card showed) and the wall clock (relative dates).
        const identity::Clock* clock = &identity::Clock::system();
        // Waits on the continuous clock: the automatic dismissal.
        std::shared_ptr<runtime::TimerSource> timers;
        // Where the reminder's count is kept.
        identity::UserDefaults* defaults = &identity::UserDefaults::standard();
        // The accessibility trust check, without asking; false when none is given.
        std::function<bool()> accessibilityTrusted;
        // Where the body size the overlays saw is written; the shared one when none is given.
        OverlayTypography* typography = nullptr;
    };

    static constexpr const char* remindedHintsKey = "cursor.hintOpens";
    static constexpr int remindedHints = 3;
    static constexpr int reminderSeconds = 15;
    static constexpr int turnOnSeconds = 30;
    static constexpr const char* accessFailure = "Access could not be checked.";

    CursorInteractionModel(home::HomeModel& home, Dependencies dependencies,
                           QObject* parent = nullptr);
    ~CursorInteractionModel() override;

    home::HomeModel& home() const { return home_; }
    chat::ChatModel& chat() const;
    suggestions::SuggestionsModel& suggestionsModel() const;

    // ---- set by the session ----
    // The turn-on reminder's action: re-read the permissions, then resume or show the Home.
    std::function<void()> onTurnOn = [] {};

    // The pointer card's collapse into the dock's dot, run by the shared hop.
    CardCollapse& collapse() const { return *collapse_; }
    // The hop that a suggestion's run flies the card into the dock with; none closes the card
    // at once.
    void setDockHop(DockHop* hop) { dockHop_ = hop; }
    // Set by the card's host: where the shown card and its run button are on screen, when they
    // are; a run into the dock collapses the card onto that button.
    std::function<std::optional<CollapseFrames>()> cardFrames;

    // ---- published state ----
    const CursorSuggestion& suggestion() const { return suggestion_; }
    double systemLabelFontSize() const { return systemLabelFontSize_; }
    double labelFontSize() const { return systemLabelFontSize_; }
    bool keepsPreviewVisible() const { return keepsPreviewVisible_; }
    // The walkthrough sets it while it runs: no shortcut acts and no reminder shows.
    bool suspendsShortcuts = false;
    int fadeAfterSeconds = 10;
    bool isInvoked() const { return isInvoked_; }
    bool isDetailPresented() const { return isDetailPresented_; }
    const std::optional<std::string>& actionError() const { return actionError_; }
    bool hasAccessibilityAccess() const { return hasAccessibilityAccess_; }
    bool remindsToRightClick() const { return remindsToRightClick_; }
    bool isLooking() const { return isLooking_; }
    std::int64_t presentationRevision() const { return presentationRevision_; }
    const std::optional<CursorItem>& activeItem() const { return activeItem_; }
    const std::optional<OverlayPresentation>& presentation() const { return presentation_; }
    const std::optional<std::string>& deferredSuggestionID() const { return deferredSuggestionID_; }
    const std::optional<std::string>& deferredExecutionChatID() const {
        return deferredExecutionChatID_;
    }
    // A dismissal is scheduled.
    bool dismissalPending() const { return dismissTimer_.has_value(); }

    // ---- derived ----
    std::optional<contracts::Suggestion> activeSuggestion() const;
    std::optional<contracts::ExecutionInputRequest> activeInputRequest() const;
    std::optional<std::string> activeChatID() const;
    bool isExecutionNotice() const;
    bool remindsToTurnOn() const;
    std::optional<contracts::Execution> resultToOpen() const;
    std::optional<std::string> overlayTitle() const;
    std::optional<std::string> overlayText() const;
    suggestions::SuggestionActionState suggestionAction() const;
    std::optional<std::string> accessMessage() const;
    std::optional<contracts::Suggestion> rejectableSuggestion() const;
    bool hasLatestSuggestion() const;

    // ---- refreshes (the card host, when it appears and when the app becomes active) ----
    void refreshSystemLabelFontSize();
    void refreshAccessibilityAccess();
    // The session's hook after a suggestion's access or run state changed: tells the views.
    void announceActionChange() { emit actionStateChanged(); }

    // ---- entry points that bring an item ----
    void showLiveSuggestion(const contracts::Suggestion& suggestion);
    void showExecution(const contracts::Execution& execution);
    void showInput(const std::string& chatID, const contracts::ExecutionInputRequest& request);
    void refreshInput();
    bool showTurnOn();
    void showWalkthroughSuggestion(const contracts::Suggestion& suggestion);
    void showWalkthroughHint(const contracts::Suggestion& suggestion);
    void showWalkthroughLooking();
    Q_INVOKABLE void invokeLatestSuggestion();
    Q_INVOKABLE void invokeMock();
    void reset();

    // ---- opening, acting, dismissing ----
    Q_INVOKABLE void presentDetail();
    // Marks the showing with the outcome; the undo clears the mark while the showing lasts.
    std::function<void()> acted(OverlayOutcome outcome);
    // The context a card of this model's showing hands its controls.
    OverlayContext context();
    Q_INVOKABLE void acceptFromMenu();
    void perform(const contracts::Suggestion& suggestion);
    void dismiss(OverlayOutcome outcome);
    void dismissOverlay(contracts::OverlayDismissMethod method);

signals:
    void suggestionChanged();
    void systemLabelFontSizeChanged();
    void keepsPreviewVisibleChanged();
    void isInvokedChanged();
    void isDetailPresentedChanged();
    void actionErrorChanged();
    void hasAccessibilityAccessChanged();
    void remindsToRightClickChanged();
    void isLookingChanged();
    void itemChanged();
    void actionStateChanged();

private:
    // ---- taking the pointer ----
    void invoke(const std::optional<contracts::Suggestion>& suggestion);
    std::optional<bool> admitsNotice(const std::string& chatID);
    void present(const contracts::Execution& execution);
    void showNotice(CursorItem item, std::string title, std::string message,
                    CursorIconParameters icon);
    void prepareAccess(const contracts::Suggestion& suggestion);

    // ---- ending ----
    void endPresentation(OverlayOutcome outcome);
    void trackDismissal(contracts::OverlayDismissMethod method);
    void scheduleDismissal(std::optional<int> seconds = std::nullopt);
    void cancelDismissal();
    bool showDeferredExecution();
    void showDeferredSuggestion();
    void runIntoDock(const contracts::Suggestion& suggestion);

    // ---- writing ----
    void setItem(std::optional<CursorItem> item);
    void setSuggestion(CursorSuggestion suggestion);
    void setKeepsPreviewVisible(bool keeps);
    void setIsInvoked(bool invoked);
    void setIsDetailPresented(bool presented);
    void setActionError(std::optional<std::string> error);
    void setRemindsToRightClick(bool reminds);
    void setIsLooking(bool looking);
    // The item belongs to the chat of that id.
    bool holdsChat(const std::string& chatID) const;
    std::string kindOfItem() const;

    // Property forms.
    QString titleText() const { return QString::fromStdString(suggestion_.title); }
    QString messageText() const { return QString::fromStdString(suggestion_.message); }
    QString iconSymbol() const { return QString::fromStdString(suggestion_.icon.symbolName); }
    QString iconText() const { return QString::fromStdString(suggestion_.icon.text); }
    bool iconIsRunning() const { return suggestion_.icon.isRunning; }
    QString actionErrorText() const;
    QString itemKind() const;
    QString activeChatIDText() const;
    QString suggestionActionName() const;
    QString accessMessageText() const;

    home::HomeModel& home_;
    Dependencies deps_;

    CursorSuggestion suggestion_;
    double systemLabelFontSize_;
    bool keepsPreviewVisible_ = false;
    bool isInvoked_ = false;
    bool isDetailPresented_ = false;
    std::optional<std::string> actionError_;
    bool hasAccessibilityAccess_ = false;
    bool remindsToRightClick_ = false;
    bool isLooking_ = false;

    std::optional<CursorItem> activeItem_;
    std::optional<OverlayPresentation> presentation_;
    std::int64_t presentationRevision_ = 0;
    std::optional<std::string> deferredSuggestionID_;
    std::optional<std::string> deferredExecutionChatID_;
    // The access check or run started from the card; a newer one or any change of the pointer
    // makes an older one's answer count for nothing.
    std::int64_t actionGeneration_ = 0;
    std::optional<runtime::TimerSource::TimerId> dismissTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<CardCollapse> collapse_;
    QPointer<DockHop> dockHop_;
};

} // namespace torvane::overlays
