#pragma once
// The root of the session's overlays: an object with no window of its own that derives, from the
// pointer overlay's model, everything the pointer card shows and does, and hands it to the card
// on every change; and that tells the global shortcut monitor whether it may act and whether the
// right click is to be caught (only while the icon waits at the pointer with no card open).
//
// It never chooses between the pointer's item and the dock's: the dock shows its own cards from
// its own model. Of the dock it uses only the map of dismissed activity, the age cutoff, opening
// a chat or a result, its item refresh and its label size; until the dock exists the session
// fills those from the Home and its windows.
//
// "Hide activity" remembers the item's activity version in the Home log's dismissal map, which
// drops the entries of items that no longer exist whenever it writes.
//
// The session's overlays make one while the session is ready and the user has finished setup,
// and drop it otherwise; its card and monitors go with it. GUI thread only.

#include "Torvane/overlays/dock/PillState.h"
#include "Torvane/overlays/pointer/CursorAugmentationOverlay.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace torvane::home {
class HomeLogDismissals;
}

namespace torvane::overlays {

class PointerDevice;
class AmbientDockOverlay;

// ---- the derived values, on their own ----

// The id a showing is known by: a question's request, a run that opens by its own id (else its
// chat), a suggestion or note by its id; none for the turn-on reminder and no item.
std::optional<std::string> activeActionID(const std::optional<CursorItem>& item);

// The right click is caught only while the icon is at the pointer and no card is open.
bool armsRightClick(bool isInvoked, bool isDetailPresented, bool isLooking);

// The reminder's gesture: the touchpad's own secondary click, else the right button.
std::optional<RightClickGesture> rightClickReminder(bool remindsToRightClick, bool usesTrackpad,
                                                    const RightClickGesture& trackpadGesture);

// Which dismiss control the card offers.
struct CursorDismissalChoice {
    enum class Kind { rejectSuggestion, hideActivity };
    Kind kind;
    bool isDisabled = false;
    friend bool operator==(const CursorDismissalChoice&, const CursorDismissalChoice&) = default;
};
// `item` the pointer's item (none for no item); `current` the feed's copy of a suggestion item
// (none when the feed no longer holds it); `itemDismissal` the dismissal of the Home item whose
// id is the active chat's (none without such an item).
std::optional<CursorDismissalChoice>
cursorDismissalOf(const std::optional<CursorItem>& item, const contracts::Suggestion* current,
                  suggestions::SuggestionActionState action,
                  std::optional<PillState::Dismissal> itemDismissal);

class InteractionOverlayHost : public QObject {
    Q_OBJECT
    // The shortcut monitor acts only with the accessibility trust.
    Q_PROPERTY(bool monitorEnabled READ monitorEnabled NOTIFY monitorEnabledChanged)
    Q_PROPERTY(bool armsRightClick READ armsRightClick NOTIFY armsRightClickChanged)

public:
    static constexpr const char* rejectLabel = "Reject suggestion";
    static constexpr const char* hideLabel = "Hide activity";

    // What the host uses of the dock.
    struct Dock {
        // The dismissed activity by Home item id; required.
        home::HomeLogDismissals* dismissals = nullptr;
        // Activity before it counts as aged; none when nothing ages.
        std::function<std::optional<home::Instant>()> ageCutoff;
        // Shows the Home item's chat in the Home.
        std::function<void(const home::HomeItem&)> openChat;
        // Opens a run's result.
        std::function<void(const contracts::Execution&)> openResult;
        // The dismissal map changed.
        std::function<void()> refreshItems;
        // Hides the item's activity from the dock until it changes; without it the version goes
        // into the map and the dock is refreshed.
        std::function<void(const std::string& itemID, const std::string& version)> hideActivity;
        // The dock's captions follow the pointer icon's size.
        std::function<void(double)> setLabelFontSize;
        // Puts the dock on screen for as long as the host exists; none shows no dock.
        std::function<std::unique_ptr<AmbientDockOverlay>()> makeOverlay;
    };
    // What the host uses of the first-suggestion walkthrough.
    struct Walkthrough {
        // The pointer's item went; acts only while the walkthrough waits for the suggestion.
        std::function<void()> suggestionResolved;
        // Puts the walkthrough's spotlight on screen for as long as the host exists, bound to
        // the session's walkthrough; none shows none.
        std::function<std::unique_ptr<QObject>()> makeSpotlight;
    };

    InteractionOverlayHost(CursorInteractionModel& cursorModel, Dock dock, Walkthrough walkthrough,
                           PointerDevice& pointer, std::unique_ptr<CursorAugmentationOverlay> card,
                           QObject* parent = nullptr);
    ~InteractionOverlayHost() override;

    CursorInteractionModel& cursorModel() const { return cursor_; }
    CursorAugmentationOverlay& card() const { return *card_; }
    // The dock on screen; none without one.
    AmbientDockOverlay* dockOverlay() const { return dockOverlay_.get(); }
    // The walkthrough's spotlight; none without one.
    QObject* spotlight() const { return spotlight_.get(); }

    // The card's state now, from the pointer model, the Home and the dock.
    CursorOverlayParameters parameters();
    std::optional<OverlayDismissal> cursorDismissal();
    std::optional<CursorInputActions> cursorInputActions();
    // The Home item of the active chat, through the Home's lookup by chat.
    std::optional<home::HomeItem> activeHomeItem();

    bool monitorEnabled() const { return monitorEnabled_; }
    bool armsRightClick() const { return armsRightClick_; }

    // Derives everything again and hands it to the card.
    void refresh();
    // The app became active again: the trust and the label size are read again.
    void appBecameActive();

signals:
    void monitorEnabledChanged();
    void armsRightClickChanged();

private:
    void hideActivity(const std::string& chatID);
    std::optional<PillState> pillStateOf(const home::HomeItem& item);
    std::optional<home::HomeItem> homeItemWithID(const std::string& id);
    // Ends the card with the outcome, then opens the item's chat.
    void openThread(const home::HomeItem& item);

    CursorInteractionModel& cursor_;
    Dock dock_;
    Walkthrough walkthrough_;
    PointerDevice& pointer_;
    std::unique_ptr<CursorAugmentationOverlay> card_;
    // Goes first, taking the dock's windows and keys with it.
    std::unique_ptr<AmbientDockOverlay> dockOverlay_;
    // Goes before the dock, giving the windows it lifted their levels back.
    std::unique_ptr<QObject> spotlight_;
    bool monitorEnabled_ = false;
    bool armsRightClick_ = false;
    bool wasInvoked_ = false;
};

} // namespace torvane::overlays
