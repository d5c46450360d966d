#pragma once
// Which corner of which screen the dock's rail rests at, moving it there by a drag or a fling
// of the rail and animating every move with the dock's spring, and the placement remembered
// for each set of connected screens across launches (AmbientDockCornerRules.h has the rules).
//
// It reads and writes the dock model's `placement`, `isRepositioning` and `isLifted`, and moves
// the rail through the panel's origin override while a drag or a spring runs. It follows the
// connected screens (a change jumps to the placement that applies), the desktop the user is on
// and the model's placement lock (a change animates to the placement that applies, on a later
// turn). Locking while a drag runs ends the drag as a release where the pointer last was.
//
// While a drag runs it shows the corner guides: one window per screen (made at the first drag,
// and again at the next drag after the screens change) over one guide model, whose slots are
// taken at the drag's start and whose target follows every move. The rail floats above them
// until they have gone.
//
// Media time is the timer source's clock; the spring and the grip step 120 times a second on
// its timers. GUI thread only.

#include "Torvane/kit/DockSpring.h"
#include "Torvane/overlays/cards/OverlayPressTracker.h"
#include "Torvane/overlays/dock/AmbientDockCornerRules.h"
#include "Torvane/overlays/dock/AmbientDockGuideModel.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>

namespace torvane::identity {
class UserDefaults;
}

namespace torvane::overlays {

class AmbientDockModel;

// One screen's corner guides window: covering the whole screen, letting every click through,
// never the focus, on every desktop, above the other overlays and below the dragged rail.
class AmbientDockGuidePanel {
public:
    virtual ~AmbientDockGuidePanel() = default;
    // Shows the window in front of the other overlays, whatever app is active.
    virtual void orderFront() = 0;
    virtual void orderOut() = 0;
    virtual bool isShown() const = 0;
};

// What the corner placement needs of the dock's panel.
class AmbientDockCornersPanel {
public:
    using DragHook = std::function<void(OverlayPanelDragPhase, QPointF, double)>;
    virtual ~AmbientDockCornersPanel() = default;

    virtual std::optional<QPointF> railOriginOverride() const = 0;
    // Lays the windows out again when the value changed.
    virtual void setRailOriginOverride(std::optional<QPointF> origin) = 0;
    // The rail's frame on screen as last laid out, honouring the override.
    virtual QRectF dockFrame() const = 0;
    // The compact rail's frame at a placement; none when no screen has its display.
    virtual std::optional<QRectF> railFrame(const AmbientDockPlacement& placement) const = 0;
    // The rail is visible and not transparent.
    virtual bool isRailShown() const = 0;
    // Installs the rail window's drag follower; none removes it (presses are then clicks).
    virtual void setDragHook(DragHook hook) = 0;
    // Lifts the rail above the guides and the other overlays while dragged, and lowers it
    // back among the other overlays.
    virtual void setLifted(bool lifted) = 0;
    // A guides window over the screen of this full frame, drawing the guide model; hidden.
    virtual std::unique_ptr<AmbientDockGuidePanel> makeGuidePanel(AmbientDockGuideModel& model,
                                                                  const QRectF& screenFrame) = 0;
    // The pointer on the desktop.
    virtual QPointF pointer() const = 0;
    // Runs `then` with where the pointer is on the desktop: at once, or once the desktop
    // answered, without waiting for it in between.
    virtual void whenPointerKnown(std::function<void(QPointF)> then) { then(pointer()); }
};

class AmbientDockCorners : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::microseconds tickInterval{8333};
    // How long after a release the guides' windows go and the rail is lowered: their fade
    // (0.15 s) has ended by then, and a press again in between keeps them.
    static constexpr std::chrono::milliseconds guidesLinger{200};

    struct Dependencies {
        AmbientDockCornersPanel* panel = nullptr;
        platform::windows::DisplayScreens* screens = nullptr;
        identity::UserDefaults* defaults = nullptr;
        std::shared_ptr<runtime::TimerSource> timers;
    };

    AmbientDockCorners(AmbientDockModel& model, Dependencies dependencies,
                       QObject* parent = nullptr);
    ~AmbientDockCorners() override;

    bool isDragging() const { return isDragging_; }
    bool isSettling() const { return timer_.has_value(); }
    const AmbientDockPlacementMemory& memory() const { return memory_; }
    QPointF gripOffset() const { return {gripOffset_.x, gripOffset_.y}; }
    AmbientDockGuideModel& guideModel() const { return *guideModel_; }
    const std::vector<std::unique_ptr<AmbientDockGuidePanel>>& guidePanels() const {
        return guidePanels_;
    }

    // The corner slots of these screens in their order, each in the order top left, top right,
    // bottom left, bottom right; a corner only where the panel has a rail frame for it.
    std::vector<AmbientDockSlot>
    slotsOn(const std::vector<platform::windows::DisplayScreen>& screens) const;

    // The drag's phases, as the rail window reports them.
    void drag(OverlayPanelDragPhase phase, QPointF pointer, double time);
    // Puts the rail at the placement that applies: animated when asked and the rail shows.
    void settle(bool animated);
    // The desktop the user is on changed.
    void desktopChanged() { settle(false); }

private:
    double mediaTime() const;
    void applyLock();
    std::optional<AmbientDockPlacement> currentPlacement();
    QPointF restingOrigin(const QRectF& frame) const;
    void writeOverride(std::optional<QPointF> origin);
    void animate(QPointF target, std::optional<QPointF> velocity);
    void tick();
    void stopAnimating();
    QPointF dragOrigin(QPointF pointer) const;
    void gripTick();
    void stopGrip();
    std::vector<AmbientDockCornerRules::CornerSlot> allSlots() const;
    platform::ax::Size railSize() const;
    std::vector<platform::windows::DisplayScreen> screens() const;
    void endDrag(QPointF pointer, double time);
    // The slot a release of a rail at `frame` moving at `velocity` goes to.
    std::optional<AmbientDockSlot> aimAt(const QRectF& frame, platform::ax::Point velocity) const;
    // The guides windows go; the next drag makes them again for the screens there are then.
    void dropGuides();
    // At a drag's start: the slots as they are now, no target yet, the windows in front.
    void showGuides();
    // At a drag's end: the guides fade; their windows go and the rail is lowered a moment
    // later, unless another drag has begun by then.
    void hideGuides();

    AmbientDockModel& model_;
    Dependencies deps_;
    std::unique_ptr<AmbientDockGuideModel> guideModel_;
    std::vector<std::unique_ptr<AmbientDockGuidePanel>> guidePanels_;
    std::optional<runtime::TimerSource::TimerId> hideTimer_;
    AmbientDockPlacementMemory memory_;
    messages::DockSpring spring_{AmbientDockCornerRules::springResponse,
                                 AmbientDockCornerRules::springDamping};
    messages::DockSpringState<QPointF> state_;

    bool isDragging_ = false;
    platform::ax::Point downMouse_;
    platform::ax::Point downOrigin_;
    QPointF lastPointer_;
    double lastTime_ = 0;
    std::vector<AmbientDockCornerRules::PointerSample> samples_;
    platform::ax::Point gripOffset_;
    double gripStart_ = 0;
    std::optional<runtime::TimerSource::TimerId> gripTimer_;
    std::optional<runtime::TimerSource::TimerId> timer_;
    double lastTick_ = 0;
    bool lockApplied_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::overlays
