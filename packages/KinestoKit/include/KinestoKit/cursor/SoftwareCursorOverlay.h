#pragma once
// The agent's own pointer. While the tools act on another app's window, a small window of
// ours shows a face that travels along curved paths to where the agent acts and pulses on
// clicks; the real pointer never moves. The window sits in the stacking order directly
// above the window the agent works on (or in front when there is none), takes no input, sways
// gently between actions and fades out after 30 s without activity.
//
// Everything runs on the main thread. Moves and pulses are driven by frame timers of 1/120 s:
// each call places the first frame and returns to the main loop, which is never run from
// inside a step. Every frame checks the generation of VisualCursorSupport, so that a reset
// stops the animation; a step that comes in while one animates waits for it to end, so the
// steps play in the order they came.
//
// Points are global screen points with a top-left origin; times are seconds of the
// desktop's monotonic clock.

#include "KinestoKit/cursor/CursorGlyph.h"
#include "KinestoKit/cursor/CursorMotionPath.h"
#include "KinestoKit/cursor/CursorMotionSprings.h"
#include "KinestoKit/cursor/VisualCursorSupport.h"
#include "KinestoKit/input/MouseButtonKind.h"
#include "KinestoKit/support/TimingLog.h"
#include "platform/cursor/CursorDesktop.h"
#include "platform/windows/WindowServer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kinesto {

// The window the agent works on: its window-server number and its layer.
struct CursorTargetWindow {
    std::uint32_t windowID = 0;
    int layer = 0;
    friend bool operator==(const CursorTargetWindow&, const CursorTargetWindow&) = default;
};

// The cursor window's size and where the glyph's tip lies in it (from its top-left corner).
struct CursorWindowGeometry {
    CursorSize windowSize;
    CursorPoint tipAnchor;
    CursorPoint origin(CursorPoint tipPosition) const {
        return {tipPosition.x - tipAnchor.x, tipPosition.y - tipAnchor.y};
    }
    CursorPoint tipPosition(CursorPoint origin) const {
        return {origin.x + tipAnchor.x, origin.y + tipAnchor.y};
    }
    friend bool operator==(const CursorWindowGeometry&, const CursorWindowGeometry&) = default;
};

struct VisualCursorIdlePose {
    CursorPoint tipPosition;
    double angleOffset = 0;
    friend bool operator==(const VisualCursorIdlePose&, const VisualCursorIdlePose&) = default;
};

// KINESTO_VISUAL_CURSOR: on unless it reads (trimmed, lower-cased) "0", "false", "no", "off".
bool visualCursorEnabled(const Environment& environment);
double visualCursorIdleRotationAmplitude();
VisualCursorIdlePose visualCursorIdlePose(CursorPoint restingTipPosition, double phase);
bool shouldReorderCursorPanel(const std::optional<CursorTargetWindow>& activeTargetWindow,
                              const std::optional<CursorTargetWindow>& effectiveTargetWindow,
                              bool panelIsVisible, bool forceReorder);
// KINESTO_CURSOR_BURST_FLOOR: the lowest tempo, in (0, 1]; 0.15 unless it reads as a finite
// number above 0.
double visualCursorBurstFloor(const Environment& environment);
// The duration factor of the next animation: 0.6 times the previous one right after an
// interaction, back to 1 after a pause of `relaxedGap`, never below the floor.
double adaptiveCursorTempo(double previous, double gap, double relaxedGap, double floor);

// The overlay's state, as the Parts of the toolkit and its tests read it.
struct SoftwareCursorOverlayState {
    CursorWindowGeometry artwork;
    double renderBaseHeading = SoftwareCursorGlyphMetrics::targetNeutralHeading;
    // Screen and glyph frame both have y pointing down, so velocities are taken as they are.
    double renderYAxisMultiplier = 1;
    std::optional<CursorPoint> restingTipPosition;
    std::optional<CursorPoint> displayedTipPosition;
    std::optional<CursorTargetWindow> activeTargetWindow;
    std::optional<CursorVisualDynamicsState> visualDynamicsState;
    double idlePhase = 0;
    VisualCursorPhase observationPhase = VisualCursorPhase::hidden;
    CursorLean lean;
    double tempo = 1;
    std::optional<double> lastInteractionEnd;
    std::optional<double> burstTempoFloor;
    double dynamicsClock = 0;
    std::optional<double> dynamicsClockWall;
    double dynamicsRate = 1;
};

class SoftwareCursorOverlay {
public:
    using Screen = torvane::platform::cursor::Screen;
    // One variable of the process environment, read afresh at each call.
    using EnvironmentValue = std::function<std::optional<std::string>(const std::string& name)>;

    SoftwareCursorOverlay(torvane::platform::cursor::CursorDesktop& desktop,
                          VisualCursorSupport& support, EnvironmentValue environment = {});
    ~SoftwareCursorOverlay();
    SoftwareCursorOverlay(const SoftwareCursorOverlay&) = delete;
    SoftwareCursorOverlay& operator=(const SoftwareCursorOverlay&) = delete;

    // The process's cursor on the application's desktop, reset through
    // VisualCursorSupport::shared(), looking windows up in the window list of the desktop's
    // backends (desktopBackends()).
    static SoftwareCursorOverlay& shared();
    // Where window presence and the windows under a path are looked up; none answers "no
    // window" (the cursor then stays in front).
    void setWindowServer(const torvane::platform::windows::WindowServer* windows);

    // Travels from the displayed tip (or in from the main screen's lower-left corner) to the
    // point, frame by frame from the main loop, until there or reset.
    void moveCursor(CursorPoint point, std::optional<CursorTargetWindow> window);
    // Plays one pulse per click (at least one), then rests and sways there.
    void pulseClick(CursorPoint point, int clickCount, MouseButtonKind button,
                    std::optional<CursorTargetWindow> window);
    // Rests at the point and sways there; shows nothing before the first move.
    void settle(CursorPoint point, std::optional<CursorTargetWindow> window);
    // Whether a move or pulse is playing (the steps after it wait for its end).
    bool animating() const;
    // Back to hidden at once, forgetting the rhythm of past interactions.
    void reset(bool invalidatePending);

    const SoftwareCursorOverlayState& state() const { return state_; }
    // The view's fields: what the glyph is drawn with (none before the window exists).
    std::optional<SoftwareCursorGlyphRenderState> view() const { return view_; }
    torvane::platform::cursor::CursorPanel* panel() const { return panel_.get(); }

    // The steps the animations are built of.
    bool canPresentOverlay() const;
    void prepareWindowIfNeeded();
    void stopIdleAnimation();
    void cancelPendingHide();
    void configureOrdering(std::optional<CursorTargetWindow> window, bool forceReorder = false);
    void refreshActiveOrderingIfNeeded();
    bool isWindowPresent(std::uint32_t windowID) const;
    std::optional<Screen> screen(CursorPoint containing) const;
    CursorPoint clampTipPosition(CursorPoint point) const;
    void placeCursor(const CursorVisualRenderState& render, double clickProgress);
    void seedVisualDynamicsIfNeeded(CursorPoint point, double time);
    CursorVisualRenderState advanceVisualDynamics(CursorPoint target, double idleAngleOffset,
                                                  double at);
    CursorVisualRenderState initialRenderState(CursorPoint point) const;
    double dynamicsTime(double wall);
    void paceDynamics(bool paced);
    void startIdleAnimation();
    void scheduleHide(double after);
    void hideOverlay();
    void writeObservationSnapshot(std::optional<CursorPoint> tipPosition,
                                  std::optional<double> rotation);

    // Path planning.
    CursorMotionCandidate bestMotionCandidate(CursorPoint from, CursorPoint to,
                                              std::optional<CursorTargetWindow> window);
    std::optional<CursorRect> motionBounds(CursorPoint a, CursorPoint b) const;
    static bool candidatePreference(const CursorMotionCandidate& a, const CursorMotionCandidate& b);
    int windowConstraintHitCount(const CursorMotionPath& path, CursorTargetWindow window,
                                 std::uint32_t excludingWindowNumber) const;
    std::optional<std::uint32_t> windowID(CursorPoint at,
                                          std::uint32_t excludingWindowNumber) const;
    static CursorVector forwardVector(double renderRotation);
    CursorVector currentForwardVector() const;
    static CursorVector restingForwardVector();

private:
    using Windows = std::vector<torvane::platform::windows::WindowInfo>;
    // The on-screen windows below window n (all of them when n is not listed), front first.
    Windows windowsBelow(std::uint32_t n) const;
    static int hitCount(const Windows& below, const CursorMotionPath& path, std::uint32_t windowID);
    bool enabled() const;
    Environment environmentOf(const std::string& name) const;
    double burstFloor();
    CursorPoint flyInStart() const;
    void cancelFade();
    void finishHide();
    struct MoveRun;
    struct PulseRun;
    struct WaitingStep {
        std::uint64_t generation;
        std::function<void()> run;
    };
    void animateMove(CursorPoint from, CursorPoint to, std::optional<CursorTargetWindow> window,
                     std::uint64_t generation);
    void moveFrame(const std::shared_ptr<MoveRun>& run);
    void animateClickPulse(CursorPoint at, int clickCount, MouseButtonKind button,
                           std::uint64_t generation);
    void pulseFrame(const std::shared_ptr<PulseRun>& run);
    // Keeps the step for the end of the running animation; false when none runs.
    bool queueBehindAnimation(std::function<void()> step);
    void nextFrame(std::function<void()> frame);
    void endAnimation();
    void stopAnimation();

    torvane::platform::cursor::CursorDesktop& desktop_;
    VisualCursorSupport& support_;
    EnvironmentValue environment_;
    const torvane::platform::windows::WindowServer* windows_ = nullptr;
    SoftwareCursorOverlayState state_;
    std::unique_ptr<torvane::platform::cursor::CursorPanel> panel_;
    std::optional<SoftwareCursorGlyphRenderState> view_;
    std::optional<torvane::platform::cursor::CursorDesktop::TimerId> idleTimer_;
    std::optional<torvane::platform::cursor::CursorDesktop::TimerId> hideTimer_;
    std::optional<torvane::platform::cursor::CursorDesktop::TimerId> fadeTimer_;
    std::optional<torvane::platform::cursor::CursorDesktop::TimerId> frameTimer_;
    bool animating_ = false;
    // Counts animations started and stopped: a frame of an earlier one does nothing.
    std::uint64_t run_ = 0;
    std::deque<WaitingStep> waiting_;
};

} // namespace kinesto
