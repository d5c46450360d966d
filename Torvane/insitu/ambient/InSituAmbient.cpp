#include "Torvane/insitu/ambient/InSituAmbient.h"

#include "Torvane/capture/InputEventTap.h"
#include "Torvane/capture/RunningApps.h"
#include "Torvane/insitu/mark/InSituMarker.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/insitu/reading/InSituFrontRead.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/suggestions/JustInTimeModel.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace torvane::insitu {

namespace json = boost::json;

InSituAmbient::InSituAmbient(suggestions::JustInTimeModel& justInTime, InSituOverlay& overlay,
                             InSituMarker& marker, AmbientMarks& settings,
                             Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , justInTime_(justInTime)
    , overlay_(overlay)
    , marker_(marker)
    , settings_(settings)
    , deps_(std::move(dependencies)) {
    if (!deps_.ownWindowIsKey) {
        // The window server's word where it gives one: the toolkit may still hold one of our
        // windows key after the keys went to the app the user types in, and Escape typed
        // there would be left to a window that never hears it.
        deps_.ownWindowIsKey = [capture = deps_.desktop.capture] {
            if (capture.windows) {
                if (const auto pid = capture.windows->keyboardFocusPID()) {
                    return *pid == capture.ownPID;
                }
            }
            return QGuiApplication::focusWindow() != nullptr;
        };
    }
    glow_ = std::make_unique<InSituGlow>(deps_.glow);
    QPointer<InSituAmbient> self(this);
    settings_.onToggle = [self] {
        if (self) {
            self->ambientToggled();
        }
    };
}

InSituAmbient::~InSituAmbient() {
    *alive_ = false;
    // The listener goes with this object: nothing of it may run on a freed one.
    listen(false);
}

void InSituAmbient::fail(std::optional<std::uint32_t> over) {
    const auto app = capture::frontmostApplication(deps_.desktop.capture);
    InSituDebug::note(failed,
                      json::object{{"front", app && !app->name.empty() ? app->name : "nothing"},
                                   {"enabled", isEnabled && isEnabled()},
                                   {"asked", over ? std::to_string(*over) : "the front one"}});
}

void InSituAmbient::ask(std::optional<std::uint32_t> over) {
    if (!isEnabled || !isEnabled() || overlay_.isShowingMock()) {
        fail(over);
        return;
    }
    const auto app = capture::frontmostApplication(deps_.desktop.capture);
    if (!app || app->pid == deps_.desktop.capture.ownPID) {
        fail(over);
        return;
    }
    const auto front = InSituText::frontWindow(app->pid, deps_.desktop);
    if (!front || (over && *over != front->id)) {
        fail(over);
        return;
    }
    // An app nothing of which is read, or the recorder paused: nothing read, sent or drawn, not
    // even the glow. The pass asks again after its own read.
    if (InSituFrontRead::holdsBack(*app, deps_.desktop, deps_.paused)) {
        InSituDebug::note("not asked: a privacy exclusion or the pause holds the window back",
                          json::object{{"why", std::string(why)}});
        return;
    }
    if (!tap_) {
        listen(true);
    }
    if (justInTime_.glowsOnAsk()) {
        glow_->show(front->id);
    }
    auto screen = std::to_string(front->id) + " " + front->title;
    InSituDebug::note("asked", json::object{{"screen", screen}, {"why", std::string(why)}});
    marking_.emplace(run(*app, std::move(screen)));
}

identity::AppTask<void> InSituAmbient::run(capture::RunningApp app, std::string screen) {
    QPointer<InSituAmbient> self(this);
    const auto generation = ++generation_;
    QPointer<InSituMarker> marker(&marker_);
    {
        auto pass = marker_.mark(std::move(app), std::move(screen), why, true);
        co_await pass;
    }
    if (!self || !marker || self->generation_ != generation) {
        co_return;
    }
    // While the runtime still answers the glow stays until the Ask is cleared.
    if (!marker->asking()) {
        self->glow_->finish();
    }
}

void InSituAmbient::listen(bool on) {
    if (!on) {
        if (tap_ && deps_.input) {
            deps_.input->unsubscribe(*tap_);
        }
        tap_.reset();
        return;
    }
    if (tap_ || !deps_.input) {
        return;
    }
    // The listener's thread passes on only that Escape went down.
    QPointer<InSituAmbient> self(this);
    auto alive = alive_;
    tap_ = deps_.input->subscribe([self, alive](const capture::CapturedInputEvent& event) {
        if (!*alive || !event || event->type != platform::input::InputEventType::keyDown ||
            event->keysym != escapeKeysym) {
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self) {
                    self->escaped();
                }
            },
            Qt::QueuedConnection);
    });
}

void InSituAmbient::escaped() {
    if (!justInTime_.asked() || deps_.ownWindowIsKey()) {
        return;
    }
    const auto app = capture::frontmostApplication(deps_.desktop.capture);
    if (app && app->pid == deps_.desktop.capture.ownPID) {
        return;
    }
    if (onEscape) {
        onEscape();
    }
    clear();
}

void InSituAmbient::clear() {
    glow_->hide();
    listen(false);
    if (justInTime_.asked()) {
        if (!settings_.isOn()) {
            marker_.forget();
        }
        justInTime_.setAsked(false);
    }
}

void InSituAmbient::reset() {
    clear();
    marker_.forget();
}

void InSituAmbient::ambientToggled() {
    if (!settings_.isOn() && !justInTime_.asked()) {
        marker_.forget();
    }
    // Starts the reveal over a marked window, or stops it; then the notes and the stacking.
    overlay_.ambientChanged();
    if (justInTime_.onShowsChanged) {
        justInTime_.onShowsChanged();
    }
}

} // namespace torvane::insitu

#include "moc_InSituAmbient.cpp" // NOLINT(bugprone-suspicious-include)
