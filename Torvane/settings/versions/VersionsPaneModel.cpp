#include "Torvane/settings/versions/VersionsPaneModel.h"

#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "Torvane/runtime/TimerWait.h"
#include "Torvane/settings/SettingsContext.h"
#include "Torvane/settings/versions/VersionNames.h"
#include "Torvane/settings/versions/VersionsList.h"
#include "Torvane/suggestions/SuggestionsModel.h"
#include "platform/appinfo/AppBundle.h"

#include <QClipboard>
#include <QGuiApplication>

namespace torvane::settings::versions {

namespace {

const QList<QByteArray> problemRoles = {"key",  "kind",      "text", "command",
                                        "name", "available", "help"};
const QList<QByteArray> lineRoles = {"key",   "kind",       "first",  "firstStyle",
                                     "value", "valueStyle", "about",  "aboutStyle",
                                     "help",  "selected",   "divider"};
const QList<QByteArray> storedRoles = {"key", "name", "about", "lines", "help"};
const QList<QByteArray> listedRoles = {
    "key",        "name",    "running", "problem",     "problemHelp", "description",   "origin",
    "runEnabled", "runHelp", "mine",    "deleteLabel", "asks",        "deleteEnabled", "note"};
const QList<QByteArray> snapshotRoles = {"key", "name"};

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QVariantMap lineRow(const CardLine& line) {
    static const char* const kinds[] = {"dataHeading", "state",   "stateAbout", "heading",
                                        "worker",      "setting", "empty",      "flag"};
    static const char* const styles[] = {"primary", "secondary", "tertiary", "tint"};
    return {
        {QStringLiteral("key"), text(line.key)},
        {QStringLiteral("kind"), QString::fromLatin1(kinds[int(line.kind)])},
        {QStringLiteral("first"), text(line.first)},
        {QStringLiteral("firstStyle"), QString::fromLatin1(styles[int(line.firstStyle)])},
        {QStringLiteral("value"), text(line.value)},
        {QStringLiteral("valueStyle"), QString::fromLatin1(styles[int(line.valueStyle)])},
        {QStringLiteral("about"), text(line.about)},
        {QStringLiteral("aboutStyle"), QString::fromLatin1(styles[int(line.aboutStyle)])},
        {QStringLiteral("help"), text(line.help)},
        {QStringLiteral("selected"), line.selected},
        {QStringLiteral("divider"), line.divider},
    };
}

QVariantMap storedRow(const StoredRow& row) {
    QStringList lines;
    for (const auto& l : row.lines) {
        lines.push_back(text(l));
    }
    return {{QStringLiteral("key"), text(row.key)},
            {QStringLiteral("name"), text(row.name)},
            {QStringLiteral("about"), text(row.about)},
            {QStringLiteral("lines"), lines},
            {QStringLiteral("help"), text(row.help)}};
}

QVariantMap listedRow(const ListedVersion& v) {
    return {{QStringLiteral("key"), text(v.name)},
            {QStringLiteral("name"), text(v.name)},
            {QStringLiteral("running"), v.running},
            {QStringLiteral("problem"), text(v.problem)},
            {QStringLiteral("problemHelp"), text(v.problemHelp)},
            {QStringLiteral("description"), text(v.description)},
            {QStringLiteral("origin"), text(v.origin)},
            {QStringLiteral("runEnabled"), v.runEnabled},
            {QStringLiteral("runHelp"), text(v.runHelp)},
            {QStringLiteral("mine"), v.mine},
            {QStringLiteral("deleteLabel"), text(v.deleteLabel)},
            {QStringLiteral("asks"), v.asks},
            {QStringLiteral("deleteEnabled"), v.deleteEnabled},
            {QStringLiteral("note"), v.note}};
}

// The application's clipboard; false when what it holds afterwards is not the text (no
// clipboard on the display, or another owner took it at once).
bool writeClipboard(const QString& value) {
    auto* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        return false;
    }
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(value, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == value;
}

} // namespace

VersionsPaneModel::VersionsPaneModel(QObject* parent)
    : VersionsPaneModel(Dependencies{}, parent) {}

VersionsPaneModel::VersionsPaneModel(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies))
    , restartStartedAt_(deps_.clock->now())
    , problems_(new kit::KeyedRowsModel(problemRoles, QStringLiteral("key"), this))
    , lines_(new kit::KeyedRowsModel(lineRoles, QStringLiteral("key"), this))
    , stored_(new kit::KeyedRowsModel(storedRoles, QStringLiteral("key"), this))
    , listed_(new kit::KeyedRowsModel(listedRoles, QStringLiteral("key"), this))
    , snapshots_(new kit::KeyedRowsModel(snapshotRoles, QStringLiteral("key"), this))
    , clipboard_(writeClipboard) {
    setContinuousTimers(deps_.continuousTimers);
}

VersionsPaneModel::~VersionsPaneModel() {
    if (tickTimer_ && deps_.continuousTimers) {
        deps_.continuousTimers->cancel(*tickTimer_);
    }
    if (waits_) {
        waits_->end();
    }
}

void VersionsPaneModel::setContinuousTimers(std::shared_ptr<runtime::TimerSource> timers) {
    if (waits_ && timers == deps_.continuousTimers) {
        return;
    }
    // A poll still waiting on the timers before ends with the cancellation: a newer poll
    // supersedes it anyway.
    if (waits_) {
        waits_->end();
        waits_.reset();
    }
    deps_.continuousTimers = std::move(timers);
    if (deps_.continuousTimers) {
        waits_ = std::make_shared<runtime::ScopedTimerSource>(deps_.continuousTimers);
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
        setContinuousTimers(context->timerSource());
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
    updateCard();
}

void VersionsPaneModel::updateCard() {
    QList<QVariantMap> lineRows;
    QList<QVariantMap> storedRows;
    int selectedAt = -1;
    const auto* version = running();
    if (status_ && version) {
        const auto copy = editedCopy(draft_, *version, *status_);
        const auto lines = cardLines(*status_, *version, copy, selected_);
        lineRows.reserve(qsizetype(lines.size()));
        for (const auto& line : lines) {
            if (line.selected && selectedAt < 0) {
                selectedAt = int(lineRows.size());
            }
            lineRows.push_back(lineRow(line));
        }
        for (const auto& row : versions::stored(*status_, copy)) {
            storedRows.push_back(storedRow(row));
        }
    }
    lines_->update(std::move(lineRows));
    stored_->update(std::move(storedRows));
    QList<QVariantMap> listedRows;
    QList<QVariantMap> snapshotRows;
    if (status_) {
        for (const auto& v : versions::listed(*status_, edited())) {
            listedRows.push_back(listedRow(v));
        }
        for (const auto& name : status_->states().saved) {
            snapshotRows.push_back(
                {{QStringLiteral("key"), text(name)}, {QStringLiteral("name"), text(name)}});
        }
    }
    listed_->update(std::move(listedRows));
    snapshots_->update(std::move(snapshotRows));
    if (selectedAt != selectedIndex_) {
        selectedIndex_ = selectedAt;
        emit selectionChanged();
    }
}

void VersionsPaneModel::setSelected(std::optional<Row> row) {
    if (selected_ == row) {
        return;
    }
    selected_ = std::move(row);
    updateCard();
}

bool VersionsPaneModel::runningMine() const {
    const auto* version = running();
    return version && version->mine;
}

QString VersionsPaneModel::pillText() const {
    return status_ ? text(headerTexts(*status_).pill) : QString();
}

QString VersionsPaneModel::pillHelp() const {
    return status_ ? text(headerTexts(*status_).pillHelp) : QString();
}

QString VersionsPaneModel::followLabel() const {
    return status_ ? text(headerTexts(*status_).follow.value_or("")) : QString();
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
    auto timers = waits_;
    auto* feed = deps_.suggestions;
    const auto stopped = [&] { return !self || self->pollGeneration_ != g || !self->restarting_; };
    for (;;) {
        if (stopped()) {
            co_return;
        }
        runtime::TimerWait wait{timers, std::chrono::seconds(1)};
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

identity::AppTask<void> VersionsPaneModel::saveAndRun(QString name, QString description,
                                                      Draft draft) {
    QPointer<VersionsPaneModel> self(this);
    auto* feed = deps_.suggestions;
    auto saved =
        request([feed, n = name.toStdString(), draft] { return feed->saveVersion(n, draft); });
    const bool ok = co_await saved;
    if (!self) {
        co_return;
    }
    if (!ok) {
        // The edits stay; the sheet comes back with what was typed and the runtime's text, so
        // that nothing typed is lost.
        if (self->error_ && self->draft_) {
            self->setSheet(name, description, self->errorText());
            self->setNaming(true);
        }
        co_return;
    }
    self->setDraft(std::nullopt);
    self->run(name.toStdString(), "run_saved");
}

void VersionsPaneModel::setSheet(QString name, QString description, QString error) {
    if (sheetName_ == name && sheetDescription_ == description && sheetError_ == error) {
        return;
    }
    sheetName_ = std::move(name);
    sheetDescription_ = std::move(description);
    sheetError_ = std::move(error);
    emit sheetChanged();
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
    auto draft = draft_->saved(trimmedOfSpacesAndTabs(description).toStdString());
    act("save_new", [this, name, description, draft = std::move(draft)] {
        deps_.analytics->task(
            [this, name, description, draft] { return saveAndRun(name, description, draft); });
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

// ---- the version card -------------------------------------------------------------------------

bool VersionsPaneModel::key(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Up:
        return key(CardKey::up);
    case Qt::Key_Down:
        return key(CardKey::down);
    case Qt::Key_Left:
        return key(CardKey::left);
    case Qt::Key_Right:
        return key(CardKey::right);
    case Qt::Key_Space:
        return key(CardKey::space);
    default:
        return false;
    }
}

bool VersionsPaneModel::key(CardKey pressed) {
    const auto* version = running();
    if (busy() || !version) {
        return false;
    }
    CardEdit edit{selected_, draft_};
    if (!versions::key(pressed, edit, *status_, *version)) {
        return false;
    }
    // The selection first, so that one update of the lines follows the draft.
    selected_ = std::move(edit.selected);
    if (edit.draft != draft_) {
        setDraft(std::move(edit.draft));
    }
    updateCard();
    return true;
}

void VersionsPaneModel::press(const QString& lineKey) {
    const auto* version = running();
    if (busy() || !version) {
        return;
    }
    auto copy = editedCopy(draft_, *version, *status_);
    const auto list = rows(*status_, copy);
    const auto wanted = lineKey.toStdString();
    const auto row =
        std::find_if(list.begin(), list.end(), [&](const Row& r) { return rowKey(r) == wanted; });
    if (row == list.end()) {
        return;
    }
    selected_ = *row;
    setFocused(true);
    // A line without values changes and stores nothing.
    if (std::holds_alternative<WorkerRow>(*row)) {
        versions::toggle(copy, *row, *status_);
    } else if (!cycle(copy, *row, +1, *status_)) {
        updateCard();
        return;
    }
    setDraft(std::move(copy));
    updateCard();
}

void VersionsPaneModel::discard() {
    setDraft(std::nullopt);
}

void VersionsPaneModel::save() {
    const auto* version = running();
    if (!edited() || !canSave() || busy() || !ready() || !version || !version->mine) {
        return;
    }
    auto draft = draft_->saved(version->description);
    act("save", [this, name = version->name, draft = std::move(draft)] {
        deps_.analytics->task([this, name, draft] { return saveOver(name, draft); });
    });
}

identity::AppTask<void> VersionsPaneModel::saveOver(std::string name, Draft draft) {
    QPointer<VersionsPaneModel> self(this);
    auto* feed = deps_.suggestions;
    auto saved = request([feed, name, draft] { return feed->saveVersion(name, draft); });
    const bool ok = co_await saved;
    // A save the runtime refused keeps the edits; its text is the pane's error.
    if (ok && self) {
        self->setDraft(std::nullopt);
    }
}

void VersionsPaneModel::saveAsNew() {
    if (!edited() || !canSave() || busy()) {
        return;
    }
    setSheet({}, {}, {});
    setNaming(true);
}

void VersionsPaneModel::saveShortcut() {
    if (runningMine()) {
        save();
    } else {
        saveAsNew();
    }
}

QString VersionsPaneModel::answerLine() const {
    return status_ ? text(versions::answerLine(*status_, deps_.clock->now())) : QString();
}

void VersionsPaneModel::askAgain() {
    retryFile();
}

void VersionsPaneModel::follow() {
    forgetPick();
}

QStringList VersionsPaneModel::taken() const {
    QStringList out;
    if (status_) {
        for (const auto& name : takenNames(*status_)) {
            out.push_back(text(name));
        }
    }
    return out;
}

QString VersionsPaneModel::sheetProblem(const QString& name, const QString& description,
                                        const QStringList& taken) {
    std::vector<std::string> names;
    names.reserve(std::size_t(taken.size()));
    for (const auto& t : taken) {
        names.push_back(t.toStdString());
    }
    return text(versions::sheetProblem(name, description, names).value_or(""));
}

// ---- the versions list ------------------------------------------------------------------------

bool VersionsPaneModel::copyAsCode(const QString& name) {
    if (!status_) {
        return false;
    }
    const auto wanted = name.toStdString();
    const auto version =
        std::find_if(status_->versions.begin(), status_->versions.end(),
                     [&](const VersionsStatus::Version& v) { return v.name == wanted; });
    if (version == status_->versions.end()) {
        return false;
    }
    const auto entry = codeEntry(*version, *status_);
    if (!entry) {
        return false;
    }
    if (!clipboard_(QString::fromStdString(*entry))) {
        setError("The code could not be put on the clipboard: no clipboard answers on this "
                 "display.");
        return false;
    }
    return true;
}

void VersionsPaneModel::deleteVersion(const QString& name) {
    if (!status_ || edited() || busy() || !ready()) {
        return;
    }
    const auto wanted = name.toStdString();
    auto* feed = deps_.suggestions;
    QPointer<VersionsPaneModel> self(this);
    const auto deletion = [self, feed, wanted] {
        if (self) {
            self->act("delete", [self, feed, wanted] {
                self->requestTask([feed, wanted] { return feed->deleteVersion(wanted); });
            });
        }
    };
    const auto owned = status_->states().owned;
    if (std::find(owned.begin(), owned.end(), wanted) != owned.end()) {
        setConfirming(
            Confirm{.title = deleteVersionTitle(wanted), .button = "Delete", .action = deletion});
        return;
    }
    deletion();
}

void VersionsPaneModel::deleteSnapshot(const QString& name) {
    if (!status_ || busy() || !ready()) {
        return;
    }
    const auto wanted = name.toStdString();
    auto* feed = deps_.suggestions;
    QPointer<VersionsPaneModel> self(this);
    setConfirming(Confirm{
        .title = deleteSnapshotTitle(wanted),
        .button = "Delete",
        .action =
            [self, feed, wanted] {
                if (self) {
                    self->act("delete_state", [self, feed, wanted] {
                        self->requestTask([feed, wanted] { return feed->deleteState(wanted); });
                    });
                }
            },
    });
}

} // namespace torvane::settings::versions

#include "moc_VersionsPaneModel.cpp" // NOLINT(bugprone-suspicious-include)
