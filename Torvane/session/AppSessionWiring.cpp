// The callbacks through which the feature models reach one another, filled once when the session
// is built. They hold the session and the other models weakly: a callback whose target is gone
// does nothing and answers nothing, false or none. Grouped as the models meet: runs, results,
// suggestions and chats; meetings and screen recording; windows, the dock, the Home peek and the
// profile; the first-suggestion walkthrough and its show-me.

#include "Torvane/session/AppSession.h"

#include "platform/apps/SensitiveApps.h"

namespace torvane::session {

void AppSession::wireModels() {
    // ---- runs, results, suggestions and chats ----
    // The chat model asks nothing of the others; its two callbacks (a new question of the agent,
    // changed threads) go to the pointer overlay, and the run and suggestion models ask it about
    // threads and answered questions. Each is filled here with the model that takes it. The
    // permissions model's Full Disk Access changes go to the suggestion feed, filled here with
    // it (on Linux the answer never changes: every file the user may read is readable).

    // ---- meetings and screen recording ----
    // Reminders only once the user is signed in and set up. How a reminder shows (the pointer
    // overlay's card) comes with the pointer overlay; until then none is shown.
    pausedReminder_->isEnabled = [this] {
        return phase_ == AppPhase::ready && hasCompletedOnboarding_;
    };

    // The pointer overlay's "turn on" resumes recording through the permissions model, and
    // opens the Home peek when a capture permission is missing; filled here with the overlay.

    // ---- windows, the dock, the Home peek and the profile ----

    // ---- the first-suggestion walkthrough and its show-me ----

    // ---- privacy ----
    // What the user excluded, and what the host always protects, is never read: every reader of
    // other apps asks the one predicate these feed, before it reads (platform/apps).
    connect(privacy_.get(), &permissions::PrivacyModel::snapshotChanged, this, [this] {
        platform::apps::setUserExclusions(
            permissions::PrivacyModel::exclusionsOf(privacy_->snapshot()));
    });
}

} // namespace torvane::session
