// What happens to the item at the pointer once it is there: its card opens, the user runs,
// answers, replies or opens something, or dismisses it, or its time runs out. Each ends the
// showing once with its outcome, clears the pointer and gives it to what waited.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"

#include <QPointer>

namespace torvane::overlays {

using contracts::ExecutionStatus;
using contracts::OverlayDismissMethod;
using contracts::Suggestion;
using contracts::SuggestionClose;
using contracts::SuggestionPhase;
using contracts::SuggestionSurface;
using State = suggestions::SuggestionActionState;

void CursorInteractionModel::presentDetail() {
    if (!isInvoked_ || isDetailPresented_ || isLooking_) {
        return;
    }
    if (remindsToTurnOn()) {
        home_.analytics().capture("paused_reminder_opened", {{"surface", "cursor"}});
    } else {
        home_.analytics().capture("pill_opened",
                                  {{"chatId", activeChatID().value_or("")}, {"surface", "cursor"}});
    }
    // An open card never times out.
    cancelDismissal();
    if (activeItem_) {
        if (const auto* s = std::get_if<CursorItem::Suggestion>(&activeItem_->value)) {
            chat().markRead(s->suggestion.id, s->suggestion.updatedAt, SuggestionSurface::cursor);
        } else if (const auto* n = std::get_if<CursorItem::Note>(&activeItem_->value)) {
            chat().markRead(n->suggestion.id, n->suggestion.updatedAt, SuggestionSurface::cursor);
        } else if (const auto* e = std::get_if<CursorItem::Execution>(&activeItem_->value);
                   e && e->execution.completedAt) {
            chat().markRead(e->execution.chatId, *e->execution.completedAt,
                            SuggestionSurface::cursor);
        }
    }
    setIsDetailPresented(true);
    if (presentation_) {
        presentation_->expanded = true;
    }
}

std::function<void()> CursorInteractionModel::acted(OverlayOutcome outcome) {
    if (presentation_) {
        presentation_->acted = outcome;
    }
    std::weak_ptr<bool> alive = alive_;
    const auto revision = presentationRevision_;
    return [this, alive, revision] {
        const auto held = alive.lock();
        if (!held || !*held || presentationRevision_ != revision || !presentation_) {
            return; // that showing has ended
        }
        presentation_->acted.reset();
    };
}

OverlayContext CursorInteractionModel::context() {
    OverlayContext c;
    c.chatID = activeChatID();
    c.presentedIn = PresentedIn::cursor;
    auto* self = this;
    std::weak_ptr<bool> alive = alive_;
    c.acted = [self, alive](OverlayOutcome outcome) -> std::function<void()> {
        const auto held = alive.lock();
        if (!held || !*held) {
            return [] {};
        }
        return self->acted(outcome);
    };
    return c;
}

void CursorInteractionModel::acceptFromMenu() {
    if (!isDetailPresented_) {
        return;
    }
    if (const auto s = activeSuggestion()) {
        perform(*s);
    } else {
        dismiss(OverlayOutcome::other);
    }
}

void CursorInteractionModel::perform(const Suggestion& suggestion) {
    // The walkthrough's suggestion offers its run at once: the feed's state skips its check.
    const auto state = suggestionsModel().action(suggestion);
    switch (state) {
    case State::executing:
    case State::checkingAccess:
        return;
    case State::execute:
        runIntoDock(suggestion);
        return;
    case State::checkAccess:
    case State::grantAccess:
        break;
    }
    ++actionGeneration_;
    if (state == State::grantAccess) {
        // The user may take a while to grant it.
        cancelDismissal();
    }
    setActionError(std::nullopt);
    QPointer<CursorInteractionModel> self(this);
    const auto generation = actionGeneration_;
    const auto revision = presentationRevision_;
    home_.analytics().task([self, generation, revision, suggestion]() -> identity::AppTask<void> {
        // Settles the access, then starts the run once it may.
        auto performing = self->suggestionsModel().perform(suggestion);
        const bool ok = co_await performing;
        if (ok || !self || self->actionGeneration_ != generation ||
            self->presentationRevision_ != revision || !self->holdsChat(suggestion.id)) {
            co_return;
        }
        self->setActionError(self->suggestionsModel().errorMessage().value_or(accessFailure));
    });
}

void CursorInteractionModel::runIntoDock(const Suggestion& suggestion) {
    // The card ends as run, and the run starts as a task of the user's action. The hop collapses
    // the card onto the button pressed (or into a dot), closes it and flies the dot into the
    // chat's row, which fills; without a hop, a frame, or with the hop busy, the card closes at
    // once.
    QPointer<CursorInteractionModel> self(this);
    const auto revision = presentationRevision_;
    const auto close = [self, revision] {
        // Unless the card showed something else meanwhile.
        if (self && self->presentationRevision_ == revision) {
            self->dismiss(OverlayOutcome::run);
        }
    };
    const auto frames = cardFrames ? cardFrames() : std::nullopt;
    const bool sent = dockHop_ && frames &&
                      dockHop_->send(suggestion.id, *collapse_, frames->card, frames->onto,
                                     suggestion.id, true, close);
    if (!sent) {
        dismiss(OverlayOutcome::run);
    }
    auto* feed = &suggestionsModel();
    QPointer<suggestions::SuggestionsModel> guard(feed);
    home_.analytics().task([guard, suggestion]() -> identity::AppTask<void> {
        if (!guard) {
            co_return;
        }
        auto running = guard->perform(suggestion);
        co_await running;
    });
}

void CursorInteractionModel::endPresentation(OverlayOutcome outcome) {
    if (!presentation_) {
        return;
    }
    auto record = std::move(*presentation_);
    presentation_.reset();
    record.chatID = activeChatID();
    record.kind = kindOfItem();
    record.end(outcome, home_.analytics(), *deps_.clock);
}

void CursorInteractionModel::dismiss(OverlayOutcome outcome) {
    endPresentation(outcome);
    ++presentationRevision_;
    ++actionGeneration_;
    cancelDismissal();
    setActionError(std::nullopt);
    setIsDetailPresented(false);
    setIsInvoked(false);
    setIsLooking(false);
    setKeepsPreviewVisible(false);
    setItem(std::nullopt);
    if (!showDeferredExecution()) {
        showDeferredSuggestion();
    }
}

bool CursorInteractionModel::showDeferredExecution() {
    if (!deferredExecutionChatID_) {
        return false;
    }
    const auto chatID = std::move(*deferredExecutionChatID_);
    deferredExecutionChatID_.reset();
    if (const auto thread = chat().thread(chatID); thread && thread->inputRequest) {
        showInput(chatID, *thread->inputRequest);
    } else {
        const auto run = home_.executions().firstExecution(chatID);
        if (!run ||
            (run->status != ExecutionStatus::succeeded && run->status != ExecutionStatus::failed)) {
            return false;
        }
        showExecution(*run);
    }
    return isInvoked_;
}

void CursorInteractionModel::showDeferredSuggestion() {
    if (!deferredSuggestionID_) {
        return;
    }
    const auto id = std::move(*deferredSuggestionID_);
    deferredSuggestionID_.reset();
    const auto* s = suggestionsModel().suggestion(id);
    if (s && s->state.phase == SuggestionPhase::shown) {
        showLiveSuggestion(Suggestion(*s));
    }
}

void CursorInteractionModel::dismissOverlay(OverlayDismissMethod method) {
    if (!isInvoked_) {
        return;
    }
    std::optional<Suggestion> toClose;
    if (method == OverlayDismissMethod::closeButton) {
        if (const auto s = activeSuggestion()) {
            if (const auto* current = suggestionsModel().suggestion(s->id)) {
                // A reject while the suggestion checks its access or runs is ignored altogether
                // (its control shows disabled then); the walkthrough's only while it runs.
                if (current->state.close == SuggestionClose::reject &&
                    suggestions::isBusy(suggestionsModel().action(*current))) {
                    return;
                }
                toClose = *current;
            }
        }
    }
    trackDismissal(method);
    dismiss(outcomeOf(method, toClose && toClose->state.close == SuggestionClose::reject));
    if (!toClose) {
        return;
    }
    QPointer<CursorInteractionModel> self(this);
    const auto revision = presentationRevision_;
    home_.analytics().task([self, revision, s = *toClose]() -> identity::AppTask<void> {
        auto closing = self->home().close(s);
        const bool closed = co_await closing;
        if (closed || !self || self->presentationRevision_ != revision || self->isInvoked_) {
            co_return;
        }
        // The runtime refused the reject: while nothing else took the pointer and the feed
        // still offers the suggestion for rejection, it comes back with its card open.
        const auto* current = self->suggestionsModel().suggestion(s.id);
        if (!current || current->state.close != SuggestionClose::reject) {
            co_return;
        }
        self->invoke(Suggestion(*current));
        self->presentDetail();
        self->setActionError(self->suggestionsModel().errorMessage());
    });
}

void CursorInteractionModel::trackDismissal(OverlayDismissMethod method) {
    if (remindsToTurnOn()) {
        home_.analytics().capture(
            "paused_reminder_dismissed",
            {{"method", contracts::jsonString(method)}, {"surface", "cursor"}});
        return;
    }
    suggestionsModel().track(contracts::UIEventParameters::overlayDismissed(
        SuggestionSurface::cursor, method, activeChatID()));
}

void CursorInteractionModel::scheduleDismissal(std::optional<int> seconds) {
    cancelDismissal();
    if (keepsPreviewVisible_) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    dismissTimer_ = deps_.timers->start(std::chrono::seconds(seconds.value_or(fadeAfterSeconds)),
                                        [this, alive] {
                                            const auto held = alive.lock();
                                            if (!held || !*held) {
                                                return;
                                            }
                                            dismissTimer_.reset();
                                            trackDismissal(OverlayDismissMethod::timeout);
                                            dismiss(OverlayOutcome::timeout);
                                        });
}

void CursorInteractionModel::cancelDismissal() {
    if (dismissTimer_) {
        deps_.timers->cancel(*dismissTimer_);
        dismissTimer_.reset();
    }
}

} // namespace torvane::overlays
