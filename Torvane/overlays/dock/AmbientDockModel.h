#pragma once
// The ambient dock's one state object: which of the Home's items the rail lists and in what
// order, whether the dock shows, where the pointer is, which card is open (by hover or by pin),
// what the person hid from the rail, and how old an item may get before it leaves. The rail and
// card views bind to it and hand each gesture to one operation; the panel installs the pointer
// probes, the session the hooks.
//
// The rows are never edited one by one: `refreshItems()` works them out again from the Home and
// hands them to the list model only where a row would look different. It runs once per turn of
// the event loop however many Home, chat, suggestion or run changes came in that turn; the
// chats' progress, activity and failures take the lighter `refreshRunning()`, which rebuilds only
// the listed rows.
//
// Delays are single-slot timers on the injected timer source: starting one again cancels the one
// before it. The age cutoff moves once a minute on a clock that counts through a suspend.
//
// GUI thread only.

#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/overlays/cards/HomeItemDetailHost.h"
#include "Torvane/overlays/cards/OverlayPresentation.h"
#include "Torvane/overlays/dock/AmbientDockLayout.h"
#include "Torvane/overlays/dock/DockItems.h"
#include "Torvane/overlays/dock/PillState.h"
#include "Torvane/runtime/TimerSource.h"

#include <QAbstractListModel>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvane::home {
class HomeModel;
class HomeLogDismissals;
} // namespace torvane::home

namespace torvane::identity {
class Clock;
class UserDefaults;
} // namespace torvane::identity

namespace torvane::overlays {

// What the dock needs of the meeting recorder: whether a call is being recorded, and the note
// that the offer to record it was shown.
class DockRecorder {
public:
    enum class State { idle, recording, paused };
    virtual ~DockRecorder() = default;
    virtual State state() const = 0;
    // Records the first showing of the offer to record this call; later calls do nothing.
    virtual void promptShown() = 0;
};

// The rail's rows, top row first. Rows are inserted, moved and removed by id so the rail's
// delegates keep their state; a row that stays is changed in place only when it would look
// different.
class AmbientDockItemList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dock model owns its rows.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        itemIDRole = Qt::UserRole + 1,
        chatIDRole,
        // The row's short label (the icon's text).
        titleRole,
        detailTitleRole,
        messageRole,
        detailMessageRole,
        isUnreadRole,
        isRunningResultRole,
        symbolNameRole,
        accessibilityValueRole,
        isMorningBriefRole,
        // The Home item's meeting: its id ("" without one), live (not ended and not an offer),
        // ended, or only offered.
        meetingIDRole,
        meetingIsLiveRole,
        meetingHasEndedRole,
        meetingIsOfferRole,
        // The row's read dimming: 1 unread, else 0.65 unless a live or offered meeting keeps 1.
        readOpacityRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    const std::vector<AmbientDockItem>& rows() const { return rows_; }
    // Brings the rows to `next` with the fewest row changes; rows equal by `showsSame` keep
    // their earlier values.
    void assign(std::vector<AmbientDockItem> next, home::Instant now);

signals:
    void countChanged();

private:
    std::vector<AmbientDockItem> rows_;
    home::Instant now_{};
};

class AmbientDockModel : public HomeItemDetailHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one dock model.")
    // "oneHour", "threeHours" or "oneDay".
    Q_PROPERTY(QString ageLimit READ ageLimitName WRITE setAgeLimitName NOTIFY ageLimitChanged)
    Q_PROPERTY(
        double labelFontSize READ labelFontSize WRITE setLabelFontSize NOTIFY labelFontSizeChanged)
    Q_PROPERTY(bool isRepositioning READ isRepositioning WRITE setRepositioning NOTIFY
                   isRepositioningChanged)
    Q_PROPERTY(bool isLifted READ isLifted WRITE setLifted NOTIFY isLiftedChanged)
    Q_PROPERTY(bool isPlacementLocked READ isPlacementLocked WRITE setPlacementLocked NOTIFY
                   isPlacementLockedChanged)
    Q_PROPERTY(QString hoveredItemID READ hoveredItemIDText NOTIFY hoveredItemIDChanged)
    Q_PROPERTY(QString pinnedItemID READ pinnedItemIDText NOTIFY pinnedItemIDChanged)
    // The row the walkthrough points at ("" when none): the rail scrolls it into view.
    Q_PROPERTY(QString walkthroughItemID READ walkthroughItemIDText NOTIFY walkthroughItemIDChanged)
    Q_PROPERTY(bool isRailHovered READ isRailHovered NOTIFY isRailHoveredChanged)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(QString dismissalError READ dismissalErrorText NOTIFY dismissalErrorChanged)
    Q_PROPERTY(torvane::overlays::AmbientDockItemList* items READ itemList NOTIFY itemsChanged)
    Q_PROPERTY(QString arrivingChatID READ arrivingChatIDText NOTIFY arrivingChatIDChanged)
    Q_PROPERTY(bool arrivalFills READ arrivalFills NOTIFY arrivalFillsChanged)
    Q_PROPERTY(QString filledChatID READ filledChatIDText NOTIFY filledChatIDChanged)
    Q_PROPERTY(QString poppedChatID READ poppedChatIDText NOTIFY poppedChatIDChanged)
    Q_PROPERTY(
        bool isCardHovered READ isCardHovered WRITE setCardHovered NOTIFY isCardHoveredChanged)
    Q_PROPERTY(bool isCardAway READ isCardAway WRITE setCardAway NOTIFY isCardAwayChanged)
    // Derived: the open card's item ("" when none), the row height, the rail's order.
    Q_PROPERTY(QString openItemID READ openItemIDText NOTIFY openItemChanged)
    Q_PROPERTY(double rowHeight READ rowHeight NOTIFY labelFontSizeChanged)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY itemsChanged)
    Q_PROPERTY(bool railHomeFirst READ railHomeFirst NOTIFY railHomeFirstChanged)
    // Where the rail rests ("bottomRight"...), and the sizes of AmbientDockLayout.h.
    Q_PROPERTY(QString corner READ cornerName NOTIFY placementChanged)
    Q_PROPERTY(bool railIsLeft READ railIsLeft NOTIFY placementChanged)
    Q_PROPERTY(double labelContentWidth READ labelContentWidth NOTIFY metricsChanged)
    Q_PROPERTY(double lastRowLabelWidth READ lastRowLabelWidth NOTIFY metricsChanged)
    Q_PROPERTY(double rowsWidth READ rowsWidth NOTIFY metricsChanged)
    Q_PROPERTY(double surfaceWidth READ surfaceWidth NOTIFY metricsChanged)
    Q_PROPERTY(double dockPanelWidth READ dockPanelWidth NOTIFY metricsChanged)
    Q_PROPERTY(double dockPanelHeight READ dockPanelHeight NOTIFY metricsChanged)
    Q_PROPERTY(QSizeF openPanelSize READ openPanelSizeValue NOTIFY metricsChanged)
    Q_PROPERTY(double labelIconGap READ labelIconGap NOTIFY metricsChanged)
    Q_PROPERTY(double askInkShift READ askInkShift NOTIFY metricsChanged)
    Q_PROPERTY(double homeMarkSize READ homeMarkSize CONSTANT)

public:
    static constexpr const char* ageLimitKey = "ambientDockAgeLimit";
    static constexpr const char* dismissedResultsKey = "ambientDockDismissedResultVersions";
    static constexpr const char* askShortcut = "⌥⌥";
    static constexpr const char* hideShortcut = AmbientDockLayout::hideShortcut;
    static constexpr int maxRows = PillState::defaultItemLimit + 2;
    // The pending end of a hover, the re-check of a rail exit, the end of a visit, the watch of
    // a rail folded under the pointer.
    static constexpr std::chrono::milliseconds hoverExitDelay{600};
    static constexpr std::chrono::milliseconds railExitDelay{200};
    static constexpr std::chrono::milliseconds leaveDelay{250};
    static constexpr std::chrono::milliseconds foldPoll{100};
    static constexpr std::chrono::seconds minute{60};
    // The arrival fill: the pop lasts this long, the dot stays this long after it.
    static constexpr std::chrono::milliseconds popDuration{120};
    static constexpr std::chrono::milliseconds fillDuration{800};

    struct Dependencies {
        // The dismissal map, stored under `dismissedResultsKey`; required.
        home::HomeLogDismissals* dismissals = nullptr;
        // The age limit's preference; required.
        identity::UserDefaults* defaults = nullptr;
        // The hover and visit timers and the fill.
        std::shared_ptr<runtime::TimerSource> timers;
        // The minute timer: a clock that counts through a suspend.
        std::shared_ptr<runtime::TimerSource> minuteTimers;
        // "Now" for the age cutoff, the uptime for the cards' showings.
        const identity::Clock* clock = nullptr;
        // The theme's body size.
        double labelFontSize = 13;
        // Whether any mouse button is down; none counts as none down.
        std::function<bool()> isMouseButtonDown;
        // Brings the app in front of the others (the Home entry).
        std::function<void()> activateApp;
        // The connected screens, which the placement names; none counts as no screen.
        platform::windows::DisplayScreens* screens = nullptr;
    };

    AmbientDockModel(home::HomeModel& home, DockRecorder* meeting, Dependencies dependencies,
                     QObject* parent = nullptr);
    ~AmbientDockModel() override;

    // ---- hooks (the session) and probes (the panel); each is called only when set ----
    std::function<void(const contracts::Execution&)> onOpenResult;
    std::function<void()> onOpenHome;
    std::function<void(bool toggles)> onAsk;
    std::function<bool()> isPointerInsideDock;
    std::function<bool()> isPointerInsideRail;
    std::function<bool()> isPointerInsideDetail;
    // The rail's frame on screen; none while the rail is in no window.
    std::function<std::optional<QRectF>()> railScreenFrame;

    // ---- state ----
    PillState::AgeLimit ageLimit() const { return ageLimit_; }
    void setAgeLimit(PillState::AgeLimit limit);
    double labelFontSize() const { return labelFontSize_; }
    void setLabelFontSize(double size);
    bool isRepositioning() const { return isRepositioning_; }
    void setRepositioning(bool value);
    bool isLifted() const { return isLifted_; }
    void setLifted(bool value);
    bool isPlacementLocked() const { return isPlacementLocked_; }
    void setPlacementLocked(bool value);
    const std::optional<std::string>& hoveredItemID() const { return hoveredItemID_; }
    const std::optional<std::string>& pinnedItemID() const { return pinnedItemID_; }
    bool isRailHovered() const { return isRailHovered_; }
    bool isVisible() const { return isVisible_; }
    bool waitsForWalkthrough() const { return waitsForWalkthrough_; }
    const std::optional<std::string>& dismissalErrorValue() const { return dismissalError_; }
    std::int64_t presentationRevision() const { return presentationRevision_; }
    const std::optional<OverlayPresentation>& card() const { return card_; }
    const std::optional<std::string>& cardID() const { return cardID_; }
    AmbientDockItemList* itemList() const { return items_; }
    const std::vector<AmbientDockItem>& items() const { return items_->rows(); }
    const std::optional<std::string>& arrivingChatID() const { return arrivingChatID_; }
    bool arrivalFills() const { return arrivalFills_; }
    const std::optional<std::string>& filledChatID() const { return filledChatID_; }
    const std::optional<std::string>& poppedChatID() const { return poppedChatID_; }
    bool isCardHovered() const { return isCardHovered_; }
    void setCardHovered(bool value);
    bool isCardAway() const { return isCardAway_; }
    void setCardAway(bool value);
    const std::optional<std::string>& walkthroughItemID() const { return walkthroughItemID_; }
    // Every write, even of the same value, rebuilds the rows.
    void setWalkthroughItemID(std::optional<std::string> id);
    // The rail's row of that item, counted from the top; -1 when it is not listed.
    Q_INVOKABLE int rowOf(const QString& itemID) const;
    const std::optional<std::string>& askingMeetingID() const { return askingMeetingID_; }
    const std::optional<std::string>& meetingToShow() const { return meetingToShow_; }
    home::Instant ageCutoff() const { return ageCutoff_; }
    const std::map<std::string, std::string>& dismissedResultVersions() const;
    // The rail sits in a top corner and begins with its Ask and Home row.
    bool railHomeFirst() const { return railHomeFirst_; }
    void setRailHomeFirst(bool value);
    double rowHeight() const;
    bool hasItems() const { return !items().empty(); }
    // The rail shows its labels; the rail shows its "Hide dock" row.
    bool showsIconLabels() const;
    bool showsHideRow() const;

    // ---- placement and sizes (AmbientDockModelLayout.cpp) ----
    const AmbientDockPlacement& placement() const { return placement_; }
    void setPlacement(const AmbientDockPlacement& placement);
    QString cornerName() const;
    bool railIsLeft() const { return railIsLeft_; }
    // Measured at the first read (the text's fonts load then) and from then on at every change.
    const AmbientDockMetrics& metrics() const;
    double labelContentWidth() const { return metrics().labelContentWidth; }
    double lastRowLabelWidth() const { return metrics().lastRowLabelWidth; }
    double rowsWidth() const { return metrics().rowsWidth; }
    double surfaceWidth() const { return metrics().surfaceWidth; }
    double dockPanelWidth() const { return metrics().dockPanelWidth; }
    double dockPanelHeight() const { return metrics().dockPanelHeight; }
    Size openPanelSize() const { return metrics().openPanelSize; }
    QSizeF openPanelSizeValue() const;
    double labelIconGap() const { return metrics().labelIconGap; }
    double askInkShift() const { return metrics().askInkShift; }
    static double homeMarkSize() { return AmbientDockLabels::homeMarkSize; }
    // The rail's height in a visible frame, with or without the hide row.
    double dockHeight(const Rect& visibleFrame, bool showsHide) const;
    // The screen the placement names: by display number, else the main screen; none without
    // a screen.
    std::optional<platform::windows::DisplayScreen> placedScreen() const;

    // ---- the rail's items ----
    Q_INVOKABLE void refreshItems();
    PillState state(const home::HomeItem& item) const override;
    PillState state(const AmbientDockItem& item) const;
    // The dock lists, or would list, the item.
    bool shows(const home::HomeItem& item);
    struct Landing {
        QPointF center;
        double opacity = 1;
    };
    // Where a card flying into the chat's row lands; none while hidden, without the rail's
    // frame or without such a row.
    std::optional<Landing> iconLanding(const std::string& chatID) const;
    void arrive(std::optional<std::string> chatID, bool fills);
    bool showMeeting(const std::string& itemID);
    void meetingQuestionEnded(const std::string& itemID);
    void toggle(contracts::DockToggleTrigger trigger);
    Q_INVOKABLE void toggle(const QString& trigger);
    // Hides the item's activity from the rail until it changes; the Home log's dismiss icon
    // passes the item's rail version, the pointer card its card version.
    Q_INVOKABLE void hideActivity(const QString& itemID, const QString& version);
    void hideActivity(const std::string& itemID, const std::string& version);
    // The detail text of a listed item's card; the item's message when it is not listed.
    Q_INVOKABLE QString detailMessage(const QString& itemID) const;

    // ---- hovering, opening, folding and pinning ----
    std::optional<AmbientDockItem> openItem() const;
    Q_INVOKABLE bool hasCard(const QString& itemID) const;
    bool hasCard(const std::string& itemID) const;
    Q_INVOKABLE void setRailHovered(bool hovered);
    Q_INVOKABLE void hover(const QString& itemID);
    Q_INVOKABLE void endHover(const QString& itemID);
    Q_INVOKABLE void setHovered(bool hovered, const QString& itemID);
    Q_INVOKABLE void pointerLeftDock();
    Q_INVOKABLE void fold();
    Q_INVOKABLE void pin(const QString& itemID);
    Q_INVOKABLE void clickRow(const QString& itemID);
    Q_INVOKABLE void clickItem(const QString& itemID, bool togglesPin);
    Q_INVOKABLE void openAdjacent(int step);
    void closeOpenItem(OverlayOutcome outcome);
    Q_INVOKABLE void closeOpenItem(const QString& outcome);
    void closeDetail(const home::HomeItem& after) override;
    // Marks the current showing of the item with the outcome; the undo clears it while that
    // showing is still current.
    std::function<void()> cardActed(const std::string& itemID, OverlayOutcome outcome);

    // ---- dismissing, archiving, asking and arrivals ----
    void dismissOpenItem(contracts::OverlayDismissMethod method);
    Q_INVOKABLE void dismissOpenItem(const QString& method);
    Q_INVOKABLE void dismissRailItem(const QString& itemID);
    Q_INVOKABLE void archiveOpenItem();
    Q_INVOKABLE void openHome();
    Q_INVOKABLE void ask(const QString& surface = QStringLiteral("pill"), bool toggles = false);
    void openChat(const home::HomeItem& item, std::optional<std::string> entryID,
                  bool expandActivity) override;
    using HomeItemDetailHost::openChat;
    void openResult(const contracts::Execution& execution) override;
    void hideForWalkthrough();

    // ---- the detail host ----
    home::HomeModel& home() const override { return home_; }
    std::optional<std::string> dismissalError() const override { return dismissalError_; }

    // ---- counts for the benchmark and the tests ----
    struct Counts {
        std::int64_t refreshes = 0;
        std::int64_t assignments = 0;
        std::int64_t runningRefreshes = 0;
        std::int64_t rowsRebuilt = 0;
    };
    const Counts& counts() const { return counts_; }

    QString ageLimitName() const;
    void setAgeLimitName(const QString& name);
    QString hoveredItemIDText() const;
    QString pinnedItemIDText() const;
    QString walkthroughItemIDText() const;
    QString dismissalErrorText() const;
    QString arrivingChatIDText() const;
    QString filledChatIDText() const;
    QString poppedChatIDText() const;
    QString openItemIDText() const;

signals:
    void ageLimitChanged();
    void labelFontSizeChanged();
    void isRepositioningChanged();
    void isLiftedChanged();
    void isPlacementLockedChanged();
    void hoveredItemIDChanged();
    void pinnedItemIDChanged();
    void walkthroughItemIDChanged();
    void isRailHoveredChanged();
    void isVisibleChanged();
    void dismissalErrorChanged();
    void itemsChanged();
    void arrivingChatIDChanged();
    void arrivalFillsChanged();
    void filledChatIDChanged();
    void poppedChatIDChanged();
    void isCardHoveredChanged();
    void isCardAwayChanged();
    void openItemChanged();
    void railHomeFirstChanged();
    void placementChanged();
    void metricsChanged();

private:
    struct Timer;
    void observe();
    void scheduleRefresh();
    void scheduleRunningRefresh();
    void refreshRunning();
    void advanceAgeCutoff();
    void startMinuteTimer();
    std::optional<std::string> attentionKey(const home::HomeItem& item) const;
    void syncCard(OverlayOutcome outcome);
    std::string cardKind(const AmbientDockItem& item) const;
    void endVisitSoon();
    void endVisit();
    void openInPlace(const std::string& itemID);
    void showPendingMeeting();
    void fill(const std::string& chatID);
    void remember(const std::string& itemID, const std::string& version);
    void trackDismissal(const AmbientDockItem& item, contracts::OverlayDismissMethod method);
    void setHoveredItemID(std::optional<std::string> id);
    void setPinnedItemID(std::optional<std::string> id);
    void setDismissalError(std::optional<std::string> error);
    void setVisible(bool value);
    void setRailHoveredValue(bool value);
    void noteOpenItem();
    void watchFold();
    void observeLayout();
    void updateMetrics();
    std::optional<AmbientDockMetrics> measuredMetrics() const;
    DockLabelState labelState() const;

    home::HomeModel& home_;
    DockRecorder* meeting_;
    Dependencies deps_;
    AmbientDockItemList* items_;

    PillState::AgeLimit ageLimit_ = PillState::AgeLimit::threeHours;
    double labelFontSize_ = 13;
    bool isRepositioning_ = false;
    bool isLifted_ = false;
    bool isPlacementLocked_ = false;
    std::optional<std::string> hoveredItemID_;
    std::optional<std::string> pinnedItemID_;
    bool isRailHovered_ = false;
    bool isVisible_ = true;
    bool waitsForWalkthrough_ = false;
    std::optional<std::string> dismissalError_;
    std::int64_t presentationRevision_ = 0;
    std::optional<std::string> cardID_;
    std::optional<OverlayPresentation> card_;
    std::set<std::string> seenAttention_;
    std::optional<std::string> meetingToShow_;
    home::Instant ageCutoff_{};
    std::optional<std::string> arrivingChatID_;
    bool arrivalFills_ = false;
    std::optional<std::string> filledChatID_;
    std::optional<std::string> poppedChatID_;
    std::optional<std::string> walkthroughItemID_;
    std::optional<std::string> askingMeetingID_;
    bool isCardHovered_ = false;
    bool isCardAway_ = false;
    bool railHomeFirst_ = false;
    bool railIsLeft_ = false;
    std::optional<std::string> lastOpenItemID_;
    AmbientDockPlacement placement_;
    mutable AmbientDockLabels labels_;
    mutable AmbientDockMetrics metrics_;
    // Whether anything has read the sizes yet.
    mutable bool metricsRead_ = false;

    std::unique_ptr<Timer> hoverExitTask_;
    std::unique_ptr<Timer> railExitCheck_;
    std::unique_ptr<Timer> leaveTask_;
    std::unique_ptr<Timer> foldedUnderPointer_;
    std::unique_ptr<Timer> minuteTask_;
    bool refreshScheduled_ = false;
    bool runningRefreshScheduled_ = false;
    // Set while toggle() rebuilds a hidden dock: new attention is noted, not acted on.
    bool togglingRefresh_ = false;
    Counts counts_;
    // Ends the delayed work of the fills once the model is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::overlays
