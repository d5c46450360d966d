#include "Torvane/home/folders/HomeFolderFirstRun.h"

#include "Torvane/home/folders/HomeFolderCopy.h"

#include <chrono>
#include <cmath>

namespace torvane::home {

using namespace organization;

namespace HomeFolderFirstRunRules {

Stage stageOf(const std::optional<FolderModal>& modal) {
    if (!modal) {
        return Stage::choice;
    }
    return std::visit(
        [](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, ConfirmingModal>) {
                return Stage::confirm;
            } else if constexpr (std::is_same_v<M, SortingModal>) {
                return Stage::progress;
            } else {
                return Stage::choice;
            }
        },
        *modal);
}

bool shows(bool enabled, const std::optional<FolderModal>& modal) {
    return enabled && modal.has_value();
}

Close closeAction(const std::optional<FolderModal>& modal) {
    return !modal || std::holds_alternative<ChoosingModal>(*modal) ? Close::putOff : Close::hide;
}

Confirmation confirmation(SortKind kind, const std::optional<std::string>& unfiledBlocker,
                          std::int64_t unfiledCount, bool canEdit) {
    Confirmation c;
    if (kind == SortKind::unfiled && unfiledBlocker) {
        c.title = std::string(HomeFolderCopy::Confirm::cantSortUnfiled);
        c.body = *unfiledBlocker;
        c.blocked = true;
        return c;
    }
    c.title = HomeFolderCopy::Confirm::title(kind);
    c.body = HomeFolderCopy::Confirm::body(kind, unfiledCount);
    c.startText = HomeFolderCopy::Confirm::start(kind);
    c.startEnabled = canEdit;
    return c;
}

Press confirmDefault(const Confirmation& c) {
    if (c.blocked) {
        return Press::closeCard;
    }
    return c.startEnabled ? Press::startSort : Press::none;
}

std::optional<ProgressButtons> progressButtons(const std::optional<SortRun>& run) {
    if (!run) {
        return std::nullopt;
    }
    return std::visit(
        [&](const auto& phase) {
            using P = std::decay_t<decltype(phase)>;
            ProgressButtons b;
            if constexpr (std::is_same_v<P, SortRun::Running>) {
                b = {std::string(HomeFolderCopy::Sorting::undo), Press::undoSort,
                     std::string(HomeFolderCopy::Sorting::background), Press::closeCard};
            } else if constexpr (std::is_same_v<P, SortRun::Done>) {
                b = {std::string(HomeFolderCopy::Sorting::undo), Press::undoSort,
                     std::string(HomeFolderCopy::Sorting::done), Press::closeCard};
            } else {
                b = {HomeFolderCopy::Failed::leave(run->kind), Press::abandonSort,
                     std::string(HomeFolderCopy::Failed::retryButton), Press::retrySort};
            }
            return std::optional<ProgressButtons>(b);
        },
        run->phase);
}

std::optional<ProgressShows> progressShows(const std::optional<SortRun>& run) {
    if (!run) {
        return std::nullopt;
    }
    const bool chips = run->kind != SortKind::unfiled;
    return std::visit(
        [&](const auto& phase) {
            using P = std::decay_t<decltype(phase)>;
            ProgressShows s;
            if constexpr (std::is_same_v<P, SortRun::Running>) {
                s = {"running", HomeFolderCopy::Sorting::title(run->kind), {}, chips};
            } else if constexpr (std::is_same_v<P, SortRun::Done>) {
                s = {"done", HomeFolderCopy::Status::done(run->kind),
                     HomeFolderCopy::Status::summary(run->kind, phase.summary), chips};
            } else {
                s = {"failed", std::string(HomeFolderCopy::Failed::title), phase.text, false};
            }
            return std::optional<ProgressShows>(s);
        },
        run->phase);
}

double clamped(double progress) {
    if (std::isnan(progress)) {
        return 0;
    }
    return std::clamp(progress, 0.0, 1.0);
}

std::optional<double> proposingSince(std::optional<double> since, bool unfiled, double progress,
                                     double now) {
    if (!unfiled && progress >= bandStart && progress < bandEnd) {
        return since ? since : std::optional<double>(now);
    }
    return std::nullopt;
}

double shown(double progress, std::optional<double> since, double at) {
    if (!since) {
        return progress;
    }
    const double t = std::max(0.0, at - *since);
    return progress + (creepTarget - progress) * (1 - std::exp(-t / creepSeconds));
}

std::string percent(double shown) {
    return std::to_string(std::llround(shown * 100)) + "%";
}

} // namespace HomeFolderFirstRunRules

namespace Rules = HomeFolderFirstRunRules;

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QString copyText(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool sameFolder(const Folder& a, const Folder& b) {
    return a.id == b.id && a.name == b.name && a.color == b.color;
}

} // namespace

// ---- the chips ------------------------------------------------------------------------------

int FirstRunChips::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(folders_.size());
}

QVariant FirstRunChips::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& f = folders_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case FolderIdRole:
        return QString::fromStdString(f.id);
    case NameRole:
        return QString::fromStdString(f.name);
    case ColorRole:
        return qint64(f.color);
    default:
        return {};
    }
}

QHash<int, QByteArray> FirstRunChips::roleNames() const {
    return {{FolderIdRole, "folderId"}, {NameRole, "name"}, {ColorRole, "colorIndex"}};
}

void FirstRunChips::show(std::vector<Folder> folders) {
    // The rows both lists share keep their chips; a change among them redraws them in place.
    const std::size_t shared = std::min(folders.size(), folders_.size());
    for (std::size_t i = 0; i < shared; ++i) {
        if (!sameFolder(folders[i], folders_[i])) {
            if (folders[i].id != folders_[i].id) {
                beginResetModel();
                folders_ = std::move(folders);
                endResetModel();
                return;
            }
            folders_[i] = folders[i];
            const auto at = index(static_cast<int>(i));
            emit dataChanged(at, at);
        }
    }
    if (folders.size() > folders_.size()) {
        beginInsertRows({}, static_cast<int>(folders_.size()),
                        static_cast<int>(folders.size()) - 1);
        folders_ = std::move(folders);
        endInsertRows();
    } else if (folders.size() < folders_.size()) {
        beginRemoveRows({}, static_cast<int>(folders.size()),
                        static_cast<int>(folders_.size()) - 1);
        folders_ = std::move(folders);
        endRemoveRows();
    }
}

// ---- the reveal -----------------------------------------------------------------------------

FirstRunReveal::FirstRunReveal(std::shared_ptr<runtime::TimerSource> timers,
                               std::function<void()> changed)
    : timers_(std::move(timers))
    , changed_(std::move(changed)) {}

FirstRunReveal::~FirstRunReveal() {
    if (timer_) {
        timers_->cancel(*timer_);
    }
}

void FirstRunReveal::setCount(int count) {
    if (count == count_) {
        return;
    }
    count_ = count;
    restart();
}

void FirstRunReveal::stop() {
    if (timer_) {
        timers_->cancel(*timer_);
        timer_.reset();
    }
    count_ = 0;
    revealed_ = 0;
}

void FirstRunReveal::restart() {
    if (timer_) {
        timers_->cancel(*timer_);
        timer_.reset();
    }
    stepOn();
}

void FirstRunReveal::stepOn() {
    if (revealed_ < count_) {
        ++revealed_;
        changed_();
        timer_ = timers_->start(std::chrono::duration_cast<runtime::TimerSource::Duration>(
                                    std::chrono::duration<double>(Rules::revealSeconds)),
                                [this] {
                                    timer_.reset();
                                    stepOn();
                                });
        return;
    }
    if (count_ == 0 && revealed_ != 0) {
        revealed_ = 0;
        changed_();
    }
}

// ---- the state ------------------------------------------------------------------------------

HomeFolderFirstRunState::HomeFolderFirstRunState(QObject* parent)
    : QObject(parent)
    , chips_(new FirstRunChips(this)) {}

HomeFolderFirstRunState::~HomeFolderFirstRunState() {
    stopTimers();
}

void HomeFolderFirstRunState::setOrganization(HomeOrganization* organization) {
    if (!followOrganization(organization_, organization, connections_, this,
                            &HomeFolderFirstRunState::refresh,
                            {&HomeOrganization::modalChanged, &HomeOrganization::sortChanged,
                             &HomeOrganization::linkChanged, &HomeOrganization::settingsChanged,
                             &HomeOrganization::booksChanged})) {
        return;
    }
    emit organizationChanged();
    refresh();
}

void HomeFolderFirstRunState::setTimers(messages::OverlayTimers* timers) {
    if (timers == timers_) {
        return;
    }
    stopTimers();
    timers_ = timers;
    emit timersChanged();
    refresh();
}

runtime::TimerSource& HomeFolderFirstRunState::source() const {
    return *sharedSource();
}

std::shared_ptr<runtime::TimerSource> HomeFolderFirstRunState::sharedSource() const {
    return (timers_ ? timers_.data() : messages::OverlayTimers::system())->sharedSource();
}

double HomeFolderFirstRunState::now() const {
    return std::chrono::duration<double>(source().clock()).count();
}

void HomeFolderFirstRunState::stopTimers() {
    if (tick_ && revealTimers_) {
        revealTimers_->cancel(*tick_);
    }
    tick_.reset();
    reveal_.reset();
    revealTimers_.reset();
}

void HomeFolderFirstRunState::refresh() {
    bool shown = false;
    auto stage = Rules::Stage::choice;
    std::optional<SortKind> confirmKind;
    Rules::Confirmation confirmation;
    std::optional<Rules::ProgressShows> progress;
    std::optional<Rules::ProgressButtons> buttons;
    std::string step;
    const bool ready = organization_ && organization_->canEdit();
    if (organization_) {
        const auto& modal = organization_->modal();
        shown = Rules::shows(organization_->enabled(), modal);
        stage = Rules::stageOf(modal);
        if (stage == Rules::Stage::confirm) {
            confirmKind = std::get<ConfirmingModal>(*modal).kind;
            const bool unfiled = *confirmKind == SortKind::unfiled;
            confirmation = Rules::confirmation(
                *confirmKind, unfiled ? organization_->unfiledBlocker() : std::nullopt,
                unfiled ? organization_->unfiledCount() : 0, organization_->canEdit());
        }
        const auto run = organization_->sortRun();
        progress = Rules::progressShows(run);
        buttons = Rules::progressButtons(run);
        step = organization_->sortStep();
    }
    const bool onScreen = shown && stage == Rules::Stage::progress;
    const bool wasOnScreen = shown_ && stage_ == Rules::Stage::progress;
    const bool moved = shown != shown_ || stage != stage_ || confirmKind != confirmKind_ ||
                       confirmation != confirmation_ || progress != progress_ ||
                       buttons != buttons_ || step != step_ || ready != ready_;
    shown_ = shown;
    ready_ = ready;
    stage_ = stage;
    confirmKind_ = confirmKind;
    confirmation_ = std::move(confirmation);
    progress_ = std::move(progress);
    buttons_ = std::move(buttons);
    step_ = std::move(step);

    // The progress stage starts afresh each time it comes on screen.
    if (onScreen && !wasOnScreen) {
        stopTimers();
        since_.reset();
        revealTimers_ = sharedSource();
        reveal_ = std::make_unique<FirstRunReveal>(revealTimers_, [this] {
            if (organization_ && reveal_) {
                auto found = organization_->autoFound();
                const auto n = std::min<std::size_t>(found.size(),
                                                     static_cast<std::size_t>(reveal_->revealed()));
                found.resize(n);
                chips_->show(std::move(found));
            }
        });
        chips_->show({});
    } else if (!onScreen && wasOnScreen) {
        stopTimers();
        since_.reset();
        chips_->show({});
    }
    if (onScreen && reveal_) {
        const auto found = organization_->autoFound();
        reveal_->setCount(static_cast<int>(found.size()));
        // A folder renamed or recoloured in place shows so at once.
        auto shownFolders = found;
        shownFolders.resize(
            std::min<std::size_t>(found.size(), static_cast<std::size_t>(reveal_->revealed())));
        chips_->show(std::move(shownFolders));
    }
    watchProgress();
    if (moved) {
        emit changed();
    }
}

void HomeFolderFirstRunState::watchProgress() {
    const bool onScreen = shown_ && stage_ == Rules::Stage::progress;
    const auto run = organization_ ? organization_->sortRun() : std::nullopt;
    const double p = Rules::clamped(organization_ ? organization_->sortProgress() : 0);
    if (onScreen) {
        since_ = Rules::proposingSince(since_, run && run->kind == SortKind::unfiled, p, now());
    } else {
        since_.reset();
    }
    // The tick runs only while the bar creeps on screen.
    const bool ticks = onScreen && since_ && progress_ && progress_->phase == "running";
    if (ticks && !tick_) {
        revealTimers_ = revealTimers_ ? revealTimers_ : sharedSource();
        tick_ = revealTimers_->start(std::chrono::duration_cast<runtime::TimerSource::Duration>(
                                         std::chrono::duration<double>(Rules::tickSeconds)),
                                     [this] {
                                         tick_.reset();
                                         tick();
                                     });
    } else if (!ticks && tick_) {
        revealTimers_->cancel(*tick_);
        tick_.reset();
    }
    updateBar();
}

void HomeFolderFirstRunState::tick() {
    watchProgress();
}

void HomeFolderFirstRunState::updateBar() {
    const double p = Rules::clamped(organization_ ? organization_->sortProgress() : 0);
    const double next = Rules::shown(p, since_, now());
    if (next != bar_) {
        bar_ = next;
        emit barChanged();
    }
}

QString HomeFolderFirstRunState::stage() const {
    switch (stage_) {
    case Rules::Stage::choice:
        return QStringLiteral("choice");
    case Rules::Stage::confirm:
        return QStringLiteral("confirm");
    case Rules::Stage::progress:
        return QStringLiteral("progress");
    }
    return {};
}

QString HomeFolderFirstRunState::confirmTitle() const {
    return text(confirmation_.title);
}

QString HomeFolderFirstRunState::confirmBody() const {
    return text(confirmation_.body);
}

QString HomeFolderFirstRunState::startText() const {
    return text(confirmation_.startText);
}

QString HomeFolderFirstRunState::phase() const {
    return progress_ ? text(progress_->phase) : QString();
}

QString HomeFolderFirstRunState::progressTitle() const {
    return progress_ ? text(progress_->title) : QString();
}

QString HomeFolderFirstRunState::progressDetail() const {
    return progress_ ? text(progress_->detail) : QString();
}

QString HomeFolderFirstRunState::secondaryText() const {
    return buttons_ ? text(buttons_->secondary) : QString();
}

QString HomeFolderFirstRunState::primaryText() const {
    return buttons_ ? text(buttons_->primary) : QString();
}

QString HomeFolderFirstRunState::stepText() const {
    return text(step_);
}

QString HomeFolderFirstRunState::percentText() const {
    return text(Rules::percent(bar_));
}

QString HomeFolderFirstRunState::choiceTitle() {
    return copyText(HomeFolderCopy::Choice::title);
}

QString HomeFolderFirstRunState::choiceSubtitle() {
    return copyText(HomeFolderCopy::Choice::subtitle);
}

QString HomeFolderFirstRunState::autoTitle() {
    return copyText(HomeFolderCopy::Choice::autoTitle);
}

QString HomeFolderFirstRunState::autoNote() {
    return copyText(HomeFolderCopy::Choice::autoNote);
}

QString HomeFolderFirstRunState::autoButton() {
    return copyText(HomeFolderCopy::Choice::autoButton);
}

QString HomeFolderFirstRunState::manualTitle() {
    return copyText(HomeFolderCopy::Choice::manualTitle);
}

QString HomeFolderFirstRunState::manualNote() {
    return copyText(HomeFolderCopy::Choice::manualNote);
}

QString HomeFolderFirstRunState::manualButton() {
    return copyText(HomeFolderCopy::Choice::manualButton);
}

QString HomeFolderFirstRunState::closeText() {
    return copyText(HomeFolderCopy::Choice::close);
}

QString HomeFolderFirstRunState::cancelText() {
    return copyText(HomeFolderCopy::Confirm::cancel);
}

QString HomeFolderFirstRunState::okText() {
    return copyText(HomeFolderCopy::Confirm::ok);
}

QString HomeFolderFirstRunState::undoLaterText() {
    return copyText(HomeFolderCopy::Sorting::undoLater);
}

void HomeFolderFirstRunState::close() {
    if (!organization_) {
        return;
    }
    if (Rules::closeAction(organization_->modal()) == Rules::Close::putOff) {
        organization_->putOffFirstRun();
    } else {
        organization_->hideSortModal();
    }
}

bool HomeFolderFirstRunState::pressDefault() {
    if (!organization_ || !shown_) {
        return false;
    }
    Rules::Press press = Rules::Press::none;
    if (stage_ == Rules::Stage::confirm) {
        press = Rules::confirmDefault(confirmation_);
    } else if (stage_ == Rules::Stage::progress && buttons_) {
        press = buttons_->primaryPress;
    }
    if (press == Rules::Press::none) {
        return false;
    }
    perform(press);
    return true;
}

void HomeFolderFirstRunState::chooseAutomatic() {
    if (organization_ && organization_->canEdit()) {
        organization_->chooseAutomatic();
    }
}

void HomeFolderFirstRunState::chooseManual() {
    if (organization_ && organization_->canEdit()) {
        organization_->chooseManual();
    }
}

void HomeFolderFirstRunState::cancelConfirm() {
    perform(Rules::Press::closeCard);
}

void HomeFolderFirstRunState::startConfirmed() {
    if (confirmation_.startEnabled) {
        perform(Rules::Press::startSort);
    }
}

void HomeFolderFirstRunState::pressSecondary() {
    if (buttons_) {
        perform(buttons_->secondaryPress);
    }
}

void HomeFolderFirstRunState::pressPrimary() {
    if (buttons_) {
        perform(buttons_->primaryPress);
    }
}

void HomeFolderFirstRunState::perform(Rules::Press press) {
    if (!organization_) {
        return;
    }
    switch (press) {
    case Rules::Press::none:
        return;
    case Rules::Press::closeCard:
        organization_->hideSortModal();
        return;
    case Rules::Press::startSort:
        if (confirmKind_) {
            organization_->startSort(*confirmKind_);
        }
        return;
    case Rules::Press::undoSort:
        organization_->undoSort();
        return;
    case Rules::Press::abandonSort:
        organization_->abandonSort();
        return;
    case Rules::Press::retrySort:
        organization_->retrySort();
        return;
    }
}

} // namespace torvane::home

#include "moc_HomeFolderFirstRun.cpp" // NOLINT(bugprone-suspicious-include)
