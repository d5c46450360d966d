// The session's first-suggestion walkthrough: the one model over the pointer, the dock and the
// peek, its resumption after a relaunch, and the hand-off's report to it.

#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/session/AppSession.h"
#include "platform/desktop/DesktopBackends.h"

#include <QPointer>

namespace torvane::session {

using namespace std::chrono_literals;
using onboarding::walkthrough::FirstSuggestionOnboardingModel;

void AppSession::makeWalkthrough() {
    // Whether a mark's window is on the desktop the user is on is the window manager's word.
    onboarding::anchors::FirstSuggestionAnchors::shared().setDesktop(
        platform::desktopBackends().overlayWindows);
    FirstSuggestionOnboardingModel::Dependencies deps;
    deps.analytics = &analytics_;
    deps.clock = deps_.clock;
    // The dock beat and the ask timer count on the continuous clock.
    deps.timers = continuousTimers_;
    deps.screens = deps_.screens;
    walkthrough_ = std::make_unique<FirstSuggestionOnboardingModel>(*cursor_, *dock_, defaults_,
                                                                    std::move(deps));
    walkthrough_->setPeek(peek_.get());
    walkthrough_->setDockHop(dockHop_.get());
    // The show-me step: its document's panel is the shell's to make (it needs the engine).
    onboarding::showme::ShowMeDemo::Dependencies showMe;
    showMe.timers = continuousTimers_;
    showMe.speed = tourSpeed_;
    showMe.screens = deps_.screens;
    showMe_ = std::make_unique<onboarding::showme::ShowMeDemo>(std::move(showMe));
    // A selection of the document's comment offers the real hand-off button.
    showMe_->handOff = handOff_.get();
}

identity::AppTask<void> AppSession::resumeWalkthrough() {
    QPointer<AppSession> self(this);
    auto synced = syncSuggestionOnboarding();
    co_await synced;
    if (!self || ending_) {
        co_return;
    }
    auto loaded = suggestions_->load();
    co_await loaded;
    if (!self || ending_) {
        co_return;
    }
    auto settled = sleep(300ms);
    co_await settled;
    if (self && !self->ending_) {
        self->walkthrough_->resumeAfterRelaunch();
    }
}

void AppSession::handedToWalkthrough() {
    if (walkthrough_) {
        walkthrough_->handedOff();
    }
}

void AppSession::handedChatToWalkthrough(const std::string& chatID) {
    // A chat made after the user moved on belongs to no step of the walkthrough.
    if (walkthrough_ && walkthrough_->phase() == onboarding::walkthrough::Phase::selectSend) {
        walkthrough_->setHandedChatID(chatID);
    }
}

} // namespace torvane::session
