#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"

#include "Torvane/capture/InputEventTap.h"
#include "Torvane/core/UIInteraction.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/overlays/dock/CardCollapse.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "platform/input/InputEvent.h"
#include "platform/input/TextKeyGrab.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/OverlayWindows.h"

#include <QCoreApplication>
#include <QLineF>
#include <QMetaObject>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <boost/json/serialize.hpp>
#include <cmath>

namespace torvane::insitu {

using platform::input::InputEvent;
using platform::input::InputEventType;
using Duration = runtime::TimerSource::Duration;

namespace {

// Moved no further than this, a press and its release are a click.
constexpr double clickSlop = 6;

QRectF qrect(const platform::ax::Rect& r) {
    return QRectF(r.x, r.y, r.width, r.height);
}

// The selection with its boxes in points, from the display's pixels the reader gives.
InSituSelection inPoints(InSituSelection s, const std::vector<platform::windows::ScreenScale>& on) {
    for (auto* box : {&s.bounds, &s.start, &s.end}) {
        if (*box) {
            const QRectF r = platform::windows::pointsFromPixels(qrect(**box), on);
            **box = platform::ax::Rect{r.x(), r.y(), r.width(), r.height()};
        }
    }
    return s;
}

QRectF grown(const QRectF& r, double by) {
    return r.adjusted(-by, -by, by, by);
}

// Closed on every side, as a point on a rectangle's edge lies on it.
bool holds(const QRectF& r, QPointF p) {
    return p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
}

boost::json::value appName(const std::optional<InSituHandOffWatcher::App>& app) {
    return boost::json::value(app && app->identifier ? *app->identifier : std::string());
}

boost::json::array pointJSON(QPointF p) {
    return {p.x(), p.y()};
}

int characters(const std::string& text) {
    const auto s = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

constexpr std::uint32_t escapeKey = 0xff1b; // the X keysym of Escape

std::string number(double v) {
    auto s = QString::number(v, 'g', 6);
    return s.toStdString();
}

} // namespace

InSituHandOffWatcher::InSituHandOffWatcher(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies)) {
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
    if (!deps_.scales) {
        deps_.scales = [] { return platform::windows::applicationScreenScales(); };
    }
    view_ = std::make_unique<InSituHandOffState>(deps_.timers);
    collapse_ = std::make_unique<overlays::CardCollapse>(deps_.timers);
    view_->onSend = [this](Part p) { send(p); };
    view_->onExpand = [this](bool typing) { expand(typing); };
    view_->onFold = [this] { fold(); };
    view_->onCancel = [this] { putAway(false, "Escape"); };
    if (deps_.keys) {
        deps_.keys->setHandlers(
            {[this](const platform::input::TypedKey& key) { return typed(key); }});
    }
}

InSituHandOffWatcher::~InSituHandOffWatcher() {
    *alive_ = false;
    if (deps_.keys) {
        deps_.keys->ungrab();
        deps_.keys->setHandlers({});
    }
    if (subscription_ && deps_.input) {
        deps_.input->unsubscribe(*subscription_);
    }
    if (activeObserver_ && deps_.activeWindows) {
        deps_.activeWindows->removeObserver(*activeObserver_);
    }
    if (desktopWatch_ && deps_.overlayWindows) {
        deps_.overlayWindows->unwatchDesktops(*desktopWatch_);
    }
    cancelTimer(looking_);
    cancelTimer(appearing_);
    cancelTimer(tracker_);
    cancelTimer(hiding_);
}

void InSituHandOffWatcher::cancelTimer(std::optional<runtime::TimerSource::TimerId>& id) {
    if (id) {
        deps_.timers->cancel(*id);
        id.reset();
    }
}

void InSituHandOffWatcher::note(const std::string& what, boost::json::object properties) {
    const auto json = boost::json::serialize(properties);
    InSituDebug::note(what, std::move(properties));
    emit noted(QString::fromStdString(what), QString::fromStdString(json));
}

// ---- switching on and off ----

void InSituHandOffWatcher::install() {
    if (listening_ || (deps_.trusted && !deps_.trusted())) {
        return;
    }
    listening_ = true;
    if (!deps_.input) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    auto onText = deps_.onText;
    auto* self = this;
    // The listener's thread: only the events a gesture or an offer uses go on, each with the
    // pointer's shape at that moment; the rest (and every key's contents) stay here.
    subscription_ =
        deps_.input->subscribe([alive, onText, self](const capture::CapturedInputEvent& e) {
            const bool left = (e->type == InputEventType::leftMouseDown ||
                               e->type == InputEventType::leftMouseUp) &&
                              e->buttonNumber == 0;
            const bool other =
                e->type == InputEventType::keyDown || e->type == InputEventType::scrollWheel;
            if (!left && !other) {
                return;
            }
            InputEvent copy;
            copy.type = e->type;
            copy.x = e->x;
            copy.y = e->y;
            copy.flags = e->flags;
            copy.clickCount = e->clickCount;
            copy.buttonNumber = e->buttonNumber;
            copy.deltaY = e->deltaY;
            copy.serverTime = e->serverTime;
            // For a key, only whether the key grab takes such a key leaves this thread.
            const bool text = left ? onText && onText()
                                   : e->type == InputEventType::keyDown &&
                                         platform::input::TextKeyGrab::typesText(e->keysym);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, self, copy, text] {
                    if (auto a = alive.lock(); a && *a) {
                        self->handle(copy, text);
                    }
                },
                Qt::QueuedConnection);
        });
    note(subscription_ ? "hand-off: listening for clicks" : "hand-off: couldn't listen for clicks");
}

void InSituHandOffWatcher::uninstall() {
    putAway(false, "turned off");
    if (subscription_ && deps_.input) {
        deps_.input->unsubscribe(*subscription_);
    }
    subscription_.reset();
    listening_ = false;
}

void InSituHandOffWatcher::sync() {
    if (isOn && isOn()) {
        install();
    } else {
        uninstall();
    }
}

// ---- offers made by others ----

bool InSituHandOffWatcher::offer(const InSituSelection& selection, QPointF at, int level) {
    if (collapse_->id()) {
        return false;
    }
    putAway(false, "another selection");
    selection_ = selection;
    level_ = std::max(level + 1, popUpLevel);
    wait(at, false, deps_.timers->clock());
    return true;
}

void InSituHandOffWatcher::end(bool keepsButton, std::optional<QString> because) {
    putAway(keepsButton, because ? std::optional(because->toStdString()) : std::nullopt);
}

void InSituHandOffWatcher::withdraw() {
    putAway(false, "withdrawn");
}

bool InSituHandOffWatcher::awaitsPointer() const {
    return view_->phase() == InSituHandOffState::Phase::shown && !view_->hovered() &&
           !collapse_->id();
}

// ---- gestures ----

void InSituHandOffWatcher::handle(const InputEvent& e, bool onText) {
    switch (e.type) {
    case InputEventType::leftMouseDown:
        startedOnText_ = onText;
        pressed(platform::windows::pointsFromPixels(QPointF(e.x, e.y), deps_.scales()),
                e.serverTime);
        break;
    case InputEventType::leftMouseUp:
        letGo(platform::windows::pointsFromPixels(QPointF(e.x, e.y), deps_.scales()), e.clickCount,
              onText);
        break;
    case InputEventType::keyDown: {
        // Keys typed into the pill's own field are the user's question, not a dismissal. While
        // the keys are taken, the grab decides about its own keys, and a shortcut with Control
        // or Super goes to the app and leaves the button up.
        namespace mods = platform::input::modifierFlags;
        const bool typing = onText && !(e.flags & (mods::control | mods::command | mods::option));
        const bool shortcut = e.flags & (mods::control | mods::command);
        if (monitoring_ && !(surface_ && surface_->holdsKeys()) &&
            !(keysOn_ && (typing || shortcut))) {
            dismiss("a key");
        }
        break;
    }
    case InputEventType::scrollWheel:
        if (monitoring_) {
            dismiss("a scroll (phase 0, \u0394y " + number(e.deltaY) + ")");
        }
        break;
    default:
        break;
    }
}

void InSituHandOffWatcher::pressed(QPointF p, std::uint32_t serverTime) {
    if (phase_ == Phase::waiting && view_->phase() != InSituHandOffState::Phase::hidden &&
        holds(view_->pill(button_), p)) {
        return;
    }
    const bool text = startedOnText_;
    putAway(false, "a click elsewhere");
    level_ = popUpLevel;
    phase_ = Phase::pressing;
    pressedAt_ = p;
    pressTime_ = serverTime;
    startedOnText_ = text;
    if (isEnabled && isEnabled()) {
        declined_ = collapse_->id()
                        ? std::optional<std::string>("the last one's still collapsing into its dot")
                        : std::nullopt;
    } else {
        declined_ = "off for now: Torvane is off, not set up, or in its walkthrough";
    }
}

bool InSituHandOffWatcher::backward(QPointF pressed, QPointF released) {
    return released.y() < pressed.y() - 8 ||
           (std::abs(released.y() - pressed.y()) <= 8 && released.x() < pressed.x());
}

void InSituHandOffWatcher::letGo(QPointF l, std::int64_t c, bool onTextNow) {
    if (phase_ == Phase::idle) {
        return;
    }
    if (phase_ == Phase::waiting) {
        if (view_->phase() != InSituHandOffState::Phase::expanded && part(l) == Part::face) {
            send(Part::face);
        }
        return;
    }
    const double moved = QLineF(pressedAt_, l).length();
    if (moved <= clickSlop && c <= 1) {
        putAway(false, std::nullopt);
        return;
    }
    const bool onText = startedOnText_ || onTextNow;
    const auto front = deps_.frontApp ? deps_.frontApp() : std::nullopt;
    std::optional<std::string> why = declined_;
    if (!why && (!front || front->pid == deps_.ownPID)) {
        why = "Torvane in front";
    }
    // Nothing of an excluded app is read: not its selection, not a copy of it.
    if (!why && deps_.excluded && deps_.excluded(front->identifier)) {
        why = "an app that is never read";
    }
    if (why) {
        note("hand-off: no button",
             {{"why", *why}, {"app", appName(front)}, {"clicks", c}, {"moved", moved > clickSlop}});
        putAway(false, std::nullopt);
        return;
    }
    int n = 1;
    bool back = false;
    if (moved > clickSlop) {
        back = backward(pressedAt_, l);
    } else {
        n = int(c);
    }
    app_ = front;
    const auto at = deps_.timers->clock();
    const auto delay = n == 2 ? Duration(deps_.doubleClick) : Duration(readsAfter);
    const auto gesture = gesture_;
    looking_ = deps_.timers->start(delay, [this, n, onText, l, back, at, gesture] {
        looking_.reset();
        if (gesture != gesture_ || phase_ != Phase::pressing || !app_) {
            return;
        }
        look(n, *app_, onText, l, back, at);
    });
}

void InSituHandOffWatcher::look(int n, App app, bool onText, QPointF l, bool back, Duration at) {
    if (!deps_.read) {
        lookedUp(InSituSelectionReader::Nothing{}, n, onText, l, back, at);
        return;
    }
    const auto identifier = std::move(app.identifier);
    InSituSelectionReader::Options options;
    options.readsWebContent = InSituSelectionReader::readsWebContent(identifier, app.pid);
    options.alwaysCopyable = InSituSelectionReader::alwaysCopyable(identifier);
    options.paragraph = n > 2;
    options.copying = onText;
    if (onText) {
        const QPointF under = platform::windows::pixelsFromPoints(pressedAt_, deps_.scales());
        options.under = platform::ax::Point{under.x(), under.y()};
    }
    std::weak_ptr<bool> alive = alive_;
    const auto gesture = gesture_;
    deps_.read(app.pid, options, [this, alive, gesture, n, onText, l, back, at](Read read) {
        if (auto a = alive.lock(); !a || !*a) {
            return;
        }
        if (gesture != gesture_ || phase_ != Phase::pressing) {
            return;
        }
        lookedUp(std::move(read), n, onText, l, back, at);
    });
}

void InSituHandOffWatcher::lookedUp(Read read, int n, bool onText, QPointF l, bool back,
                                    Duration at) {
    if (auto* pixels = std::get_if<InSituSelection>(&read)) {
        *pixels = inPoints(std::move(*pixels), deps_.scales());
    }
    std::string why;
    boost::json::object more;
    if (std::holds_alternative<InSituSelectionReader::Copyable>(read)) {
        note("hand-off: selected, to be copied",
             {{"app", appName(app_)}, {"clicks", n}, {"backward", back}});
        copyable_ = true;
        wait(l, back, at);
        return;
    }
    if (auto* s = std::get_if<InSituSelection>(&read)) {
        bool accepted = onText;
        if (!accepted && n == 1) {
            accepted = s->start && s->end && spans(*s, pressedAt_, l, back);
        } else if (!accepted) {
            accepted = !s->bounds || holds(grown(qrect(*s->bounds), 80), l);
        }
        if (accepted) {
            note("hand-off: selected", {{"app", appName(app_)},
                                        {"clicks", n},
                                        {"onText", onText},
                                        {"backward", back},
                                        {"length", characters(s->text)},
                                        {"bounds", InSituDebug::rect(s->bounds)},
                                        {"start", InSituDebug::rect(s->start)},
                                        {"end", InSituDebug::rect(s->end)}});
            selection_ = *s;
            const auto edge = selectionEdge(*s, back, l);
            wait(edge.value_or(l), back, at);
            return;
        }
        why = n == 1 ? "the pointer wasn't the I-beam, and what's selected doesn't run from where "
                       "it was pressed to where it was let go"
                     : "the pointer wasn't the I-beam, and what's selected isn't where it was "
                       "clicked";
        more = {{"start", InSituDebug::rect(s->start)},
                {"end", InSituDebug::rect(s->end)},
                {"press", pointJSON(pressedAt_)},
                {"letGo", pointJSON(l)}};
    } else if (std::holds_alternative<InSituSelectionReader::Nothing>(read)) {
        why = onText ? "Accessibility saw nothing selected, and the app had nothing to copy"
                     : "the pointer wasn't the I-beam, and Accessibility saw nothing selected";
    } else if (std::holds_alternative<InSituSelectionReader::Excluded>(read)) {
        why = "a page of an excluded website";
    } else {
        why = "a password field";
    }
    boost::json::object properties{{"why", why}, {"app", appName(app_)}, {"clicks", n}};
    for (auto& [k, v] : more) {
        properties[k] = v;
    }
    note("hand-off: no button", std::move(properties));
    putAway(false, std::nullopt);
}

bool InSituHandOffWatcher::spans(const InSituSelection& s, QPointF p, QPointF q, bool b) {
    if (!s.start || !s.end) {
        return false;
    }
    const QRectF start = qrect(*s.start);
    const QRectF endBox = qrect(*s.end);
    const QRectF& pressedSide = b ? endBox : start;
    const QRectF& releasedSide = b ? start : endBox;
    const double d = b ? p.x() - endBox.right() : start.left() - p.x();
    const bool outside =
        !s.bounds || p.x() < qrect(*s.bounds).left() || p.x() > qrect(*s.bounds).right();
    const bool pressedHeight = p.y() >= pressedSide.top() - 6 && p.y() <= pressedSide.bottom() + 6;
    const bool near = std::abs(d) <= 30 || (d > 0 && !outside);
    const double h = releasedSide.height() + 6;
    const bool releasedHeight =
        q.y() >= releasedSide.top() - h && q.y() <= releasedSide.bottom() + h;
    return pressedHeight && near && releasedHeight;
}

std::optional<QPointF> InSituHandOffWatcher::selectionEdge(const InSituSelection& s, bool st,
                                                           QPointF q) {
    const auto& edge = st ? s.start : s.end;
    std::optional<QRectF> used;
    if (edge) {
        const QRectF e = qrect(*edge);
        if (s.bounds) {
            const QRectF b = qrect(*s.bounds);
            if (holds(grown(b, 80), q) && grown(b, 8).intersects(e)) {
                used = e;
            }
        } else if (holds(grown(e, 80), q)) {
            used = e;
        }
    }
    if (!used) {
        if (!s.bounds) {
            return std::nullopt;
        }
        const QRectF b = qrect(*s.bounds);
        if (!holds(grown(b, 80), q) || b.height() > 32) {
            return std::nullopt;
        }
        used = b;
    }
    return QPointF(st ? used->left() : used->right(), used->center().y());
}

bool InSituHandOffWatcher::isIBeam(const std::optional<std::string>& name) {
    static constexpr std::array<std::string_view, 4> beams = {"xterm", "text", "ibeam",
                                                              "vertical-text"};
    return name && std::ranges::find(beams, *name) != beams.end();
}

// ---- the offer ----

void InSituHandOffWatcher::wait(QPointF p, bool before, Duration since) {
    phase_ = Phase::waiting;
    const auto now = deps_.timers->clock();
    const auto due = since + Duration(appearsAfter);
    const auto gesture = gesture_;
    appearing_ = deps_.timers->start(std::max(Duration(0), due - now), [this, p, before, gesture] {
        appearing_.reset();
        if (gesture != gesture_ || phase_ != Phase::waiting) {
            return;
        }
        placeButton(p, before);
        startTracker();
    });
    monitoring_ = true;
    const auto front = deps_.frontApp ? deps_.frontApp() : std::nullopt;
    const std::optional<std::int32_t> stays = app_    ? std::optional(app_->pid)
                                              : front ? std::optional(front->pid)
                                                      : std::nullopt;
    std::weak_ptr<bool> alive = alive_;
    if (deps_.activeWindows) {
        auto* self = this;
        activeObserver_ = deps_.activeWindows->addObserver(
            [alive, self, gesture, stays](const platform::windows::ActiveWindow& active) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [alive, self, gesture, stays, active] {
                        auto a = alive.lock();
                        if (!a || !*a || gesture != self->gesture_ ||
                            self->phase_ != Phase::waiting || !active.pid ||
                            *active.pid == self->deps_.ownPID || active.pid == stays) {
                            return;
                        }
                        std::string id;
                        if (self->deps_.frontApp) {
                            if (auto f = self->deps_.frontApp(); f && f->pid == *active.pid) {
                                id = f->identifier.value_or("");
                            }
                        }
                        self->putAway(false, id + " came in front");
                    },
                    Qt::QueuedConnection);
            });
    }
    if (deps_.overlayWindows) {
        desktop_ = deps_.overlayWindows->currentDesktop();
        desktopWatch_ = deps_.overlayWindows->watchDesktops([this, alive, gesture] {
            auto a = alive.lock();
            if (!a || !*a || gesture != gesture_ || phase_ != Phase::waiting) {
                return;
            }
            if (deps_.overlayWindows->currentDesktop() != desktop_) {
                putAway(false, "another desktop");
            }
        });
    }
}

std::pair<QRectF, QRectF> InSituHandOffWatcher::screenAt(QPointF p) const {
    if (!deps_.screens) {
        return {};
    }
    for (const auto& s : deps_.screens->screens()) {
        const auto f = qrect(s.frame);
        if (f.contains(p)) {
            return {f, qrect(s.visibleFrame)};
        }
    }
    if (auto main = deps_.screens->mainScreen()) {
        return {qrect(main->frame), qrect(main->frame)};
    }
    return {};
}

InSituHandOffWatcher::Placed InSituHandOffWatcher::place(QPointF p, bool before, QRectF f,
                                                         QRectF v) {
    const double half = InSituHandOffState::size / 2;
    const double reach = InSituHandOffState::grownWidth - InSituHandOffState::grownLead; // 310
    const double nearSide = InSituHandOffState::grownLead;                               // 18
    double x = before ? std::max(p.x() - half - 10, f.left() + half + 4)
                      : std::min(p.x() + half + 10, f.right() - half - 4);
    const double y = std::min(f.bottom() - 18, std::max(f.top() + 18, p.y()));
    bool left = false;
    if (!before && x + reach <= v.right()) {
        left = false;
    } else {
        left = x - reach >= v.left();
    }
    const double lo = v.left() + 4 + (left ? reach : nearSide);
    const double hi = v.right() - 4 - (left ? nearSide : reach);
    x = lo > hi ? hi : std::clamp(x, lo, hi);
    return {QPointF(x, y), left};
}

void InSituHandOffWatcher::placeButton(QPointF p, bool before) {
    const auto [f, v] = screenAt(p);
    const auto placed = place(p, before, f, v);
    button_ = placed.button;
    view_->setGrowsLeft(placed.growsLeft);
    view_->setDraft({});
    view_->setPhase(InSituHandOffState::Phase::shown);
    showFace();
    updateKeys();
}

// ---- keys over read-only text ----

bool InSituHandOffWatcher::takesKeys() const {
    return phase_ == Phase::waiting && view_->phase() != InSituHandOffState::Phase::hidden &&
           selection_ && selection_->readOnly && !(surface_ && surface_->isKey());
}

void InSituHandOffWatcher::updateKeys() {
    if (!deps_.keys) {
        return;
    }
    const bool wanted = takesKeys();
    if (wanted == keysOn_) {
        return;
    }
    if (wanted) {
        // Refused (another program holds a key): the keys stay the app's, the pill the pointer's.
        keysOn_ = deps_.keys->grab();
        if (!keysOn_) {
            note("hand-off: keys not taken");
        }
    } else {
        keysOn_ = false;
        deps_.keys->ungrab();
    }
}

bool InSituHandOffWatcher::typed(const platform::input::TypedKey& key) {
    if (phase_ != Phase::waiting || view_->phase() == InSituHandOffState::Phase::hidden ||
        !selection_ || !selection_->readOnly || (surface_ && surface_->isKey())) {
        return false;
    }
    const bool taken =
        view_->take(key.keysym, key.text.empty() ? std::nullopt : std::optional(key.text));
    if (!taken) {
        putAway(false, key.keysym == escapeKey ? "Escape" : "a key");
    }
    return taken;
}

InSituHandOffSurface* InSituHandOffWatcher::ensureSurface() {
    if (!surface_ && deps_.makeSurface) {
        surface_ = deps_.makeSurface(*view_, *collapse_);
        if (surface_) {
            surface_->onKeyChange = [this] { updateKeys(); };
        }
    }
    return surface_.get();
}

void InSituHandOffWatcher::showFace() {
    cancelTimer(hiding_);
    if (auto* s = ensureSurface()) {
        s->show(button_ - InSituHandOffState::face, level_);
    }
}

void InSituHandOffWatcher::startTracker() {
    cancelTimer(tracker_);
    tracker_ = deps_.timers->start(tickEvery, [this] {
        tracker_.reset();
        if (phase_ != Phase::waiting) {
            return;
        }
        hovered();
        startTracker();
    });
}

void InSituHandOffWatcher::hovered() {
    if (phase_ != Phase::waiting || view_->phase() == InSituHandOffState::Phase::hidden) {
        return;
    }
    const auto q = deps_.pointer ? deps_.pointer() : std::nullopt;
    if (!q) {
        return;
    }
    const bool grownPill = view_->phase() == InSituHandOffState::Phase::expanded;
    const bool inside = holds(grown(view_->pill(button_), grownPill ? 4 : 0), *q);
    view_->setHovered(part(*q));
    if (auto* s = surface_.get(); s && s->ignoresMouse() == inside) {
        s->setIgnoresMouse(!inside);
    }
    view_->pointer(inside);
}

std::optional<InSituHandOffWatcher::Part> InSituHandOffWatcher::part(QPointF q) const {
    if (view_->phase() == InSituHandOffState::Phase::hidden) {
        return std::nullopt;
    }
    const bool grownPill = view_->phase() == InSituHandOffState::Phase::expanded;
    for (const auto p : {Part::face, Part::send}) {
        if (p == Part::send && !grownPill) {
            continue;
        }
        const QPointF centre(button_.x() + InSituHandOffState::offset(p, view_->growsLeft()),
                             button_.y());
        if (QLineF(centre, q).length() <= InSituHandOffState::size / 2) {
            return p;
        }
    }
    return std::nullopt;
}

void InSituHandOffWatcher::readSelection(std::function<void(std::optional<InSituSelection>)> done) {
    if (selection_ || !copyable_ || !app_ || !deps_.copy) {
        done(selection_);
        return;
    }
    if (copying_) {
        copying_->push_back(std::move(done));
        return;
    }
    copying_ = std::make_shared<std::vector<std::function<void(std::optional<InSituSelection>)>>>();
    copying_->push_back(std::move(done));
    auto waiters = copying_;
    const auto pid = app_->pid;
    std::weak_ptr<bool> alive = alive_;
    deps_.copy(pid, pressTime_, [alive, waiters, pid](std::optional<std::string> text) {
        if (auto a = alive.lock(); !a || !*a) {
            return;
        }
        std::optional<InSituSelection> s;
        if (InSituSelectionReader::worthHanding(text)) {
            s = InSituSelection{pid, trimmedText(*text), {}, {}, {}, false};
        }
        for (auto& w : *waiters) {
            w(s);
        }
    });
}

void InSituHandOffWatcher::expand(bool typing) {
    if (expanding_ && !typing) {
        return;
    }
    const auto id = selectionID_;
    expanding_ = true;
    readSelection([this, id, typing](std::optional<InSituSelection> read) {
        if (selectionID_ != id || phase_ != Phase::waiting) {
            return;
        }
        if (!selection_) {
            selection_ = std::move(read);
        }
        expanding_ = false;
        if (view_->phase() != InSituHandOffState::Phase::expanded) {
            view_->setPhase(InSituHandOffState::Phase::expanded);
            if (auto* s = surface_.get()) {
                s->setIgnoresMouse(false);
                s->setTakesKeys(true);
            }
            note("hand-off: expanded",
                 {{"read", selection_.has_value()}, {"by", typing ? "typing" : "pointer"}});
        }
        // The field gets the keys that follow; the grab lets go once the window has them.
        if (typing) {
            if (auto* s = surface_.get(); s && !s->isKey()) {
                s->takeKeys();
            }
        }
    });
}

void InSituHandOffWatcher::fold() {
    if (phase_ != Phase::waiting) {
        return;
    }
    note("hand-off: folded", {{"after", 1.5}});
    if (auto* s = surface_.get()) {
        s->setIgnoresMouse(true);
        s->setTakesKeys(false);
        if (s->holdsKeys()) {
            s->giveKeysBack();
        }
    }
    view_->setPhase(InSituHandOffState::Phase::shown);
}

void InSituHandOffWatcher::send(Part from) {
    if (phase_ != Phase::waiting) {
        return;
    }
    std::optional<std::string> question;
    if (view_->phase() == InSituHandOffState::Phase::expanded) {
        question = view_->draft();
    }
    hand(std::move(question), from);
    putAway(true, std::nullopt);
}

void InSituHandOffWatcher::hand(std::optional<std::string> asking, Part from) {
    if (phase_ != Phase::waiting) {
        return;
    }
    const auto captured = selection_;
    const QRectF card = view_->pill(button_);
    if (view_->phase() == InSituHandOffState::Phase::hidden) {
        view_->setPhase(InSituHandOffState::Phase::shown);
    }
    if (auto* s = surface_.get()) {
        s->setIgnoresMouse(true);
    }
    const QPointF dotCentre(button_.x() + InSituHandOffState::offset(from, view_->growsLeft()),
                            card.center().y());
    const QRectF dot(dotCentre - QPointF(14, 14), QSizeF(28, 28));
    std::weak_ptr<bool> alive = alive_;
    const bool hopped =
        dockHop && dockHop->send(hopKey, *collapse_, card, dot, std::nullopt, false, [this, alive] {
            if (auto a = alive.lock(); a && *a) {
                closePanel();
            }
        });
    if (!hopped) {
        hideButton();
    }
    auto deliver = [this, alive, asking = std::move(asking)](std::optional<InSituSelection> handed,
                                                             bool before) {
        if (auto a = alive.lock(); !a || !*a) {
            return;
        }
        note("hand-off: handed", {{"read", before ? "before" : "on the click"},
                                  {"length", handed ? characters(handed->text) : 0},
                                  {"asked", asking && !asking->empty()}});
        if (onSelection) {
            onSelection(std::move(handed), asking);
        }
    };
    if (captured) {
        deps_.timers->start(Duration(0), [deliver, captured] { deliver(captured, true); });
    } else {
        readSelection(
            [deliver](std::optional<InSituSelection> read) { deliver(std::move(read), false); });
    }
}

void InSituHandOffWatcher::dismiss(const std::string& why) {
    if (phase_ != Phase::waiting) {
        return;
    }
    if (view_->phase() == InSituHandOffState::Phase::expanded && !view_->draft().empty()) {
        return;
    }
    putAway(false, why);
}

void InSituHandOffWatcher::putAway(bool keepsButton, std::optional<std::string> why) {
    if (phase_ == Phase::waiting && why) {
        const bool expanded = view_->phase() == InSituHandOffState::Phase::expanded;
        note("hand-off: put away", {{"why", *why},
                                    {"shown", view_->phase() != InSituHandOffState::Phase::hidden},
                                    {"expanded", expanded}});
        const bool asked = surface_ && surface_->asked;
        if (expanded && (asked || !view_->draft().empty()) && deps_.analytics) {
            const char* reason = *why == "Escape"              ? "escape"
                                 : *why == "a click elsewhere" ? "click_elsewhere"
                                                               : "other";
            deps_.analytics->capture("selection_hand_off_cancelled", {{"reason", reason}});
        }
    }
    cancelTimer(looking_);
    cancelTimer(appearing_);
    cancelTimer(tracker_);
    expanding_ = false;
    selectionID_ = QUuid::createUuid();
    ++gesture_;
    copying_.reset();
    if (auto* s = surface_.get()) {
        s->asked = false;
        if (!s->ignoresMouse()) {
            s->setIgnoresMouse(true);
        }
        s->setTakesKeys(false);
    }
    view_->setHovered(std::nullopt);
    monitoring_ = false;
    if (activeObserver_ && deps_.activeWindows) {
        deps_.activeWindows->removeObserver(*activeObserver_);
    }
    activeObserver_.reset();
    if (desktopWatch_ && deps_.overlayWindows) {
        deps_.overlayWindows->unwatchDesktops(*desktopWatch_);
    }
    desktopWatch_.reset();
    if (!keepsButton) {
        hideButton();
    }
    phase_ = Phase::idle;
    selection_.reset();
    app_.reset();
    copyable_ = false;
    declined_.reset();
    updateKeys();
}

void InSituHandOffWatcher::hideButton() {
    if (view_->phase() == InSituHandOffState::Phase::hidden || collapse_->id()) {
        return;
    }
    view_->setPhase(InSituHandOffState::Phase::hidden);
    cancelTimer(hiding_);
    hiding_ = deps_.timers->start(hidesAfter, [this] {
        hiding_.reset();
        if (view_->phase() == InSituHandOffState::Phase::hidden && surface_) {
            surface_->hide();
        }
    });
}

void InSituHandOffWatcher::closePanel() {
    if (surface_) {
        surface_->hide();
    }
    view_->setPhase(InSituHandOffState::Phase::hidden);
}

} // namespace torvane::insitu

#include "moc_InSituHandOffWatcher.cpp" // NOLINT(bugprone-suspicious-include)
