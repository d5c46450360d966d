// The session's Home peek: the one controller with its hooks into the session, the paths that
// open the Home through it, and the on-demand ask.

#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/insitu/ambient/InSituAmbient.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/session/AppSession.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/ActiveWindowMonitor.h"

#include <QPointer>
#include <unistd.h>

namespace torvane::session {

namespace {

// The window the user was working in: the active window when another app owns it, with its
// bounds and its number; none while the app's own window, or none, is active.
struct AskedAbout {
    home::peek::HomePeek::Back back;
    std::uint32_t window = 0;
};

std::optional<AskedAbout> windowToAskAbout() {
    const auto& desktop = platform::desktopBackends();
    if (!desktop.activeWindows || !desktop.windows) {
        return std::nullopt;
    }
    const auto active = desktop.activeWindows->current();
    if (!active.window || !active.pid || *active.pid == ::getpid()) {
        return std::nullopt;
    }
    const auto list = desktop.windows->windowList(platform::windows::onScreenOnly, 0);
    if (!list) {
        return std::nullopt;
    }
    for (const auto& info : *list) {
        if (info.number == active.window && info.bounds) {
            const auto& b = *info.bounds;
            return AskedAbout{
                home::peek::HomePeek::Back{*active.pid, QRectF(b.x, b.y, b.width, b.height)},
                *active.window};
        }
    }
    return std::nullopt;
}

} // namespace

void AppSession::makePeek() {
    home::peek::HomePeek::Dependencies deps;
    deps.timers = deps_.timers;
    peek_ = std::make_unique<home::peek::HomePeek>(std::move(deps));
    peek_->setModel(home_.get());
    peek_->setDockHop(dockHop_.get());
    // Each hook holds the session weakly.
    QPointer<AppSession> self(this);
    peek_->onShowWindow = [self] {
        if (self) {
            self->requestHome();
        }
    };
}

void AppSession::openHome() {
    peek_->show();
}

void AppSession::ask(bool toggles) {
    if (phase_ != AppPhase::ready || !hasCompletedOnboarding_) {
        return;
    }
    // During the walkthrough only its step "click Ask" asks, over the Home, unless the peek is
    // already open here.
    if (walkthrough_->isPresented()) {
        if (walkthrough_->moment() == onboarding::walkthrough::Moment::clickAsk &&
            !peek_->isPeekingHere()) {
            peek_->ask(true);
        }
        return;
    }
    if (toggles) {
        if (peek_->isPeekingHere()) {
            peek_->close();
            return;
        }
        QPointer<AppSession> self(this);
        const auto asked = insitu::InSituText::askedWindow(inSituDesktop_);
        // The window under the pointer on another display than the front window's: it comes
        // forward, marked once it is active, and closing the peek returns to the front window.
        if (const auto* pointer = std::get_if<insitu::InSituText::AskedPointer>(&asked)) {
            const auto& [backPID, backBounds] = pointer->back;
            peek_->setBack(home::peek::HomePeek::Back{
                backPID, QRectF(backBounds.x, backBounds.y, backBounds.width, backBounds.height)});
            const auto& b = pointer->bounds;
            peek_->raiseThenAsk({pointer->pid, QRectF(b.x, b.y, b.width, b.height)}, pointer->id,
                                [self, id = pointer->id] {
                                    if (self) {
                                        self->askForMarks(id);
                                    }
                                });
            return;
        }
        if (std::holds_alternative<insitu::InSituText::AskedNothing>(asked)) {
            peek_->ask(false);
            return;
        }
        // The ask is about the window the user was in: it is marked and the peek opens while it
        // is the active one, and closing the peek while it has the keys returns to it.
        if (auto about = windowToAskAbout()) {
            peek_->setBack(about->back);
            peek_->raiseThenAsk(about->back, about->window, [self] {
                if (self) {
                    self->askForMarks(std::nullopt);
                }
            });
            return;
        }
    }
    askForMarks(std::nullopt);
    peek_->ask(false);
}

void AppSession::askForMarks(std::optional<std::uint32_t> windowID) {
    const auto shows =
        deps_.justInTimeShows ? deps_.justInTimeShows() : contracts::JustInTimeShows::list;
    // Marks over the window, unless the peek is already up here.
    if (!peek_->isPeekingHere() && shows == contracts::JustInTimeShows::window) {
        ambient_->ask(windowID);
    }
    // In the list the peek's right-now row shows what the watcher finds.
    if (shows == contracts::JustInTimeShows::list) {
        home_->justInTimeWatcher().askNow();
    }
    justInTime_->setAsked(true);
}

} // namespace torvane::session
