#pragma once
// The rules of moving the dock between corners, apart from any window: which corner slots the
// rail has on the connected screens, how a dragged rail is pulled toward the nearest one, how
// the grip glides the rail under the pointer, the release velocity, which corner a release
// aims at, and the placement remembered for each set of connected screens.
//
// Coordinates are global screen points with a top-left origin; a rail origin is the rail's
// top-left corner.

#include "Torvane/core/UserDefaults.h"
#include "Torvane/overlays/dock/AmbientDockPlacement.h"
#include "platform/accessibility/AXValue.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::overlays {

// A corner at which the rail can rest, with the rail's frame there (global points, top-left
// origin).
struct AmbientDockSlot {
    AmbientDockPlacement placement;
    platform::ax::Rect frame;
    friend bool operator==(const AmbientDockSlot&, const AmbientDockSlot&) = default;
};

namespace AmbientDockCornerRules {

using platform::ax::Point;
using platform::ax::Rect;
using platform::ax::Size;
using platform::windows::DisplayScreen;

// Distance within which a dragged rail is pulled toward a corner, and the largest fraction of
// the way the pull moves it.
inline constexpr double magnetRadius = 90;
inline constexpr double magnetStrength = 0.5;
// How far ahead the release velocity projects the rail when choosing the corner (s).
inline constexpr double flingReach = 0.2;
// The grip's glide (s).
inline constexpr double gripDuration = 0.2;
// The settling spring.
inline constexpr double springResponse = 0.38;
inline constexpr double springDamping = 0.8;
// A press keeps the pointer at least this far inside the rail's sides.
inline constexpr double gripInset = 12;
// The window of pointer samples behind the release velocity (s).
inline constexpr double velocityWindow = 0.1;

double distance(Point a, Point b);
// From a point to the nearest point of the rectangle; 0 inside.
double distance(Point p, const Rect& r);
Point center(const Rect& r);

using CornerSlot = AmbientDockSlot;

// Every corner of every screen, screen by screen in corner order, with a rail of `railSize`
// inset in the screen's visible frame.
std::vector<CornerSlot> cornerSlots(const std::vector<DisplayScreen>& screens, Size railSize);

// A raw rail origin pulled toward the nearest slot's origin: half the way on it, 0.5 times the
// smoothstep of the closeness, nothing from `magnetRadius` on.
Point pulledTowardCorner(Point p, const std::vector<CornerSlot>& corners);

// Where a drag starts from: the rail's origin shifted so that the pointer lies at least 12 pt
// inside both sides, and the offset that glides back to the rail's resting x.
struct GripStart {
    Point downOrigin;
    Point gripOffset;
};
GripStart gripStart(Point restingOrigin, double railWidth, Point pointer);

// The rail's origin for a pointer during a drag, `elapsed` seconds after the drag began: the
// moved origin pulled toward a corner, plus the grip offset fading with a cubic ease-out.
Point dragOrigin(Point downOrigin, Point downMouse, Point pointer, Point gripOffset, double elapsed,
                 const std::vector<CornerSlot>& corners);

struct PointerSample {
    double time = 0;
    Point point;
};
// Drops the samples more than `velocityWindow` older than `now`, keeping the order.
void trimSamples(std::vector<PointerSample>& samples, double now);
// Points per second over the samples of the last `velocityWindow` before `now`; zero with
// fewer than two samples or when they span 10 ms or less.
Point pointerVelocity(const std::vector<PointerSample>& samples, double now);

// The corner a release aims at: on the screen under the rail's centre (else the nearest), the
// slot whose centre is nearest to where the centre would be `flingReach` later. None without
// a screen.
std::optional<CornerSlot> aim(const Rect& railFrame, Point velocity,
                              const std::vector<DisplayScreen>& screens, Size railSize);
// The same with the slots of a screen as `slotsOf` gives them; none when it gives none.
std::optional<CornerSlot>
aim(const Rect& railFrame, Point velocity, const std::vector<DisplayScreen>& screens,
    const std::function<std::vector<CornerSlot>(const DisplayScreen&)>& slotsOf);

// A screen's identifier for the placement memory: its own, else its display number.
std::string displayIdentifier(const DisplayScreen& screen);
// The key of a set of screens: their identifiers sorted and joined with ",", so the same set
// in any order gives the same key.
std::string displaySetKey(const std::vector<DisplayScreen>& screens);

} // namespace AmbientDockCornerRules

// The placement remembered for each set of connected screens and the last one saved, stored
// in the user's preferences. GUI thread only.
class AmbientDockPlacementMemory {
public:
    static constexpr char displayKey[] = "ambientDock.placement.display";
    static constexpr char displayUUIDKey[] = "ambientDock.placement.displayUUID";
    static constexpr char cornerKey[] = "ambientDock.placement.corner";
    static constexpr char setupsKey[] = "ambientDock.placement.setups";

    struct Saved {
        std::string display;
        AmbientDockCorner corner = AmbientDockCorner::bottomRight;
        friend bool operator==(const Saved&, const Saved&) = default;
    };

    // Reads what is stored; a value of the wrong shape counts as nothing stored.
    explicit AmbientDockPlacementMemory(identity::UserDefaults& defaults);

    // The placement that applies on these screens (`mainScreen` none: the first), given the
    // model's placement and lock: the model's while locked and its screen is connected; else
    // the one remembered for this set; else the model's while its screen is connected, else the
    // last saved corner on its screen (or the main one), else bottom right on the main screen
    // (each such fallback saved at once). None without a screen.
    std::optional<AmbientDockPlacement>
    currentPlacement(const std::vector<platform::windows::DisplayScreen>& screens,
                     std::optional<platform::windows::DisplayScreen> mainScreen,
                     const AmbientDockPlacement& modelPlacement, bool isPlacementLocked);

    // Remembers the placement for this set of screens and as the last saved one, and stores
    // both.
    void save(const AmbientDockPlacement& placement,
              const std::vector<platform::windows::DisplayScreen>& screens);

    const std::map<std::string, std::vector<std::string>>& setups() const { return setups_; }
    const std::optional<Saved>& saved() const { return saved_; }

private:
    identity::UserDefaults& defaults_;
    std::map<std::string, std::vector<std::string>> setups_;
    std::optional<Saved> saved_;
    // A display number stored by an older version, turned into an identifier once screens are
    // known (the number is all it stored).
    std::optional<std::uint32_t> legacyDisplay_;
};

} // namespace torvane::overlays
