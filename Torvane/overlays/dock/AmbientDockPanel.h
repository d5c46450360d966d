#pragma once
// The dock's windows: the rail at its corner of its screen and the detail card beside the row of
// the open item, both overlay panels that float above every app on every desktop and never take
// the focus on their own. The panel keeps them in step with the dock's model in one render per
// turn of the event loop, however many changes the turn brought: it sizes and places the rail,
// holds the rail window's larger size for a moment after the rail shrank (so the folding labels
// animate inside it), opens the card beside its row or keeps it where the user dragged it,
// reports a suggestion card's impression once per showing and marks the open item read on every
// render.
//
// Geometry is the desktop's: top-left origin, in the screens' own units. A window is written only
// when its frame differs, so a render that changes nothing touches no window.
//
// Hidden, a window is made transparent when a compositing manager draws the screen, and unmapped
// when none does (a transparent window would show as a black one); the windows stay in the window
// list either way.
//
// With no screen at all the render hides the dock until a screen comes back.
//
// GUI thread only.

#include "Torvane/core/Clock.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::identity {
class NativeAnalytics;
} // namespace torvane::identity

namespace torvane::overlays {

// Where the rail rests: a corner of the screen with the display number.
struct AmbientDockPanelPlace {
    std::uint32_t displayID = 0;
    bool isTop = false;
    bool isLeft = false;
    friend bool operator==(const AmbientDockPanelPlace&, const AmbientDockPanelPlace&) = default;
};

// What the panel reads and writes of the dock's model.
class AmbientDockPanelModel {
public:
    virtual ~AmbientDockPanelModel() = default;

    virtual bool isVisible() const = 0;
    virtual AmbientDockPanelPlace placement() const = 0;
    // Position of the first rail row showing the Home item; none when no row does.
    virtual std::optional<int> rowOfItem(const std::string& homeItemID) const = 0;
    virtual double rowHeight() const = 0;
    virtual bool isRepositioning() const = 0;
    // The Home item id of the open item; none when no card is open.
    virtual std::optional<std::string> openItemID() const = 0;
    // The open item's Home item carries a suggestion.
    virtual bool openItemHasSuggestion() const = 0;
    virtual bool showsIconLabels() const = 0;
    virtual bool showsHideRow() const = 0;
    virtual QSizeF openPanelSize() const = 0;
    // The rail's height on the screen the placement names, with the hide row when it shows.
    virtual double dockHeight() const = 0;
    virtual bool isCardHovered() const = 0;
    virtual void setCardHovered(bool hovered) = 0;
    virtual bool isCardAway() const = 0;
    virtual void setCardAway(bool away) = 0;
    virtual std::optional<std::string> pinnedItemID() const = 0;
    virtual bool hasCard(const std::string& homeItemID) const = 0;
    virtual void pin(const std::string& homeItemID) = 0;
    // Marks the Home item read as seen in the dock.
    virtual void markRead(const std::string& homeItemID) = 0;
    // Installs the pointer tests; none removes them.
    virtual void installPointerTests(std::function<bool()> insideRail,
                                     std::function<bool()> insideDetail) = 0;
    // Every change of what the panel reads calls `changed` (none stops it).
    virtual void observe(std::function<void()> changed) = 0;
};

// One of the panel's two windows.
class AmbientDockWindow {
public:
    virtual ~AmbientDockWindow() = default;

    // Visible and not transparent.
    virtual bool isShown() const = 0;
    virtual QRectF frame() const = 0;
    virtual void setFrame(const QRectF& frame) = 0;
    // Shown: opaque and mapped; hidden: transparent, or unmapped without a compositing manager.
    virtual void setShown(bool shown) = 0;
    virtual void setIgnoresMouse(bool ignores) = 0;
    // Raises the window above the other panels without activating it.
    virtual void orderFront() = 0;
    // Maps the window off screen for good (the final teardown).
    virtual void orderOut() = 0;
    // The window shows on the desktop the user is on.
    virtual bool isOnActiveDesktop() const = 0;
    // The content's size as it wants to be; `layoutFirst` brings its layout up to date.
    virtual QSizeF fittingSize(bool layoutFirst) = 0;
    // The frame of the content within the window, in the window's coordinates.
    virtual QRectF contentFrame() const = 0;
    virtual void setContentFrame(const QRectF& frame) = 0;
    // The content's visibility (the rail hides its view while the dock is hidden).
    virtual void setContentHidden(bool hidden) = 0;
    virtual bool isContentHidden() const = 0;
    // The window was moved (by the user or by a frame written here).
    std::function<void()> onMoved;
    // A left click landed in the window.
    std::function<void()> onMouseDown;
    // The content reported a new height.
    std::function<void()> onContentResized;
};

// A screen as the panel places the dock on it.
struct AmbientDockScreen {
    std::uint32_t displayID = 0;
    // The screen minus the panels and docks that reserve its edges.
    QRectF visibleFrame;
};

class AmbientDockPanel : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds openAnimationHold{250};

    struct Dependencies {
        std::unique_ptr<AmbientDockWindow> rail;
        std::unique_ptr<AmbientDockWindow> card;
        // The connected screens, the main screen first; none while no screen is connected.
        std::function<std::vector<AmbientDockScreen>()> screens;
        // The pointer on the desktop.
        std::function<QPointF()> pointer;
        // Asks where the pointer is on the desktop without waiting for the display server: the
        // answer runs once it replied, or before this returns. None: `pointer` answers.
        std::function<void(std::function<void(QPointF)>)> askPointer;
        // A pointer button is held down anywhere on the desktop.
        std::function<bool()> buttonsDown;
        // The Home window's zoom scale.
        std::function<double()> homeZoom;
        // Runs the held size's release later; Qt timers when none is given.
        identity::Scheduler* scheduler = nullptr;
        // Where impressions go; none records nothing.
        identity::NativeAnalytics* analytics = nullptr;
        // Told, after every render, whether the pointer is inside the dock (the dock keys).
        std::function<void(bool)> setKeys;
        // The card hid: its keys go back to the user's window.
        std::function<void()> giveBackKeys;
        // The teardown: the keys are given back for good and a key waiting for its answer goes
        // on to the app in front.
        std::function<void()> removeKeys;
        // What the keys are made of, owned by the panel and gone with it.
        std::unique_ptr<QObject> keys;
    };

    AmbientDockPanel(AmbientDockPanelModel& model, Dependencies dependencies,
                     QObject* parent = nullptr);
    ~AmbientDockPanel() override;

    // Imposed by a drag or a placement spring; a change renders at once.
    const std::optional<QPointF>& railOriginOverride() const { return railOriginOverride_; }
    void setRailOriginOverride(std::optional<QPointF> origin);

    // The rail as last rendered (its logical size, honouring the override); empty until then.
    const QRectF& dockFrame() const { return dockFrame_; }
    // Where the compact rail rests at a placement; none when no screen has its display.
    std::optional<QRectF> railFrame(const AmbientDockPanelPlace& placement, int itemCount) const;
    bool isRailShown() const { return rail_->isShown(); }
    const std::optional<QSizeF>& heldWindowSize() const { return heldWindowSize_; }
    const std::optional<std::string>& presentedItemID() const { return presentedItemID_; }

    // Lays both windows out from the model now.
    void render();
    // One render at the next turn of the event loop, replacing one asked for earlier.
    void scheduleRender();
    bool renderScheduled() const { return renderPending_; }
    // Renders so far, hidden ones included (the benchmark counts them).
    std::int64_t renders() const { return renders_; }
    // Makes the dock invisible, destroying nothing.
    void hide();
    // The final teardown: hidden, the windows out, the pointer tests and the observation gone.
    void remove();
    // The card touches the inner side of `railFrame`.
    bool isDetailBeside(const QRectF& railFrame) const;
    // A desktop or screen change: the card is placed afresh beside the rail.
    void moveToActiveDesktop();

    // Runs `then` once where the pointer is is known: at once without `askPointer`, else when
    // the desktop answered the one question out (asked now if none is), the renders' keys
    // decided first; while it runs, `pointer()` gives that answer.
    void whenPointerKnown(std::function<void()> then);
    // The answer `whenPointerKnown` waited for, while its callers run; else asked now.
    QPointF pointer() const;

    AmbientDockWindow& railWindow() const { return *rail_; }
    AmbientDockWindow& cardWindow() const { return *card_; }

private:
    void showRail();
    void hideCard();
    void cardMoved();
    void cardClicked();
    bool pointerInsideRail() const;
    bool pointerInsideDetail() const;
    void pointerKnown(std::optional<QPointF> pointer);
    void decideKeys();

    AmbientDockPanelModel& model_;
    Dependencies deps_;
    std::unique_ptr<AmbientDockWindow> rail_;
    std::unique_ptr<AmbientDockWindow> card_;
    bool renderPending_ = false;
    std::int64_t renders_ = 0;
    // Raised by every request and by hide(), so that a stale request does nothing.
    std::uint64_t renderGeneration_ = 0;
    std::optional<std::string> presentedItemID_;
    std::optional<AmbientDockPanelPlace> renderedPlacement_;
    std::optional<QPointF> railOriginOverride_;
    QRectF dockFrame_;
    std::optional<QSizeF> heldWindowSize_;
    // The held size's release, until it runs; a change that holds again or lets go calls it off.
    identity::Scheduled heldRelease_;
    bool removed_ = false;
    // A question of where the pointer is is out; the keys and these wait for its answer.
    bool pointerAsked_ = false;
    bool keysAwaitPointer_ = false;
    std::vector<std::function<void()>> pointerWaiters_;
    std::optional<QPointF> knownPointer_;
    // Closures handed out check this, so they do nothing once the panel is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::overlays
