// What moves the walkthrough on while the user works in the live interface: the hand-off, the
// dock beat, the ask timer, the Home opened from the peek and the thread watch, and the
// suggestion at the pointer. Each watcher belongs to a range of moments, checks the moment again
// before it acts, and is released when its step is left.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"

#include <QMetaObject>
#include <algorithm>

namespace torvane::onboarding::walkthrough {

namespace {

runtime::TimerSource::Duration wait(std::chrono::milliseconds ms) {
    return std::chrono::duration_cast<runtime::TimerSource::Duration>(ms);
}

// The Home's item of that id.
const home::HomeItem* itemWithID(home::HomeModel& home, const std::string& id) {
    const auto& items = home.items();
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const home::HomeItem& i) { return i.id == id; });
    return found != items.end() ? &*found : nullptr;
}

} // namespace

// ---- the hand-off and the dock beat ------------------------------------------------------------

void FirstSuggestionOnboardingModel::handedOff() {
    if (moment_ != Moment::select) {
        return;
    }
    analytics_.action("handed_off");
    // The last step's suggestion is looked for while the user goes through the dock and Home.
    askForSuggestion();
    setMoment(Moment::landing);
    watchDock();
}

void FirstSuggestionOnboardingModel::watchDock() {
    stopDockBeat();
    std::weak_ptr<bool> alive = alive_;
    dockBeat_ = deps_.timers->start(wait(dockBeatDelay), [this, alive] {
        if (alive.expired()) {
            return;
        }
        dockBeat_.reset();
        if (moment_ != Moment::landing) {
            return;
        }
        setDockItem(std::string(openDock));
        setMoment(Moment::hoverRow);
        dockBeat();
    });
}

void FirstSuggestionOnboardingModel::dockBeat() {
    if (moment_ != Moment::hoverRow && moment_ != Moment::dockCard) {
        return;
    }
    // The chat's id comes a little after the hand-off; until then the beat waits.
    if (handedChatID_) {
        const auto target = *handedThreadID();
        const auto open = dock_.openItem();
        // At `hoverRow` the user has to hover the task's own row first.
        if (moment_ != Moment::hoverRow || (open && open->id() == target)) {
            if (dock_.walkthroughItemID() != target) {
                setDockItem(target);
            }
            // Pinned, the card stays open when the pointer leaves it.
            if (dock_.pinnedItemID() != target && dock_.hasCard(target)) {
                dock_.pin(QString::fromStdString(target));
            }
            if (moment_ == Moment::hoverRow) {
                setMoment(Moment::dockCard);
            }
        }
    }
    std::weak_ptr<bool> alive = alive_;
    dockBeat_ = deps_.timers->start(wait(dockBeatPoll), [this, alive] {
        if (alive.expired()) {
            return;
        }
        dockBeat_.reset();
        dockBeat();
    });
}

void FirstSuggestionOnboardingModel::stopDockBeat() {
    if (dockBeat_) {
        deps_.timers->cancel(*dockBeat_);
        dockBeat_.reset();
    }
}

// ---- the ask timer -----------------------------------------------------------------------------

void FirstSuggestionOnboardingModel::startAskTimer() {
    stopAskTimer();
    std::weak_ptr<bool> alive = alive_;
    askTimer_ = deps_.timers->start(wait(askInterval), [this, alive] {
        if (alive.expired()) {
            return;
        }
        askTimer_.reset();
        // The next tick first, so that a tick that ends the step stops the timer for good.
        startAskTimer();
        askTick();
    });
}

void FirstSuggestionOnboardingModel::stopAskTimer() {
    if (askTimer_) {
        deps_.timers->cancel(*askTimer_);
        askTimer_.reset();
    }
}

void FirstSuggestionOnboardingModel::askTick() {
    if (moment_ != Moment::clickAsk && moment_ != Moment::bar) {
        return;
    }
    // Open here: peeking, with its panel on the desktop the user is on.
    const bool open = peek_ && peek_->isPeekingHere();
    const auto wanted = open ? Moment::bar : Moment::clickAsk;
    if (moment_ == wanted) {
        return;
    }
    setMoment(wanted);
    setDockItem(open ? std::nullopt : std::optional<std::string>(openDock));
}

// ---- the Home and the thread -------------------------------------------------------------------

void FirstSuggestionOnboardingModel::openedHome() {
    if (moment_ != Moment::clickAsk && moment_ != Moment::bar) {
        return;
    }
    setMoment(Moment::clickThread);
    setDockItem(std::nullopt);
    watchThread();
}

void FirstSuggestionOnboardingModel::watchThread() {
    stopThreadWatch();
    if (!handedChatID_) {
        sawThread();
        return;
    }
    auto& home = this->home();
    const auto target = *handedThreadID();
    if (home.walkthroughThreadID() != target) {
        home.setWalkthroughThreadID(target);
        // The Home scrolls to the task's row.
        if (const auto* item = itemWithID(home, target)) {
            home.showInList(home::HomeItem(*item));
        }
    }
    if (home.showsThread() && home.selectedID() == target) {
        openedThread();
        return;
    }
    // One look at the next change of the thread pane, the selection or the joined chats.
    std::weak_ptr<bool> alive = alive_;
    const auto again = [this, alive] {
        if (alive.expired()) {
            return;
        }
        stopThreadWatch();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (moment_ == Moment::clickThread) {
                    watchThread();
                }
            },
            Qt::QueuedConnection);
    };
    threadWatch_.push_back(connect(&home, &home::HomeModel::showsThreadChanged, this, again));
    threadWatch_.push_back(connect(&home, &home::HomeModel::selectedIDChanged, this, again));
    threadWatch_.push_back(connect(&home.chat(), &chat::ChatModel::joinedChanged, this, again));
}

void FirstSuggestionOnboardingModel::stopThreadWatch() {
    for (const auto& link : threadWatch_) {
        disconnect(link);
    }
    threadWatch_.clear();
}

void FirstSuggestionOnboardingModel::sawThread() {
    show(Phase::proactive, "thread");
}

void FirstSuggestionOnboardingModel::openedThread() {
    setMoment(Moment::thread);
    home().setWalkthroughThreadID(std::nullopt);
}

void FirstSuggestionOnboardingModel::openHandedThread() {
    const auto target = handedThreadID();
    const auto* item = target ? itemWithID(home(), *target) : nullptr;
    if (!item) {
        show(Phase::proactive, "thread");
        return;
    }
    // Shown, selected and opened; the thread watch sees it open and moves on.
    home().navigate(home::HomeItem(*item));
}

// ---- the suggestion at the pointer -------------------------------------------------------------

void FirstSuggestionOnboardingModel::showAtPointer() {
    if (suggestion_) {
        offerAtPointer(*suggestion_);
    } else if (nothingFound_) {
        wrapUp();
    } else {
        cursor_.showWalkthroughLooking();
    }
}

void FirstSuggestionOnboardingModel::offerAtPointer(const contracts::Suggestion& suggestion) {
    // Kept up beside the pointer, with the reminder to right-click it.
    cursor_.showWalkthroughHint(suggestion);
}

void FirstSuggestionOnboardingModel::showFound(const contracts::Suggestion& suggestion) {
    if (phase() == Phase::idle) {
        return;
    }
    // Found early, it waits until the step begins.
    setSuggestion(suggestion);
    if (moment_ == Moment::pointer) {
        offerAtPointer(suggestion);
    }
}

void FirstSuggestionOnboardingModel::noSuggestion() {
    if (phase() == Phase::idle) {
        return;
    }
    setNothingFound(true);
    if (moment_ == Moment::pointer) {
        wrapUp();
    }
}

void FirstSuggestionOnboardingModel::detailChanged() {
    if (moment_ == Moment::pointer && cursor_.isDetailPresented()) {
        setMoment(Moment::suggestionOpen);
    }
}

} // namespace torvane::onboarding::walkthrough
