// The hand-off of a selection: the watcher made with the session's hop and the desktop's input,
// its hooks, and the chat a hand-over starts.

#include "Torvane/capture/InputEventTap.h"
#include "Torvane/capture/RunningApps.h"
#include "Torvane/chat/ChatModel.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/suggestions/JustInTimeModel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/selection/SelectionDesktop.h"

#include <QPointer>
#include <QTextBoundaryFinder>
#include <mutex>

namespace torvane::session {

namespace {

using insitu::InSituHandOffWatcher;
using Read = insitu::InSituSelectionReader::Read;

// The display's selection and pointer shape on a connection of their own, made the first time
// either is asked (on any thread): the hand-off works only for a signed-in user, so an app that
// shows its sign-in screen keeps no connection for it.
class SelectionOnDemand {
public:
    platform::selection::SelectionDesktop* get() {
        std::call_once(once_, [this] { desktop_ = platform::selection::SelectionDesktop::x11(); });
        return desktop_.get();
    }

private:
    std::once_flag once_;
    std::unique_ptr<platform::selection::SelectionDesktop> desktop_;
};

int characterCount(const std::string& text) {
    const auto s = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

identity::AppTask<void> readOn(std::shared_ptr<insitu::InSituQueue> queue, std::int32_t pid,
                               insitu::InSituSelectionReader::Options options,
                               std::function<void(Read)> done) {
    Read read = insitu::InSituSelectionReader::Nothing{};
    try {
        auto reading = queue->run<Read>([pid, options](const platform::ax::Accessibility* ax) {
            return ax ? insitu::InSituSelectionReader::selection(*ax, pid, options)
                      : Read(insitu::InSituSelectionReader::Nothing{});
        });
        read = co_await reading;
    } catch (...) {
        // A read that failed saw nothing.
    }
    done(std::move(read));
}

identity::AppTask<void> copyOn(std::shared_ptr<insitu::InSituQueue> queue,
                               std::shared_ptr<SelectionOnDemand> desktop, std::int32_t pid,
                               std::uint32_t pressTime,
                               std::function<void(std::optional<std::string>)> done) {
    std::optional<std::string> text;
    try {
        auto copying = queue->run<std::optional<std::string>>(
            [desktop, pid, pressTime](const platform::ax::Accessibility*) {
                auto* primary = desktop->get();
                return primary ? primary->primary(pid, pressTime, InSituHandOffWatcher::copyWait)
                               : std::nullopt;
            });
        text = co_await copying;
    } catch (...) {
        // Nothing was copied.
    }
    done(std::move(text));
}

} // namespace

bool AppSession::handOffEnabled() const {
    return phase_ == AppPhase::ready && hasCompletedOnboarding_ && recorderIsRecording() &&
           !(walkthrough_ && walkthrough_->isPresented());
}

void AppSession::makeHandOff(std::shared_ptr<runtime::TimerSource> timers) {
    InSituHandOffWatcher::Dependencies d;
    d.timers = std::move(timers);
    const auto desktop = inSituDesktop_;
    d.pointer = [pointer = desktop.pointer]() -> std::optional<QPointF> {
        if (!pointer) {
            return std::nullopt;
        }
        const auto p = pointer();
        return p ? std::optional(QPointF(p->x, p->y)) : std::nullopt;
    };
    d.frontApp = [desktop]() -> std::optional<InSituHandOffWatcher::App> {
        const auto pid = desktop.frontWindows ? desktop.frontWindows->frontmostPID() : std::nullopt;
        if (!pid) {
            return std::nullopt;
        }
        // On the GUI thread at every release: the process's own facts, not the bus.
        const auto app = capture::applicationOf(*pid, desktop.capture);
        return InSituHandOffWatcher::App{*pid, app ? app->bundleIdentifier : std::nullopt};
    };
    d.ownPID = desktop.capture.ownPID;
    d.excluded = [](const std::optional<std::string>& identifier) {
        return capture::isExcludedApp(identifier);
    };
    d.trusted = [permissions = desktop.capture.permissions] {
        return !permissions || permissions->accessibilityGranted();
    };
    if (desktop.text) {
        d.read = [queue = desktop.text](std::int32_t pid,
                                        insitu::InSituSelectionReader::Options options,
                                        std::function<void(Read)> done) {
            readOn(queue, pid, options, std::move(done));
        };
    }
    d.screens = desktop.screens;
    d.activeWindows = desktop.capture.activeWindows;
    d.analytics = &analytics_;
    if (deps_.handOffDesktop) {
        deps_.handOffDesktop(d);
    } else if (!deps_.inSituDesktop) {
        // The desktop's own: its raw input, the pointer's shape and the PRIMARY selection, each
        // on a connection of its own (the shape is asked on the listener's thread).
        d.input = &capture::InputEventTap::shared();
        d.overlayWindows = platform::desktopBackends().overlayWindows;
        d.keys = platform::desktopBackends().textKeyGrab;
        auto shapes = std::make_shared<SelectionOnDemand>();
        auto primary = std::make_shared<SelectionOnDemand>();
        d.onText = [shapes] {
            auto* desktop = shapes->get();
            return desktop && InSituHandOffWatcher::isIBeam(desktop->cursorName());
        };
        if (desktop.locator) {
            d.copy = [queue = desktop.locator,
                      primary](std::int32_t pid, std::uint32_t pressTime,
                               std::function<void(std::optional<std::string>)> done) {
                copyOn(queue, primary, pid, pressTime, std::move(done));
            };
        }
    }
    handOff_ = std::make_unique<InSituHandOffWatcher>(std::move(d));
    QPointer<AppSession> self(this);
    QPointer<suggestions::JustInTimeModel> model(justInTime_.get());
    handOff_->isOn = [model] { return model && model->handsOffSelection(); };
    handOff_->isEnabled = [self] { return self && self->handOffEnabled(); };
    handOff_->dockHop = dockHop_.get();
    handOff_->onSelection = [self](std::optional<insitu::InSituSelection> selection,
                                   std::optional<std::string> asking) {
        if (self) {
            self->handed(std::move(selection), std::move(asking));
        }
    };
    justInTime_->onHandOffChanged = [self] {
        if (self && self->handOff_) {
            self->handOff_->sync();
        }
    };
}

void AppSession::handed(std::optional<insitu::InSituSelection> selection,
                        std::optional<std::string> asking) {
    if (!selection) {
        dockHop_->fade(InSituHandOffWatcher::hopKey);
        return;
    }
    const bool asked = asking && !insitu::trimmedText(*asking).empty();
    std::string value;
    if (const auto app = capture::applicationOf(selection->pid, inSituDesktop_.capture);
        app && app->bundleIdentifier) {
        value = *app->bundleIdentifier;
    }
    analytics_.capture("selection_handed",
                       identity::Properties{{"value", value},
                                            {"length", characterCount(selection->text)},
                                            {"asked", asked}});
    auto message = insitu::InSituSelection::message(asking, selection->text);
    [](QPointer<AppSession> self, std::string message) -> identity::AppTask<void> {
        auto flew = std::make_shared<bool>(false);
        auto queued = [self, flew](const chat::PendingChatMessage&, const std::string& chatID) {
            *flew = true;
            if (!self) {
                return;
            }
            self->dockHop_->hop(InSituHandOffWatcher::hopKey, chatID);
            self->handedChatToWalkthrough(chatID);
        };
        bool sent = false;
        try {
            auto starting =
                self->chats_->start(std::move(message), true, chat::PresentedIn::highlight, queued);
            sent = co_await starting;
        } catch (...) {
            sent = false;
        }
        if (!sent && !*flew && self) {
            self->dockHop_->fade(InSituHandOffWatcher::hopKey);
        }
    }(QPointer<AppSession>(this), std::move(message));
    handedToWalkthrough();
}

} // namespace torvane::session
