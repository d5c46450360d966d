#include "Torvane/settings/versions/VersionsPaneModel.h"

#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "Torvane/settings/SettingsContext.h"
#include "Torvane/settings/versions/VersionNames.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "platform/appinfo/AppBundle.h"

namespace torvane::settings::versions {

namespace {

// One wait on the timer source; the source lives as long as the wait.
struct TimerWait {
    std::shared_ptr<runtime::TimerSource> timers;
    runtime::TimerSource::Duration delay;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
        timers->start(delay, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

const QList<QByteArray> problemRoles = {"key",  "kind",      "text", "command",
                                        "name", "available", "help"};

} // namespace

VersionsPaneModel::VersionsPaneModel(QObject* parent)
    : VersionsPaneModel(Dependencies{}, parent) {}

VersionsPaneModel::VersionsPaneModel(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies))
    , restartStartedAt_(deps_.clock->now())
    , problems_(new kit::KeyedRowsModel(problemRoles, QStringLiteral("key"), this)) {}

VersionsPaneModel::~VersionsPaneModel() {
    if (tickTimer_ && deps_.continuousTimers) {
        deps_.continuousTimers->cancel(*tickTimer_);
    }
}

void VersionsPaneModel::setSuggestions(suggestions::SuggestionsModel* suggestions) {
    if (deps_.suggestions == suggestions) {
        return;
    }
    deps_.suggestions = suggestions;
    emit servicesChanged();
    if (completed_) {
        load();
    }
}

void VersionsPaneModel::setContext(SettingsContext* context) {
    if (context_ == context) {
        return;
    }
    context_ = context;
    if (context) {
        deps_.analytics = &context->analytics();
        deps_.clock = &context->clock();
        deps_.continuousTimers = context->timerSource();
        restartStartedAt_ = deps_.clock->now();
    }
    emit servicesChanged();
    if (completed_) {
        load();
    }
}

bool VersionsPaneModel::ready() const {
    return deps_.suggestions && deps_.analytics && deps_.continuousTimers;
}

void VersionsPaneModel::componentComplete() {
    completed_ = true;
    load();
}

// ---- state ------------------------------------------------------------------------------------

const VersionsStatus::Version* VersionsPaneModel::running() const {
    return status_ ? status_->running() : nullptr;
}

VersionsPaneModel::Content VersionsPaneModel::content() const {
    if (status_) {
        return Content::Loaded;
    }
    return error_ ? Content::Unavailable : Content::Loading;
}

QString VersionsPaneModel::errorText() const {
    return error_ ? QString::fromStdString(*error_) : QString();
}

QString VersionsPaneModel::runningName() const {
    const auto* version = running();
    return version ? QString::fromStdString(version->name) : QString();
}

QStringList VersionsPaneModel::refused() const {
    QStringList out;
    for (const auto& r : refused_) {
        out.push_back(QString::fromStdString(r));
    }
    return out;
}

bool VersionsPaneModel::stateNameAccepted() const {
    return followsNameRule(trimmedOfSpacesAndTabs(stateName_));
}

QString VersionsPaneModel::confirmTitle() const {
    return confirming_ ? QString::fromStdString(confirming_->title) : QString();
}

QString VersionsPaneModel::confirmButton() const {
    return confirming_ ? QString::fromStdString(confirming_->button) : QString();
}

QUrl VersionsPaneModel::guide() const {
    static const QUrl address = guideAddress(
        platform::AppBundle::main().infoValueString(QString::fromLatin1(docsKey)).value_or(""));
    return address;
}

QUrl VersionsPaneModel::guideAddress(const QString& base) {
    if (base.isEmpty()) {
        return {};
    }
    QString root = base;
    if (!root.endsWith(u'/')) {
        root += u'/';
    }
    const QUrl url(root + QStringLiteral("versions.md"));
    return url.isValid() ? url : QUrl();
}

QString VersionsPaneModel::restartLine(std::chrono::seconds elapsed) {
    const auto seconds = std::max<std::int64_t>(elapsed.count(), 0);
    return QStringLiteral("Changing data \u00b7 %1:%2. A switch takes a few seconds; copying data "
                          "takes up to a minute.")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void VersionsPaneModel::setTab(Tab tab) {
    if (tab_ == tab) {
        return;
    }
    tab_ = tab;
    emit tabChanged();
    derivedChanged();
}

void VersionsPaneModel::setDraft(std::optional<Editing> draft) {
    if (draft_ == draft) {
        return;
    }
    draft_ = std::move(draft);
    emit draftChanged();
    derivedChanged();
    // The check follows the draft: a newer draft drops the answer of an older check.
    const auto g = ++checkGeneration_;
    if (!draft_) {
        setRefused({});
    } else if (ready()) {
        check(*draft_, g);
    }
}

void VersionsPaneModel::setFocused(bool focused) {
    if (focused_ == focused) {
        return;
    }
    focused_ = focused;
    emit focusedChanged();
}

void VersionsPaneModel::setNaming(bool naming) {
    if (naming_ == naming) {
        return;
    }
    naming_ = naming;
    emit namingChanged();
    if (!naming) {
        setFocused(true);
    }
}

void VersionsPaneModel::setSavingState(bool saving) {
    if (savingState_ == saving) {
        return;
    }
    savingState_ = saving;
    emit savingStateChanged();
    if (!saving) {
        setFocused(true);
    }
}

void VersionsPaneModel::setShowingParts(bool showing) {
    if (showingParts_ == showing) {
        return;
    }
    showingParts_ = showing;
    emit showingPartsChanged();
}

void VersionsPaneModel::setStateName(const QString& name) {
    if (stateName_ == name) {
        return;
    }
    stateName_ = name;
    emit stateNameChanged();
}

void VersionsPaneModel::setStatus(std::optional<VersionsStatus> status) {
    if (status_ == status) {
        return;
    }
    status_ = std::move(status);
    emit statusChanged();
    derivedChanged();
}

void VersionsPaneModel::setError(std::optional<std::string> error) {
    if (error_ == error) {
        return;
    }
    error_ = std::move(error);
    emit errorChanged();
    derivedChanged();
}

void VersionsPaneModel::setWorking(bool working) {
    if (working_ == working) {
        return;
    }
    working_ = working;
    emit workingChanged();
    derivedChanged();
}

void VersionsPaneModel::setRestarting(bool restarting) {
    if (restarting_ == restarting) {
        return;
    }
    restarting_ = restarting;
    emit restartingChanged();
    derivedChanged();
    if (restarting) {
        // The pane's wait keyed by the flag: the poll, and the timer's seconds while it shows.
        ++pollGeneration_;
        pollRestart();
        tick();
    } else if (tickTimer_) {
        deps_.continuousTimers->cancel(*tickTimer_);
        tickTimer_.reset();
    }
}

void VersionsPaneModel::setRefused(std::vector<std::string> refused) {
    if (refused_ == refused) {
        return;
    }
    refused_ = std::move(refused);
    emit refusedChanged();
}

void VersionsPaneModel::setConfirming(std::optional<Confirm> confirm) {
    if (!confirming_ && !confirm) {
        return;
    }
    confirming_ = std::move(confirm);
    emit confirmingChanged();
}

void VersionsPaneModel::setRestartLine(QString line) {
    if (restartLine_ == line) {
        return;
    }
    restartLine_ = std::move(line);
    emit restartLineChanged();
}

void VersionsPaneModel::tick() {
    tickTimer_.reset();
    if (!restarting_) {
        return;
    }
    const auto elapsed =
        std::chrono::floor<std::chrono::seconds>(deps_.clock->now() - restartStartedAt_);
    setRestartLine(restartLine(elapsed));
    QPointer<VersionsPaneModel> self(this);
    tickTimer_ = deps_.continuousTimers->start(std::chrono::seconds(1), [self] {
        if (self) {
            self->tick();
        }
    });
}

void VersionsPaneModel::derivedChanged() {
    const auto shownContent = content();
    if (shownContent != shownContent_) {
        shownContent_ = shownContent;
        emit contentChanged();
    }
    if (busy() != shownBusy_) {
        shownBusy_ = busy();
        emit busyChanged();
    }
    if (showsHint() != shownHint_) {
        shownHint_ = showsHint();
        emit showsHintChanged();
    }
    const bool isEdited = edited();
    if (isEdited != shownEdited_) {
        shownEdited_ = isEdited;
        emit editedChanged();
    }
    problems_->update(status_ ? problemRows(problemEntries(*status_, error_, isEdited))
                              : QList<QVariantMap>());
}

// ---- requests ---------------------------------------------------------------------------------

identity::AppTask<bool> VersionsPaneModel::request(Body body) {
    if (working_ || restarting_) {
        co_return false;
    }
    QPointer<VersionsPaneModel> self(this);
    auto* feed = deps_.suggestions;
    setWorking(true);
    auto call = runtime::modelCall<VersionsStatus>([&] { return body(); });
    auto [answer, failure] = co_await call;
    if (!self) {
        co_return false;
    }
    if (answer) {
        self->setStatus(std::move(answer));
        self->setError(std::nullopt);
        if (self->status_->isRestarting()) {
            self->awaitRestart();
        }
        self->finish();
        co_return true;
    }
    self->setError(std::move(failure));
    // The status once more, so the pane shows what the failure left; a failure of this read
    // is not reported.
    std::optional<VersionsStatus> reloaded;
    try {
        auto call = feed->versions();
        reloaded = co_await call;
    } catch (...) {
    }
    if (!self) {
        co_return false;
    }
    if (reloaded) {
        self->setStatus(std::move(reloaded));
    }
    self->finish();
    co_return false;
}

void VersionsPaneModel::finish() {
    setWorking(false);
    deps_.analytics->running(status_ ? std::optional(analyticsStatus(*status_)) : std::nullopt);
    if (draft_ && (!status_ || draft_->of != status_->version)) {
        setDraft(std::nullopt);
    }
}

void VersionsPaneModel::awaitRestart() {
    if (restarting_) {
        return;
    }
    restartStartedAt_ = deps_.clock->now();
    setRestarting(true);
}

identity::AppTask<void> VersionsPaneModel::pollRestart() {
    QPointer<VersionsPaneModel> self(this);
    const auto g = pollGeneration_;
    auto timers = deps_.continuousTimers;
    auto* feed = deps_.suggestions;
    const auto stopped = [&] { return !self || self->pollGeneration_ != g || !self->restarting_; };
    for (;;) {
        if (stopped()) {
            co_return;
        }
        TimerWait wait{timers, std::chrono::seconds(1)};
        co_await wait;
        if (stopped()) {
            co_return;
        }
        std::optional<VersionsStatus> next;
        try {
            auto call = feed->versions();
            next = co_await call;
        } catch (...) {
            // A runtime that restarts is expected not to answer.
            continue;
        }
        if (stopped()) {
            co_return;
        }
        if (next->isRestarting()) {
            continue;
        }
        // The runtime is back. Edits of the version that ran before the switch go: saved now
        // they would land under the new version's name.
        self->setStatus(std::move(next));
        self->setError(std::nullopt);
        if (self->draft_ && self->draft_->of != self->status_->version) {
            self->setDraft(std::nullopt);
        }
        self->setRestarting(false);
        self->setFocused(true);
        co_return;
    }
}

void VersionsPaneModel::act(const std::string& control, const std::function<void()>& perform) {
    deps_.analytics->action("VersionsView." + control, surface, {}, perform);
}

void VersionsPaneModel::requestTask(Body body) {
    // The task starts at once, on this live model; request() holds it weakly from there.
    deps_.analytics->task([this, body = std::move(body)] { return request(body); });
}

void VersionsPaneModel::run(std::optional<std::string> version, const std::string& control) {
    if (!ready()) {
        return;
    }
    act(control,
        [this, version] { deps_.analytics->task([this, version] { return switchTo(version); }); });
}

identity::AppTask<void> VersionsPaneModel::switchTo(std::optional<std::string> version) {
    QPointer<VersionsPaneModel> self(this);
    auto* feed = deps_.suggestions;
    // The decision rests on a fresh status.
    auto refreshed = request([feed] { return feed->versions(); });
    const bool fresh = co_await refreshed;
    if (!fresh || !self || !self->status_) {
        co_return;
    }
    const auto& status = *self->status_;
    const std::string target = version ? *version : status.assigned.version.value_or("default");
    const auto entry =
        std::find_if(status.versions.begin(), status.versions.end(),
                     [&](const VersionsStatus::Version& v) { return v.name == target; });
    const std::string targetData =
        entry != status.versions.end() && entry->state ? "version/" + target : "main";
    const std::string inUse = status.states().active;
    const auto work = status.work.value_or(std::vector<VersionsStatus::Work>{});
    if (targetData != inUse && !work.empty()) {
        std::string title = "Stop this work and switch?\n\n";
        std::vector<std::string> tokens;
        for (std::size_t i = 0; i < work.size(); ++i) {
            title += (i ? "\n" : "") + work[i].label;
            tokens.push_back(work[i].token);
        }
        title += "\n\nUnfinished work will be stopped.";
        self->setConfirming(Confirm{
            .title = std::move(title),
            .button = "Stop and switch",
            .action =
                [self, feed, version, tokens] {
                    if (self) {
                        self->requestTask([feed, version, tokens] {
                            return feed->chooseVersion(version, tokens);
                        });
                    }
                },
        });
        co_return;
    }
    auto chosen =
        self->request([feed, version] { return feed->chooseVersion(version, std::nullopt); });
    co_await chosen;
}

identity::AppTask<void> VersionsPaneModel::saveAndRun(std::string name, Draft draft) {
    QPointer<VersionsPaneModel> self(this);
    auto* feed = deps_.suggestions;
    auto saved = request([feed, name, draft] { return feed->saveVersion(name, draft); });
    const bool ok = co_await saved;
    if (!ok || !self) {
        co_return;
    }
    self->setDraft(std::nullopt);
    self->run(name, "run_saved");
}

identity::AppTask<void> VersionsPaneModel::check(Editing draft, std::uint64_t generation) {
    QPointer<VersionsPaneModel> self(this);
    auto* feed = deps_.suggestions;
    std::vector<std::string> problems;
    try {
        auto call = feed->checkVersion(draft.saved(""), draft.of);
        problems = co_await call;
    } catch (...) {
        co_return; // the problems shown before stay
    }
    if (!self || self->checkGeneration_ != generation) {
        co_return;
    }
    self->setRefused(std::move(problems));
}

// ---- the pane's controls ----------------------------------------------------------------------

void VersionsPaneModel::load() {
    if (loaded_ || !ready()) {
        return;
    }
    loaded_ = true;
    auto* feed = deps_.suggestions;
    request([feed] { return feed->versions(); });
}

void VersionsPaneModel::checkAgain() {
    if (!ready()) {
        return;
    }
    auto* feed = deps_.suggestions;
    requestTask([feed] { return feed->resyncVersion(); });
}

void VersionsPaneModel::runDefault() {
    if (!ready()) {
        return;
    }
    if (status_ && status_->file) {
        QPointer<VersionsPaneModel> self(this);
        setConfirming(Confirm{
            .title = "This may replace unreadable saved versions. Continue?",
            .button = "Continue",
            .action =
                [self] {
                    if (self) {
                        self->run("default", "run_default");
                    }
                },
        });
        return;
    }
    run("default", "run_default");
}

void VersionsPaneModel::confirm() {
    auto confirmed = std::move(confirming_);
    setConfirming(std::nullopt);
    if (confirmed && confirmed->action) {
        confirmed->action();
    }
}

void VersionsPaneModel::dismissConfirmation() {
    setConfirming(std::nullopt);
}

void VersionsPaneModel::promptSnapshot() {
    setStateName(QString());
    setSavingState(true);
}

void VersionsPaneModel::saveSnapshot() {
    if (!stateNameAccepted() || !ready()) {
        return;
    }
    const auto name = trimmedOfSpacesAndTabs(stateName_).toStdString();
    setSavingState(false);
    auto* feed = deps_.suggestions;
    act("save_state",
        [this, feed, name] { requestTask([feed, name] { return feed->saveState(name); }); });
}

void VersionsPaneModel::cancelSnapshot() {
    setSavingState(false);
}

void VersionsPaneModel::saveNew(const QString& name, const QString& description) {
    setNaming(false);
    if (!draft_ || !ready()) {
        return;
    }
    auto draft = draft_->saved(description.toStdString());
    act("save_new", [this, name = name.toStdString(), draft = std::move(draft)] {
        deps_.analytics->task([this, name, draft] { return saveAndRun(name, draft); });
    });
}

void VersionsPaneModel::retryFile() {
    if (!ready()) {
        return;
    }
    auto* feed = deps_.suggestions;
    act("resync", [this, feed] { requestTask([feed] { return feed->resyncVersion(); }); });
}

void VersionsPaneModel::forgetPick() {
    if (edited()) {
        return;
    }
    run(std::nullopt, "follow_posthog");
}

void VersionsPaneModel::remove(const QString& name) {
    if (!ready()) {
        return;
    }
    auto* feed = deps_.suggestions;
    act("remove", [this, feed, name = name.toStdString()] {
        requestTask([feed, name] { return feed->deleteVersion(name); });
    });
}

} // namespace torvane::settings::versions
