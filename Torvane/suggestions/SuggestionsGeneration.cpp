// Asking the host to make suggestions now (the morning brief, a generation pass, the slow pass,
// clearing the feed), and the thin calls of the runtime versions pane.

#include "Torvane/messages/TimeText.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QDateTime>
#include <QPointer>

namespace torvane::suggestions {

using contracts::SuggestionsSnapshot;

identity::AppTask<void> SuggestionsModel::startMorningBrief() {
    if (isStartingMorningBrief_) {
        co_return;
    }
    QPointer<SuggestionsModel> self(this);
    const auto generation = generation_;
    setIsStartingMorningBrief(true);
    setMorningBriefStatus(std::nullopt);
    auto call = runtime::modelCall<std::optional<SuggestionsSnapshot>>(
        [&] { return runtime::RuntimeCalls::suggestionsStartMorningBrief(runtime_); });
    auto [answer, failure] = co_await call;
    if (!self) {
        co_return;
    }
    // The flag is this call's own and ends in every case; what it brought back is the user's
    // before a reset, and shows to nobody.
    if (self->generation_ == generation) {
        if (answer) {
            if (*answer) {
                self->takeConfirmed(std::move(*answer));
            }
            const auto now = QDateTime::fromMSecsSinceEpoch(
                std::chrono::duration_cast<std::chrono::milliseconds>(
                    self->deps_.clock->now().time_since_epoch())
                    .count());
            self->setMorningBriefStatus(
                "Today\u2019s brief started at " +
                messages::timeOfDayText(now.time()).toStdString() +
                ". Its run takes a few minutes, then it comes to the cursor. If it fails, a note "
                "says why.");
        } else {
            self->setMorningBriefStatus("Couldn\u2019t start the day: " + *failure);
        }
    }
    self->setIsStartingMorningBrief(false);
}

identity::AppTask<void> SuggestionsModel::generate() {
    return replaceSnapshot("suggestions.generate");
}

identity::AppTask<void> SuggestionsModel::clear() {
    return replaceSnapshot("suggestions.clear");
}

identity::AppTask<void> SuggestionsModel::generateSlow() {
    return replaceSnapshot("suggestions.generateSlow");
}

identity::AppTask<void> SuggestionsModel::replaceSnapshot(const char* method) {
    const std::string_view name(method);
    const bool slow = name == "suggestions.generateSlow";
    // The slow run keeps a flag of its own, and one of them at a time.
    if (slow && isSlowGenerating_) {
        co_return;
    }
    const auto setBusy =
        slow ? &SuggestionsModel::setIsSlowGenerating : &SuggestionsModel::setIsLoading;
    QPointer<SuggestionsModel> self(this);
    const auto generation = generation_;
    (this->*setBusy)(true);
    setErrorMessage(std::nullopt);
    auto call = runtime::modelCall<std::optional<SuggestionsSnapshot>>([&] {
        return name == "suggestions.clear" ? runtime::RuntimeCalls::suggestionsClear(runtime_)
               : slow ? runtime::RuntimeCalls::suggestionsGenerateSlow(runtime_)
                      : runtime::RuntimeCalls::suggestionsGenerate(runtime_);
    });
    auto [answer, failure] = co_await call;
    if (!self || self->generation_ != generation) {
        co_return; // the reset ended the flag
    }
    if (answer) {
        // A host that answers with nothing leaves the feed as it was.
        if (*answer) {
            self->takeConfirmed(std::move(*answer));
        }
    } else {
        self->setErrorMessage(std::move(failure));
    }
    (self->*setBusy)(false);
}

void SuggestionsModel::reload() {
    analytics_.task([this] { return load(); });
}

void SuggestionsModel::generateNow() {
    analytics_.task([this] { return generate(); });
}

void SuggestionsModel::autoRunNow() {
    analytics_.task([this] { return generateSlow(); });
}

void SuggestionsModel::act(const QString& controlID, const QString& surface, QJSValue handler) {
    analytics_.action(controlID.toStdString(), surface.toStdString(), {}, [&handler] {
        if (handler.isCallable()) {
            handler.call();
        }
    });
}

// ---- the runtime versions pane -----------------------------------------------------------------

identity::AppTask<settings::versions::VersionsStatus> SuggestionsModel::versions() {
    auto call = runtime::RuntimeCalls::versionsStatus(runtime_);
    co_return co_await call;
}

identity::AppTask<settings::versions::VersionsStatus> SuggestionsModel::resyncVersion() {
    auto call = runtime::RuntimeCalls::versionsResync(runtime_);
    co_return co_await call;
}

identity::AppTask<std::vector<std::string>>
SuggestionsModel::checkVersion(runtime::VersionSaveParameters::Draft draft, std::string name) {
    auto call = runtime::RuntimeCalls::versionsCheck(
        runtime_, runtime::VersionSaveParameters{std::move(name), std::move(draft)});
    auto result = co_await call;
    co_return std::move(result.problems);
}

identity::AppTask<settings::versions::VersionsStatus>
SuggestionsModel::saveVersion(std::string name, runtime::VersionSaveParameters::Draft draft) {
    auto call = runtime::RuntimeCalls::versionsSave(
        runtime_, runtime::VersionSaveParameters{std::move(name), std::move(draft)});
    co_return co_await call;
}

identity::AppTask<settings::versions::VersionsStatus>
SuggestionsModel::saveState(std::string name) {
    auto call = runtime::RuntimeCalls::versionsSaveState(
        runtime_, runtime::VersionDeleteParameters{std::move(name)});
    co_return co_await call;
}

identity::AppTask<settings::versions::VersionsStatus>
SuggestionsModel::deleteVersion(std::string name) {
    auto call = runtime::RuntimeCalls::versionsDelete(
        runtime_, runtime::VersionDeleteParameters{std::move(name)});
    co_return co_await call;
}

identity::AppTask<settings::versions::VersionsStatus>
SuggestionsModel::deleteState(std::string name) {
    auto call = runtime::RuntimeCalls::versionsDeleteState(
        runtime_, runtime::VersionDeleteParameters{std::move(name)});
    co_return co_await call;
}

identity::AppTask<settings::versions::VersionsStatus>
SuggestionsModel::chooseVersion(std::optional<std::string> version,
                                std::optional<std::vector<std::string>> stopWork) {
    auto call = runtime::RuntimeCalls::versionsChoose(
        runtime_, runtime::VersionChoiceParameters{std::move(version), std::move(stopWork)});
    co_return co_await call;
}

} // namespace torvane::suggestions
