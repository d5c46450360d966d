// The session's Home peek: the one controller with its hooks into the session, the paths that
// open the Home through it, and the on-demand ask.

#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/session/AppSession.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/ActiveWindowMonitor.h"

#include <QPointer>
#include <unistd.h>

namespace torvane::session {

namespace {

// The window the user was working in: the active window when another app owns it, with its
// bounds; none while the app's own window, or none, is active.
std::optional<home::peek::HomePeek::Back> windowToAskAbout() {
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
            return home::peek::HomePeek::Back{*active.pid, QRectF(b.x, b.y, b.width, b.height)};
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
        // The ask is about the window the user was in: it comes to the front again (the dock's
        // press may have taken it), the peek opens once it is there, and closing the peek
        // while it has the keys returns to it.
        if (auto back = windowToAskAbout()) {
            peek_->setBack(back);
            peek_->raise(*back);
            peek_->ask(back->pid, [] {});
            return;
        }
    }
    peek_->ask(false);
}

} // namespace torvane::session
