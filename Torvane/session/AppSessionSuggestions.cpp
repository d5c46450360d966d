// What the session does with the suggestion feed beside routing its events: holding suggestions
// back for the first-suggestion walkthrough, the proactive start once the walkthrough ends, the
// version sync, planting the built-in suggestions and the tour offer.
//
// Every task here holds the session weakly and checks it after each await; the waits are on the
// continuous clock, so a suspend of the machine counts, and the session's end unwinds them.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/meetings/MeetingsModel.h"
#include "Torvane/messages/Timestamp.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/TimerWait.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/SessionLog.h"
#include "Torvane/session/SessionSupport.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "platform/input/InputEventSource.h"

#include <QDateTime>
#include <QTimeZone>
#include <array>

namespace torvane::session {

namespace {

using namespace std::chrono_literals;

runtime::TimerSource::Duration duration(std::chrono::milliseconds ms) {
    return std::chrono::duration_cast<runtime::TimerSource::Duration>(ms);
}

// The order of the built-in suggestions; the n-th is the n-th to plant.
constexpr std::array<contracts::PlantedSuggestion, 3> plantingOrder = {
    contracts::PlantedSuggestion::referral,
    contracts::PlantedSuggestion::timeSaved,
    contracts::PlantedSuggestion::fullDiskAccess,
};
constexpr const char* plantedAtKey = "plantedSuggestions.at";
constexpr const char* plantedCountKey = "plantedSuggestions.count";

messages::Instant instantOf(identity::TimePoint t) {
    return std::chrono::time_point_cast<std::chrono::microseconds>(t);
}

// 10:00 local time on the calendar day after `at`; the next valid time when 10:00 does not exist
// that day, the first when it exists twice.
std::optional<messages::Instant> dueAfter(messages::Instant at) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch());
    const auto local = QDateTime::fromMSecsSinceEpoch(ms.count(), QTimeZone::utc()).toLocalTime();
    const auto day = local.date().addDays(1);
    if (!day.isValid()) {
        return std::nullopt;
    }
    QDateTime due(day, QTime(10, 0), Qt::LocalTime);
    if (!due.isValid()) {
        // A gap at 10:00: the first minute after it that exists.
        for (int minute = 1; minute <= 24 * 60 && !due.isValid(); ++minute) {
            due = QDateTime(day, QTime(10, 0).addSecs(minute * 60), Qt::LocalTime);
        }
        if (!due.isValid()) {
            return std::nullopt;
        }
    }
    return messages::Instant(std::chrono::milliseconds(due.toMSecsSinceEpoch()));
}

// How many entries of the order are done; none stored reads as 0.
int plantedCount(const identity::UserDefaults& defaults) {
    const auto text = defaults.string(plantedCountKey);
    return text ? QString::fromStdString(*text).toInt() : 0;
}

} // namespace

// ---- the hold and the proactive start ------------------------------------------------------

void AppSession::holdSuggestions() {
    const bool hold =
        (walkthrough.runs() && usesOnboardingSuggestions()) || walkthrough.hasMoment();
    home_->setHoldsSuggestions(hold);
}

identity::AppTask<void> AppSession::startProactive() {
    if (phase_ != AppPhase::ready || !hasCompletedOnboarding_) {
        co_return;
    }
    QPointer<AppSession> self(this);
    auto handed = setSession(true);
    co_await handed;
    // About five minutes at most for the host's first slow pass, or the walkthrough's last
    // checkpoint.
    for (int check = 0; check < proactiveChecks; ++check) {
        if (!self || self->ending_) {
            co_return;
        }
        const auto& snapshot = self->suggestions_->snapshot();
        if ((snapshot && snapshot->slow && snapshot->slow->lastRunAt) ||
            self->firstSuggestionCheckpoint_ == -1) {
            break;
        }
        runtime::TimerWait wait{self->continuousWaits_, duration(proactiveCheck)};
        co_await wait;
    }
    if (!self || self->ending_) {
        co_return;
    }
    auto synced = self->syncSuggestionOnboarding();
    co_await synced;
}

identity::AppTask<void> AppSession::syncVersion(bool askPostHog) {
    QPointer<AppSession> self(this);
    std::optional<settings::versions::VersionsStatus> status;
    try {
        auto call = askPostHog ? runtime::RuntimeCalls::versionsResync(*runtime_)
                               : runtime::RuntimeCalls::versionsStatus(*runtime_);
        status = co_await call;
    } catch (...) {
        co_return; // the link has reported it; nothing is shown
    }
    if (!self || self->ending_) {
        co_return;
    }
    // The version, source and arm for analytics, and the flags for the app.
    self->analytics_.running(settings::versions::analyticsStatus(*status));
}

// ---- planting ------------------------------------------------------------------------------

OwnedTask AppSession::plantingLoop(QPointer<AppSession> self,
                                   std::shared_ptr<runtime::TimerSource> timers) {
    std::chrono::milliseconds delay = plantingInterval;
    for (;;) {
        runtime::TimerWait wait{timers, duration(delay)};
        co_await wait;
        if (!self || self->ending_) {
            co_return;
        }
        auto planted = self->plantDueSuggestion();
        co_await planted;
        if (!self || self->ending_) {
            co_return;
        }
        const auto next = self->plantingWait();
        if (!next) {
            co_return; // nothing is ever due again
        }
        delay = *next;
    }
}

std::optional<std::chrono::milliseconds> AppSession::plantingWait() const {
    const int count = plantedCount(defaults_);
    if (count > 2 || count < 0) {
        return std::nullopt;
    }
    // Readiness and onboarding change without planting hearing of it.
    if (phase_ != AppPhase::ready || !hasCompletedOnboarding_) {
        return plantingInterval;
    }
    const auto stored = defaults_.string(plantedAtKey);
    const auto at = stored ? messages::parseTimestamp(*stored) : std::nullopt;
    const auto now = instantOf(deps_.clock->now());
    if (at) {
        if (const auto due = dueAfter(*at); due && now < *due) {
            // Rounded up: a wait that ends a little before the due time would only wait again.
            const auto until = std::chrono::ceil<std::chrono::milliseconds>(*due - now);
            return std::min<std::chrono::milliseconds>(until, plantingLongestWait);
        }
    }
    // Due: whether it plants now depends on the user's last input, the recorder and the
    // walkthrough, which are looked at again each interval.
    return plantingInterval;
}

identity::AppTask<void> AppSession::plantDueSuggestion() {
    if (phase_ != AppPhase::ready || !hasCompletedOnboarding_) {
        co_return;
    }
    const auto now = instantOf(deps_.clock->now());
    const auto stored = defaults_.string(plantedAtKey);
    const auto at = stored ? messages::parseTimestamp(*stored) : std::nullopt;
    if (!at) {
        // The schedule starts now.
        defaults_.set(plantedAtKey, identity::isoMilliseconds(deps_.clock->now()));
        co_return;
    }
    const int count = plantedCount(defaults_);
    if (count > 2 || count < 0) {
        co_return;
    }
    const auto due = dueAfter(*at);
    if (!due || now < *due) {
        co_return;
    }
    if (!recorderIsRecording() || walkthrough.hasMoment()) {
        co_return;
    }
    // Only while the user is at the machine: input within the last minute. A desktop that does
    // not tell counts as nobody there.
    const auto idle = input_ ? input_->secondsSinceLastInput() : std::nullopt;
    if (!idle || *idle >= 60) {
        co_return;
    }
    const auto kind = plantingOrder[static_cast<std::size_t>(count)];
    const auto next = std::to_string(count + 1);
    if (kind == contracts::PlantedSuggestion::fullDiskAccess && permissionChecks_ &&
        permissionChecks_->fullDiskAccessGranted()) {
        defaults_.set(plantedCountKey, next);
        co_return;
    }
    QPointer<AppSession> self(this);
    contracts::SuggestionPlantParameters params;
    params.suggestion = kind;
    if (kind == contracts::PlantedSuggestion::referral) {
        auto looked = attempt(loadInviteLink());
        const auto link = co_await looked;
        if (!self || self->ending_) {
            co_return;
        }
        if (link.error) {
            // The referral is tried again the next day.
            self->defaults_.set(plantedAtKey, identity::isoMilliseconds(self->deps_.clock->now()));
            co_return;
        }
        if (link.value->remaining <= 0) {
            // No invites left: the next entry is due at once.
            self->defaults_.set(plantedCountKey, next);
            co_return;
        }
        params.link = link.value->url;
    }
    auto sent = attempt(runtime::RuntimeCalls::suggestionsPlant(*runtime_, params));
    const auto planted = co_await sent;
    if (!self || self->ending_) {
        co_return;
    }
    self->defaults_.set(plantedAtKey, identity::isoMilliseconds(self->deps_.clock->now()));
    if (!planted.error) {
        self->defaults_.set(plantedCountKey, next);
    }
}

// ---- the tour offer ------------------------------------------------------------------------

void AppSession::offerTourSuggestion() {
    ++tourSearch_;
    tourSearch(QPointer<AppSession>(this), tourSearch_);
}

std::optional<contracts::Suggestion> AppSession::tourCandidate() const {
    const auto* list = suggestions_->list();
    if (!list) {
        return std::nullopt;
    }
    // Instants, never texts: "…00Z" sorts after "…00.300Z" and offsets misorder as text.
    const auto since =
        firstRunSince_.empty() ? std::nullopt : messages::parseTimestamp(firstRunSince_);
    const contracts::Suggestion* best = nullptr;
    messages::Instant bestAt{};
    for (const auto& s : *list) {
        if (s.state.kind != contracts::SuggestionKind::offer ||
            s.state.phase != contracts::SuggestionPhase::shown || s.message.empty()) {
            continue;
        }
        const auto at = messages::parseTimestamp(s.updatedAt);
        if (!at || (since && *at < *since)) {
            continue;
        }
        // The newest; on equal times the first in the feed.
        if (!best || *at > bestAt) {
            best = &s;
            bestAt = *at;
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

bool AppSession::slowPassSince() const {
    const auto& snapshot = suggestions_->snapshot();
    if (!snapshot || !snapshot->slow || !snapshot->slow->lastRunAt) {
        return false;
    }
    // Without a replay every recorded pass counts.
    if (firstRunSince_.empty()) {
        return true;
    }
    const auto since = messages::parseTimestamp(firstRunSince_);
    const auto ran = messages::parseTimestamp(*snapshot->slow->lastRunAt);
    return ran && (!since || *ran >= *since);
}

identity::AppTask<void> AppSession::tourSearch(QPointer<AppSession> self, std::int64_t generation) {
    for (;;) {
        if (!self || self->ending_ || self->tourSearch_ != generation) {
            co_return; // a newer search has replaced this one
        }
        if (!self->walkthrough.hasMoment()) {
            break;
        }
        if (auto found = self->tourCandidate()) {
            self->walkthrough.showFound(*found);
            co_return;
        }
        if (self->firstSuggestionCheckpoint_ == -1 || self->slowPassSince()) {
            break; // given up
        }
        runtime::TimerWait wait{self->continuousWaits_, duration(tourInterval)};
        co_await wait;
    }
    if (self && self->tourSearch_ == generation && self->walkthrough.hasMoment()) {
        self->walkthrough.noSuggestion();
    }
}

} // namespace torvane::session
