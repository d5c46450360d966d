#include "KinestoKit/cursor/SoftwareCursorOverlay.h"

#include "KinestoKit/cursor/HeadingDrivenCursorMotionModel.h"
#include "KinestoKit/snapshot/AXReadCache.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "platform/desktop/DesktopBackends.h"

#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace kinesto {

using torvane::platform::cursor::CursorDesktop;
using torvane::platform::windows::WindowInfo;

namespace {

constexpr double pi = std::numbers::pi;
constexpr double frameWait = 1.0 / 120;
constexpr double idleInterval = 1.0 / 60;
constexpr double hideDelay = 30;
constexpr double fadeDuration = 0.12;
constexpr double relaxedGap = 2;
constexpr double moveThreshold = 2;

const CursorWindowGeometry activeArtwork{SoftwareCursorGlyphMetrics::windowSize,
                                         SoftwareCursorGlyphMetrics::tipAnchor};

// The ease-in-ease-out timing curve, the cubic Bézier through (0.42, 0) and (0.58, 1).
double easeInEaseOut(double u) {
    u = clamped(u, 0, 1);
    auto bezier = [](double t, double p1, double p2) {
        double v = 1 - t;
        return 3 * v * v * t * p1 + 3 * v * t * t * p2 + t * t * t;
    };
    double lo = 0, hi = 1, t = u;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        (bezier(t, 0.42, 0.58) < u ? lo : hi) = t;
    }
    return bezier(t, 0, 1);
}

std::optional<std::string> processVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace

bool visualCursorEnabled(const Environment& environment) {
    auto it = environment.find("KINESTO_VISUAL_CURSOR");
    if (it == environment.end()) {
        return true;
    }
    std::string word = lowercased(trimmed(it->second));
    return !(word == "0" || word == "false" || word == "no" || word == "off");
}

double visualCursorIdleRotationAmplitude() {
    return 0.09;
}

VisualCursorIdlePose visualCursorIdlePose(CursorPoint restingTipPosition, double phase) {
    return {restingTipPosition, std::sin(phase * 0.8) * visualCursorIdleRotationAmplitude()};
}

bool shouldReorderCursorPanel(const std::optional<CursorTargetWindow>& activeTargetWindow,
                              const std::optional<CursorTargetWindow>& effectiveTargetWindow,
                              bool panelIsVisible, bool forceReorder) {
    if (forceReorder || activeTargetWindow != effectiveTargetWindow) {
        return true;
    }
    return !panelIsVisible;
}

double visualCursorBurstFloor(const Environment& environment) {
    constexpr double fallback = 0.15;
    auto it = environment.find("KINESTO_CURSOR_BURST_FLOOR");
    if (it == environment.end()) {
        return fallback;
    }
    // The whole text must be the number: no blanks around it, nothing after it.
    const std::string& text = it->second;
    if (text.empty() || std::isspace((unsigned char)text.front())) {
        return fallback;
    }
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || !(value > 0)) {
        return fallback;
    }
    return std::min(value, 1.0);
}

double adaptiveCursorTempo(double previous, double gap, double relaxedGap, double floor) {
    double f = std::min(floor, 1.0);
    double u = clamped(gap / relaxedGap, 0, 1);
    if (std::isnan(u)) {
        u = 1;
    }
    double v = (previous + (1 - previous) * u) * (0.6 + 0.4 * u);
    return std::max(f, v);
}

SoftwareCursorOverlay::SoftwareCursorOverlay(CursorDesktop& desktop, VisualCursorSupport& support,
                                             EnvironmentValue environment)
    : desktop_(desktop)
    , support_(support)
    , environment_(environment ? std::move(environment) : processVariable) {
    state_.artwork = activeArtwork;
    support_.setResetHandler([this] { reset(false); });
}

SoftwareCursorOverlay::~SoftwareCursorOverlay() {
    support_.setResetHandler({});
    stopAnimation();
    stopIdleAnimation();
    cancelPendingHide();
    cancelFade();
}

SoftwareCursorOverlay& SoftwareCursorOverlay::shared() {
    // Kept for the life of the process and never destroyed: its window must not outlive the
    // application object in a destructor that runs after it at exit.
    static auto* overlay = [] {
        auto* o = new SoftwareCursorOverlay(torvane::platform::applicationCursorDesktop(),
                                            VisualCursorSupport::shared());
        // The same window list the rest of the toolkit reads.
        o->setWindowServer(torvane::platform::desktopBackends().windows);
        return o;
    }();
    return *overlay;
}

void SoftwareCursorOverlay::setWindowServer(const torvane::platform::windows::WindowServer* w) {
    windows_ = w;
}

Environment SoftwareCursorOverlay::environmentOf(const std::string& name) const {
    Environment env;
    if (auto value = environment_(name)) {
        env.emplace(name, *value);
    }
    return env;
}

bool SoftwareCursorOverlay::enabled() const {
    return visualCursorEnabled(environmentOf("KINESTO_VISUAL_CURSOR"));
}

double SoftwareCursorOverlay::burstFloor() {
    if (!state_.burstTempoFloor) {
        state_.burstTempoFloor =
            visualCursorBurstFloor(environmentOf("KINESTO_CURSOR_BURST_FLOOR"));
    }
    return *state_.burstTempoFloor;
}

// ---- window, screens and ordering --------------------------------------------------------

bool SoftwareCursorOverlay::canPresentOverlay() const {
    return desktop_.canPresent();
}

void SoftwareCursorOverlay::prepareWindowIfNeeded() {
    if (panel_) {
        return;
    }
    view_ = SoftwareCursorGlyphRenderState{};
    const auto size = state_.artwork.windowSize;
    panel_ = desktop_.makePanel({size.width, size.height}, [this](QPainter& painter) {
        if (view_) {
            SoftwareCursorGlyphRenderer::draw(painter, *view_);
        }
    });
}

std::optional<SoftwareCursorOverlay::Screen>
SoftwareCursorOverlay::screen(CursorPoint containing) const {
    for (const auto& s : desktop_.screens()) {
        if (contains(s.frame, containing)) {
            return s;
        }
    }
    return std::nullopt;
}

CursorPoint SoftwareCursorOverlay::clampTipPosition(CursorPoint point) const {
    auto s = screen(point);
    if (!s) {
        s = desktop_.mainScreen();
    }
    if (!s) {
        auto all = desktop_.screens();
        if (all.empty()) {
            return point;
        }
        s = all.front();
    }
    const auto& anchor = state_.artwork.tipAnchor;
    const auto& size = state_.artwork.windowSize;
    // The tip positions that keep the whole window inside the rectangle, when it is large
    // enough to hold the window.
    auto tipRange = [&](const CursorRect& r) -> std::optional<CursorRect> {
        if (r.width < size.width || r.height < size.height) {
            return std::nullopt;
        }
        return CursorRect{r.minX() + anchor.x, r.minY() + anchor.y, r.width - size.width,
                          r.height - size.height};
    };
    const CursorRect frame = s->frame;
    // A visible frame smaller than the window: the window stays on the screen at least, or
    // starts at its top-left corner when even the screen is smaller.
    auto range = tipRange(s->visibleFrame);
    if (!range) {
        range = tipRange(frame);
    }
    if (!range) {
        range = CursorRect{frame.minX() + anchor.x, frame.minY() + anchor.y, 0, 0};
    }
    return {clamped(point.x, range->minX(), range->maxX()),
            clamped(point.y, range->minY(), range->maxY())};
}

bool SoftwareCursorOverlay::isWindowPresent(std::uint32_t windowID) const {
    if (windowID == 0 || !windows_) {
        return false;
    }
    auto list = windows_->windowList(torvane::platform::windows::allWindows, 0);
    if (!list) {
        return false;
    }
    return std::any_of(list->begin(), list->end(),
                       [&](const WindowInfo& w) { return w.number == windowID; });
}

void SoftwareCursorOverlay::configureOrdering(std::optional<CursorTargetWindow> window,
                                              bool forceReorder) {
    if (!panel_) {
        return;
    }
    std::optional<CursorTargetWindow> effective;
    if (window && window->windowID != 0 && isWindowPresent(window->windowID)) {
        effective = window;
    }
    const int level = effective ? effective->layer : 0;
    if (panel_->level() != level) {
        panel_->setLevel(level);
    }
    if (!shouldReorderCursorPanel(state_.activeTargetWindow, effective, panel_->isVisible(),
                                  forceReorder)) {
        return;
    }
    if (effective) {
        panel_->orderAbove(effective->windowID);
    } else {
        panel_->orderFront();
    }
    state_.activeTargetWindow = effective;
}

void SoftwareCursorOverlay::refreshActiveOrderingIfNeeded() {
    if (!state_.activeTargetWindow) {
        return;
    }
    if (isWindowPresent(state_.activeTargetWindow->windowID)) {
        configureOrdering(state_.activeTargetWindow, true);
    } else {
        configureOrdering(std::nullopt, false);
    }
}

// ---- dynamics and frames -----------------------------------------------------------------

double SoftwareCursorOverlay::dynamicsTime(double wall) {
    if (state_.dynamicsClockWall) {
        state_.dynamicsClock +=
            std::max(wall - *state_.dynamicsClockWall, 0.0) * state_.dynamicsRate;
    }
    state_.dynamicsClockWall = wall;
    return state_.dynamicsClock;
}

void SoftwareCursorOverlay::paceDynamics(bool paced) {
    dynamicsTime(desktop_.now());
    state_.dynamicsRate = paced ? 1 / std::max(state_.tempo, 0.001) : 1;
}

void SoftwareCursorOverlay::seedVisualDynamicsIfNeeded(CursorPoint point, double time) {
    if (!state_.visualDynamicsState) {
        state_.visualDynamicsState = CursorVisualDynamicsAnimator::state(point, dynamicsTime(time));
    }
}

CursorVisualRenderState SoftwareCursorOverlay::initialRenderState(CursorPoint point) const {
    CursorVisualRenderState r;
    r.tipPosition = point;
    r.fogOpacity = CursorVisualDynamicsConfiguration::officialInspired().fogOpacityBase;
    r.fogScale = 1;
    return r;
}

CursorVisualRenderState SoftwareCursorOverlay::advanceVisualDynamics(CursorPoint target,
                                                                     double idleAngleOffset,
                                                                     double at) {
    const CursorPoint clampedTarget = clampTipPosition(target);
    seedVisualDynamicsIfNeeded(clampedTarget, at);
    const double t = dynamicsTime(at);
    auto step = CursorVisualDynamicsAnimator::advance(
        *state_.visualDynamicsState, clampedTarget, t, idleAngleOffset, state_.renderBaseHeading,
        state_.renderYAxisMultiplier, CursorVisualDynamicsConfiguration::officialInspired());
    state_.visualDynamicsState = step.state;
    return step.render;
}

void SoftwareCursorOverlay::placeCursor(const CursorVisualRenderState& render,
                                        double clickProgress) {
    if (!panel_ || !view_) {
        return;
    }
    const CursorPoint origin = state_.artwork.origin(render.tipPosition);
    panel_->setOrigin(origin.x, origin.y);
    view_->rotation = render.rotation;
    view_->cursorBodyOffset = render.cursorBodyOffset;
    view_->fogOffset = render.fogOffset;
    view_->fogOpacity = render.fogOpacity;
    view_->fogScale = render.fogScale;
    view_->clickProgress = clickProgress;
    state_.lean.step(render.tipPosition.x, desktop_.now());
    view_->lean = state_.lean.angle;
    panel_->setNeedsDisplay();
    state_.displayedTipPosition = render.tipPosition;
    writeObservationSnapshot(render.tipPosition, render.rotation);
}

void SoftwareCursorOverlay::writeObservationSnapshot(std::optional<CursorPoint> tipPosition,
                                                     std::optional<double> rotation) {
    auto file =
        visualCursorObservationFileURL(environmentOf("KINESTO_VISUAL_CURSOR_OBSERVATION_FILE"));
    if (!file) {
        return;
    }
    writeVisualCursorObservation(*file, VisualCursorObservationSnapshot::make(
                                            state_.observationPhase, tipPosition,
                                            state_.restingTipPosition, rotation, desktop_.now()));
}

// ---- idle, hide, reset -------------------------------------------------------------------

void SoftwareCursorOverlay::stopIdleAnimation() {
    if (idleTimer_) {
        desktop_.cancelTimer(*idleTimer_);
        idleTimer_.reset();
    }
}

void SoftwareCursorOverlay::cancelPendingHide() {
    if (hideTimer_) {
        desktop_.cancelTimer(*hideTimer_);
        hideTimer_.reset();
    }
}

// A cursor that is shown again while it fades out stays shown.
void SoftwareCursorOverlay::cancelFade() {
    if (fadeTimer_) {
        desktop_.cancelTimer(*fadeTimer_);
        fadeTimer_.reset();
        if (panel_) {
            panel_->setAlpha(1);
        }
    }
}

void SoftwareCursorOverlay::startIdleAnimation() {
    if (!canPresentOverlay() || !state_.restingTipPosition) {
        return;
    }
    state_.observationPhase = VisualCursorPhase::idle;
    state_.idlePhase = 0;
    stopIdleAnimation();
    const CursorPoint resting = *state_.restingTipPosition;
    idleTimer_ = desktop_.startTimer(idleInterval, true, [this, resting] {
        if (!panel_ || !view_) {
            return;
        }
        if (state_.activeTargetWindow) {
            refreshActiveOrderingIfNeeded();
        }
        state_.observationPhase = VisualCursorPhase::idle;
        state_.idlePhase += 0.05;
        auto pose = visualCursorIdlePose(resting, state_.idlePhase);
        placeCursor(advanceVisualDynamics(pose.tipPosition, pose.angleOffset, desktop_.now()), 0);
    });
    placeCursor(advanceVisualDynamics(resting, 0, desktop_.now()), 0);
}

void SoftwareCursorOverlay::scheduleHide(double after) {
    cancelPendingHide();
    hideTimer_ = desktop_.startTimer(after, false, [this] {
        hideTimer_.reset();
        hideOverlay();
    });
}

void SoftwareCursorOverlay::hideOverlay() {
    if (!panel_) {
        return;
    }
    stopIdleAnimation();
    cancelPendingHide();
    if (fadeTimer_) {
        return;
    }
    const double start = desktop_.now();
    fadeTimer_ = desktop_.startTimer(idleInterval, true, [this, start] {
        double u = (desktop_.now() - start) / fadeDuration;
        if (u < 1) {
            panel_->setAlpha(1 - easeInEaseOut(u));
            return;
        }
        desktop_.cancelTimer(*fadeTimer_);
        fadeTimer_.reset();
        finishHide();
    });
}

void SoftwareCursorOverlay::finishHide() {
    panel_->orderOut();
    panel_->setAlpha(1);
    state_.displayedTipPosition.reset();
    state_.restingTipPosition.reset();
    state_.activeTargetWindow.reset();
    state_.visualDynamicsState.reset();
    state_.observationPhase = VisualCursorPhase::hidden;
    state_.lean = CursorLean{};
    writeObservationSnapshot(std::nullopt, std::nullopt);
}

void SoftwareCursorOverlay::stopAnimation() {
    if (frameTimer_) {
        desktop_.cancelTimer(*frameTimer_);
        frameTimer_.reset();
    }
    // A frame already on its way finds its run over.
    ++run_;
    animating_ = false;
    waiting_.clear();
}

void SoftwareCursorOverlay::reset(bool invalidatePending) {
    if (invalidatePending) {
        support_.invalidatePending();
    }
    stopAnimation();
    stopIdleAnimation();
    cancelPendingHide();
    cancelFade();
    state_.displayedTipPosition.reset();
    state_.restingTipPosition.reset();
    state_.activeTargetWindow.reset();
    state_.visualDynamicsState.reset();
    state_.tempo = 1;
    state_.lastInteractionEnd.reset();
    state_.dynamicsClock = 0;
    state_.dynamicsClockWall.reset();
    state_.dynamicsRate = 1;
    state_.observationPhase = VisualCursorPhase::hidden;
    state_.lean = CursorLean{};
    writeObservationSnapshot(std::nullopt, std::nullopt);
    if (panel_) {
        panel_->orderOut();
    }
}

void SoftwareCursorOverlay::settle(CursorPoint point, std::optional<CursorTargetWindow> window) {
    if (queueBehindAnimation([this, point, window] { settle(point, window); })) {
        return;
    }
    if (!enabled() || !canPresentOverlay()) {
        return;
    }
    cancelFade();
    configureOrdering(window, false);
    const CursorPoint p = clampTipPosition(point);
    state_.restingTipPosition = p;
    state_.observationPhase = VisualCursorPhase::settling;
    placeCursor(advanceVisualDynamics(p, 0, desktop_.now()), 0);
    startIdleAnimation();
    scheduleHide(hideDelay);
}

// ---- path planning -----------------------------------------------------------------------

std::optional<CursorRect> SoftwareCursorOverlay::motionBounds(CursorPoint a, CursorPoint b) const {
    auto start = screen(a);
    if (!start) {
        start = desktop_.mainScreen();
    }
    if (!start) {
        auto all = desktop_.screens();
        if (!all.empty()) {
            start = all.front();
        }
    }
    auto end = screen(b);
    if (!end) {
        end = start;
    }
    if (!start && !end) {
        return std::nullopt;
    }
    if (!start || !end || *start == *end) {
        return (start ? start : end)->visibleFrame;
    }
    return united(start->visibleFrame, end->visibleFrame);
}

bool SoftwareCursorOverlay::candidatePreference(const CursorMotionCandidate& a,
                                                const CursorMotionCandidate& b) {
    if (a.measurement.staysInBounds != b.measurement.staysInBounds) {
        return a.measurement.staysInBounds;
    }
    if (a.score != b.score) {
        return a.score < b.score;
    }
    return a.identifier < b.identifier;
}

SoftwareCursorOverlay::Windows SoftwareCursorOverlay::windowsBelow(std::uint32_t n) const {
    using namespace torvane::platform::windows;
    Windows out;
    if (!windows_) {
        return out;
    }
    auto list = windows_->windowList(onScreenOnly | excludeDesktopElements, 0);
    if (!list) {
        return out;
    }
    auto self = std::find_if(list->begin(), list->end(),
                             [&](const WindowInfo& w) { return n != 0 && w.number == n; });
    for (auto it = self == list->end() ? list->begin() : std::next(self); it != list->end(); ++it) {
        if (it->number && *it->number != n && it->bounds) {
            out.push_back(*it);
        }
    }
    return out;
}

namespace {

std::optional<std::uint32_t> topmostAt(const std::vector<WindowInfo>& below, CursorPoint p) {
    for (const auto& w : below) {
        if (contains(*w.bounds, p)) {
            return *w.number > 0 ? w.number : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

int SoftwareCursorOverlay::hitCount(const Windows& below, const CursorMotionPath& path,
                                    std::uint32_t windowID) {
    int hits = 0;
    for (const auto& p : path.sampledConstraintPoints(6)) {
        if (topmostAt(below, p) == windowID) {
            ++hits;
        }
    }
    return hits;
}

std::optional<std::uint32_t> SoftwareCursorOverlay::windowID(CursorPoint at,
                                                             std::uint32_t excluding) const {
    return topmostAt(windowsBelow(excluding), at);
}

int SoftwareCursorOverlay::windowConstraintHitCount(const CursorMotionPath& path,
                                                    CursorTargetWindow window,
                                                    std::uint32_t excluding) const {
    return hitCount(windowsBelow(excluding), path, window.windowID);
}

CursorVector SoftwareCursorOverlay::forwardVector(double renderRotation) {
    const double heading = SoftwareCursorGlyphMetrics::targetNeutralHeading + renderRotation;
    return {std::cos(heading), std::sin(heading)};
}

CursorVector SoftwareCursorOverlay::currentForwardVector() const {
    return forwardVector(view_ ? view_->rotation : 0);
}

CursorVector SoftwareCursorOverlay::restingForwardVector() {
    return forwardVector(0);
}

CursorMotionCandidate
SoftwareCursorOverlay::bestMotionCandidate(CursorPoint from, CursorPoint to,
                                           std::optional<CursorTargetWindow> window) {
    const auto bounds = motionBounds(from, to);
    auto candidates = HeadingDrivenCursorMotionModel::makeCandidates(
        from, to, bounds, currentForwardVector(), restingForwardVector());
    auto bestIndex = OfficialCursorMotionModel::bestCandidateIndex(candidates);
    CursorMotionCandidate best;
    if (bestIndex) {
        best = candidates[*bestIndex];
    } else {
        best.identifier = "legacy-fallback";
        best.kind = CursorMotionKind::base;
        best.side = 0;
        best.path = CursorMotionPath::curved(from, to, std::nullopt, 1);
        best.measurement = best.path.measure(bounds, 0.01, 24);
        best.score = 0;
    }
    if (!window || candidates.empty()) {
        return best;
    }
    const std::uint32_t n = panel_ ? panel_->windowNumber() : 0;
    // One window list serves every sample point of every candidate.
    const Windows below = windowsBelow(n);
    std::vector<std::pair<int, std::size_t>> hits;
    int most = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        int h = hitCount(below, candidates[i].path, window->windowID);
        hits.emplace_back(h, i);
        most = std::max(most, h);
    }
    if (most == 0) {
        return best;
    }
    std::vector<std::size_t> kept;
    for (auto [h, i] : hits) {
        if (h == most) {
            kept.push_back(i);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [&](std::size_t a, std::size_t b) {
        return candidatePreference(candidates[a], candidates[b]);
    });
    return candidates[kept.front()];
}

// ---- moving and clicking -----------------------------------------------------------------

CursorPoint SoftwareCursorOverlay::flyInStart() const {
    // The tip of a window whose lower-left corner is the main screen's.
    auto main = desktop_.mainScreen();
    if (!main) {
        auto all = desktop_.screens();
        if (!all.empty()) {
            main = all.front();
        }
    }
    const CursorRect frame = main ? main->frame : CursorRect{};
    const auto& anchor = state_.artwork.tipAnchor;
    return {frame.minX() + anchor.x, frame.maxY() - (state_.artwork.windowSize.height - anchor.y)};
}

bool SoftwareCursorOverlay::queueBehindAnimation(std::function<void()> step) {
    if (!animating_) {
        return false;
    }
    waiting_.push_back({support_.generation(), std::move(step)});
    return true;
}

void SoftwareCursorOverlay::nextFrame(std::function<void()> frame) {
    frameTimer_ = desktop_.scheduleFrame(frameWait, [this, run = run_, frame = std::move(frame)] {
        if (run != run_) {
            return;
        }
        frameTimer_.reset();
        frame();
    });
}

void SoftwareCursorOverlay::endAnimation() {
    animating_ = false;
    // The steps that came in meanwhile, in order, until one of them animates again; a step
    // queued before a reset is dropped.
    while (!animating_ && !waiting_.empty()) {
        auto step = std::move(waiting_.front());
        waiting_.pop_front();
        if (support_.isCurrent(step.generation)) {
            step.run();
        }
    }
}

bool SoftwareCursorOverlay::animating() const {
    return animating_;
}

void SoftwareCursorOverlay::moveCursor(CursorPoint point,
                                       std::optional<CursorTargetWindow> window) {
    if (queueBehindAnimation([this, point, window] { moveCursor(point, window); })) {
        return;
    }
    if (!enabled() || !canPresentOverlay()) {
        return;
    }
    const std::uint64_t g = support_.generation();
    prepareWindowIfNeeded();
    stopIdleAnimation();
    cancelPendingHide();
    cancelFade();
    configureOrdering(window, false);
    const CursorPoint target = clampTipPosition(point);
    const auto displayed = state_.displayedTipPosition;
    const double now = desktop_.now();
    const double gap = state_.lastInteractionEnd ? now - *state_.lastInteractionEnd
                                                 : std::numeric_limits<double>::infinity();
    state_.tempo = adaptiveCursorTempo(state_.tempo, gap, relaxedGap, burstFloor());
    state_.observationPhase = VisualCursorPhase::moving;
    panel_->setAlpha(1);

    CursorPoint start;
    CursorVisualRenderState render;
    if (!displayed) {
        start = flyInStart();
        state_.visualDynamicsState = CursorVisualDynamicsAnimator::state(start, dynamicsTime(now));
        render = initialRenderState(start);
    } else {
        start = *displayed;
        seedVisualDynamicsIfNeeded(start, now);
        render = advanceVisualDynamics(start, 0, now);
    }
    placeCursor(render, 0);
    if (distance(start, target) > moveThreshold) {
        animateMove(start, target, window, g);
        return;
    }
    state_.lastInteractionEnd = desktop_.now();
}

struct SoftwareCursorOverlay::MoveRun {
    CursorMotionPath path;
    CursorMotionSpringConfiguration spring;
    double travel = 0;
    double duration = 0;
    double t0 = 0;
    CursorPoint to;
    std::uint64_t generation = 0;
    CursorMotionProgress progress{0, {}};
};

void SoftwareCursorOverlay::animateMove(CursorPoint from, CursorPoint to,
                                        std::optional<CursorTargetWindow> window, std::uint64_t g) {
    auto run = std::make_shared<MoveRun>();
    run->path = bestMotionCandidate(from, to, window).path;
    run->spring = CursorMotionSpringConfiguration::official();
    run->travel = OfficialCursorMotionModel::closeEnoughTime();
    run->duration = run->travel * state_.tempo;
    run->to = to;
    run->generation = g;
    paceDynamics(true);
    run->t0 = desktop_.now();
    animating_ = true;
    ++run_;
    moveFrame(run);
}

// One frame of a move; the next one comes from a timer, so the main loop runs in between.
void SoftwareCursorOverlay::moveFrame(const std::shared_ptr<MoveRun>& run) {
    const double now = desktop_.now();
    auto end = [&] {
        dynamicsTime(now);
        state_.dynamicsRate = 1;
        if (support_.isCurrent(run->generation)) {
            state_.lastInteractionEnd = desktop_.now();
        }
        endAnimation();
    };
    if (!support_.isCurrent(run->generation)) {
        end();
        return;
    }
    refreshActiveOrderingIfNeeded();
    const double f = clamped((now - run->t0) / std::max(run->duration, 0.001), 0, 1);
    run->progress = CursorMotionProgressAnimator::advance(
        run->progress.progress, 1, run->progress.state, run->spring, run->travel * f);
    placeCursor(advanceVisualDynamics(run->path.point(run->progress.progress), 0, now), 0);
    if (f >= 1 ||
        CursorMotionProgressAnimator::isCloseEnough(run->progress.progress, 1, run->spring)) {
        placeCursor(advanceVisualDynamics(run->to, 0, now), 0);
        end();
        return;
    }
    nextFrame([this, run] { moveFrame(run); });
}

void SoftwareCursorOverlay::pulseClick(CursorPoint point, int clickCount, MouseButtonKind button,
                                       std::optional<CursorTargetWindow> window) {
    if (queueBehindAnimation([this, point, clickCount, button, window] {
            pulseClick(point, clickCount, button, window);
        })) {
        return;
    }
    if (!enabled() || !canPresentOverlay()) {
        return;
    }
    const std::uint64_t g = support_.generation();
    cancelFade();
    configureOrdering(window, false);
    const CursorPoint p = clampTipPosition(point);
    seedVisualDynamicsIfNeeded(p, desktop_.now());
    state_.restingTipPosition = p;
    state_.observationPhase = VisualCursorPhase::pulse;
    animateClickPulse(p, std::max(clickCount, 1), button, g);
}

struct SoftwareCursorOverlay::PulseRun {
    CursorPoint at;
    int clickCount = 1;
    double amplitude = 1;
    std::uint64_t generation = 0;
    // The pulse playing now (from 0) and when it began; between two pulses, when the pause
    // began.
    int pulse = 0;
    double t0 = 0;
    std::optional<double> pausedSince;
};

void SoftwareCursorOverlay::animateClickPulse(CursorPoint p, int clickCount, MouseButtonKind button,
                                              std::uint64_t g) {
    auto run = std::make_shared<PulseRun>();
    run->at = p;
    run->clickCount = clickCount;
    run->amplitude = button == MouseButtonKind::right ? 0.82 : 1.0;
    run->generation = g;
    paceDynamics(true);
    run->t0 = desktop_.now();
    animating_ = true;
    ++run_;
    pulseFrame(run);
}

void SoftwareCursorOverlay::pulseFrame(const std::shared_ptr<PulseRun>& run) {
    const double now = desktop_.now();
    if (run->pausedSince) {
        if (now - *run->pausedSince < state_.tempo * 0.05) {
            nextFrame([this, run] { pulseFrame(run); });
            return;
        }
        run->pausedSince.reset();
        run->t0 = now;
    }
    const std::uint64_t g = run->generation;
    if (!support_.isCurrent(g)) {
        dynamicsTime(now);
        state_.dynamicsRate = 1;
        endAnimation();
        return;
    }
    const double length = state_.tempo * 0.16;
    const double u = clamped((now - run->t0) / length, 0, 1);
    placeCursor(advanceVisualDynamics(run->at, 0, now), run->amplitude * std::sin(pi * u));
    if (u < 1) {
        nextFrame([this, run] { pulseFrame(run); });
        return;
    }
    if (++run->pulse < run->clickCount) {
        run->pausedSince = now;
        nextFrame([this, run] { pulseFrame(run); });
        return;
    }
    if (support_.isCurrent(g)) {
        placeCursor(advanceVisualDynamics(run->at, 0, desktop_.now()), 0);
    }
    dynamicsTime(desktop_.now());
    state_.dynamicsRate = 1;
    if (support_.isCurrent(g)) {
        state_.lastInteractionEnd = desktop_.now();
        startIdleAnimation();
        scheduleHide(hideDelay);
    }
    endAnimation();
}

} // namespace kinesto
