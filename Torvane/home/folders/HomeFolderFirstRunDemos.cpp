#include "Torvane/home/folders/HomeFolderFirstRunDemos.h"

#include "Torvane/home/folders/HomeFolderImages.h"
#include "Torvane/kit/OverlayTimers.h"

#include <QDateTime>
#include <cmath>

namespace torvane::home {

using onboarding::demos::DemoMotion;
using onboarding::demos::DemoRun;

namespace {

// The start of 2001 in seconds past the Unix epoch.
constexpr double referenceDate = 978307200;
constexpr double caretPeriod = 0.4;

template <class Owner, class T>
bool assign(Owner* owner, T& field, const T& value, void (Owner::*changed)()) {
    if (field == value) {
        return false;
    }
    field = value;
    emit(owner->*changed)();
    return true;
}

} // namespace

QColor firstRunFolderColor(const std::vector<QColor>& palette, std::int64_t index,
                           const QColor& secondary) {
    if (palette.empty()) {
        return secondary;
    }
    const auto n = static_cast<std::int64_t>(palette.size());
    return palette[static_cast<std::size_t>(((index % n) + n) % n)];
}

bool firstRunCaretShown(double seconds) {
    return static_cast<std::int64_t>(std::trunc(seconds / caretPeriod)) % 2 == 0;
}

double firstRunCaretUntilTurn(double seconds) {
    const double step = std::trunc(seconds / caretPeriod);
    const double next = (seconds >= 0 ? step + 1 : step) * caretPeriod;
    return next - seconds;
}

QColor FirstRunKit::folderColor(const QString& palette, qint64 index, bool dark,
                                const QColor& accent, const QColor& secondary) {
    return firstRunFolderColor(
        organization::colors(HomeFolderGlyphs::paletteNamed(palette), {dark, accent}), index,
        secondary);
}

// ---- the caret ------------------------------------------------------------------------------

FirstRunCaret::FirstRunCaret(QObject* parent)
    : QObject(parent)
    , clock_([] {
        return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDate;
    })
    , timers_(messages::OverlayTimers::system()->sharedSource()) {}

FirstRunCaret::~FirstRunCaret() {
    stop();
}

void FirstRunCaret::setClock(std::function<double()> clock,
                             std::shared_ptr<runtime::TimerSource> timers) {
    stop();
    clock_ = std::move(clock);
    timers_ = std::move(timers);
    if (active_) {
        step();
    }
}

void FirstRunCaret::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active_) {
        step();
    } else {
        stop();
    }
    emit activeChanged();
}

void FirstRunCaret::step() {
    const double now = clock_();
    assign(this, shown_, firstRunCaretShown(now), &FirstRunCaret::shownChanged);
    // A hair past the turn, so the next look lands on the new half.
    const double wait = firstRunCaretUntilTurn(now) + 0.001;
    timer_ = timers_->start(DemoRun::seconds(wait), [this] {
        timer_.reset();
        step();
    });
}

void FirstRunCaret::stop() {
    if (timer_ && timers_) {
        timers_->cancel(*timer_);
    }
    timer_.reset();
}

// ---- side tasks -----------------------------------------------------------------------------

FirstRunSideTasks::~FirstRunSideTasks() {
    for (const auto& [id, task] : tasks_) {
        task.timers->cancel(task.timer);
    }
}

void FirstRunSideTasks::after(const std::shared_ptr<runtime::TimerSource>& timers, double seconds,
                              std::function<void()> change) {
    const auto id = next_++;
    const auto timer =
        timers->start(DemoRun::seconds(seconds), [this, id, change = std::move(change)] {
            tasks_.erase(id);
            change();
        });
    tasks_[id] = Task{timers, timer};
}

// ---- the automatic-sort demo ----------------------------------------------------------------

HomeFolderSortDemoState::HomeFolderSortDemoState(QObject* parent)
    : DemoScript(parent)
    , cursor_(new onboarding::demos::DemoCursor(0.06, 0.4, this)) {
    reset();
}

void HomeFolderSortDemoState::setSize(QSizeF size) {
    if (size == layout_.size) {
        return;
    }
    layout_.size = size;
    emit sizeChanged();
    reset();
}

QVariantList HomeFolderSortDemoState::countList() const {
    return {counts_[0], counts_[1], counts_[2]};
}

QVariantList HomeFolderSortDemoState::flyingList() const {
    QVariantList list;
    for (int i = 0; i < rowCount(); ++i) {
        const auto it = flying_.find(i);
        list << (it == flying_.end() ? -1 : it->second);
    }
    return list;
}

QVariantList HomeFolderSortDemoState::goneList() const {
    QVariantList list;
    for (int i = 0; i < rowCount(); ++i) {
        list << gone_.contains(i);
    }
    return list;
}

QString HomeFolderSortDemoState::folderName(int k) const {
    if (k < 0 || k >= static_cast<int>(folders.size())) {
        return {};
    }
    const auto name = folders[static_cast<std::size_t>(k)].name;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

int HomeFolderSortDemoState::folderColor(int k) const {
    if (k < 0 || k >= static_cast<int>(folders.size())) {
        return 0;
    }
    return folders[static_cast<std::size_t>(k)].color;
}

void HomeFolderSortDemoState::setShown(int shown) {
    assign(this, shown_, shown, &HomeFolderSortDemoState::shownChanged);
}

void HomeFolderSortDemoState::setHit(std::optional<int> hit, DemoMotion motion) {
    if (hit == hit_) {
        return;
    }
    hitMotion_ = motion;
    hit_ = hit;
    emit hitChanged();
}

void HomeFolderSortDemoState::reset() {
    cursor_->reset({layout_.size.width() - 30, layout_.size.height() - 20});
    setShown(0);
    assign(this, counts_, std::array<int, 3>{0, 0, 0}, &HomeFolderSortDemoState::countsChanged);
    setHit(std::nullopt, {});
    if (!flying_.empty()) {
        flyingMotion_ = {};
        flying_.clear();
        emit flyingChanged();
    }
    if (!gone_.empty()) {
        goneMotion_ = {};
        gone_.clear();
        emit goneChanged();
    }
}

void HomeFolderSortDemoState::finish() {
    setShown(3);
    auto counts = counts_;
    auto gone = gone_;
    for (int e = 0; e < rowCount(); ++e) {
        ++counts[static_cast<std::size_t>(order[static_cast<std::size_t>(e % 7)])];
        gone.insert(e);
    }
    assign(this, counts_, counts, &HomeFolderSortDemoState::countsChanged);
    if (gone != gone_) {
        goneMotion_ = {};
        gone_ = std::move(gone);
        emit goneChanged();
    }
}

QCoro::Task<> HomeFolderSortDemoState::play(DemoRun& run) {
    // Held by the pass: the timers of the side tasks, which may outlive this wait.
    const auto timers = run.sharedTimers();
    co_await run.pause(0.5);
    for (int k = 0; k < static_cast<int>(folders.size()); ++k) {
        setShown(k + 1);
        co_await run.pause(0.26);
    }
    co_await run.pause(0.3);
    const int n = rowCount();
    for (int i = 0; i < n; ++i) {
        const int k = order[static_cast<std::size_t>(i % 7)];
        const QRectF rect = layout_.row(i);
        cursor_->move({rect.center().x() - 30, rect.center().y()}, 0.38);
        co_await run.pause(0.38);
        co_await cursor_->click(run);
        flyingMotion_ = flight;
        flying_[i] = k;
        emit flyingChanged();
        const QRectF target = layout_.folder(k);
        cursor_->move({target.center().x() + 6, target.center().y() + 2}, 0.52);
        co_await run.pause(0.5);
        goneMotion_ = fadeInto;
        gone_.insert(i);
        emit goneChanged();
        ++counts_[static_cast<std::size_t>(k)];
        emit countsChanged();
        setHit(k, hitOn);
        sideTasks_.after(timers, 0.26, [this, k] {
            if (hit_ == k) {
                setHit(std::nullopt, hitOff);
            }
        });
        co_await run.pause(0.12);
    }
    cursor_->hide();
}

// ---- the manual-organize demo ---------------------------------------------------------------

HomeFolderDragDemoState::HomeFolderDragDemoState(QObject* parent)
    : DemoScript(parent)
    , cursor_(new onboarding::demos::DemoCursor(0.06, 0.4, this)) {
    reset();
}

void HomeFolderDragDemoState::setSize(QSizeF size) {
    if (size == layout_.size) {
        return;
    }
    layout_.size = size;
    emit sizeChanged();
    reset();
}

QPointF HomeFolderDragDemoState::liftShift() const {
    const QPointF to = layout_.folder(0).center();
    const QPointF from = layout_.row(row).center();
    return to - from;
}

double HomeFolderDragDemoState::restShift(int i) const {
    return i > row && dropped_ ? -FirstRunLayout::rowPitch : 0;
}

void HomeFolderDragDemoState::setPlusPressed(bool pressed) {
    assign(this, plusPressed_, pressed, &HomeFolderDragDemoState::plusPressedChanged);
}

void HomeFolderDragDemoState::setFolderName(const std::optional<QString>& name) {
    assign(this, folderName_, name, &HomeFolderDragDemoState::folderNameChanged);
}

void HomeFolderDragDemoState::setTyping(bool typing) {
    assign(this, isTyping_, typing, &HomeFolderDragDemoState::isTypingChanged);
}

void HomeFolderDragDemoState::setCount(std::optional<int> count) {
    assign(this, count_, count, &HomeFolderDragDemoState::countChanged);
}

void HomeFolderDragDemoState::setHit(bool hit, DemoMotion motion) {
    if (hit == isHit_) {
        return;
    }
    isHitMotion_ = motion;
    isHit_ = hit;
    emit isHitChanged();
}

void HomeFolderDragDemoState::setDragged(bool dragged, DemoMotion motion) {
    if (dragged == dragged_) {
        return;
    }
    draggedMotion_ = motion;
    dragged_ = dragged;
    emit draggedChanged();
}

void HomeFolderDragDemoState::setDropped(bool dropped, DemoMotion motion) {
    if (dropped == dropped_) {
        return;
    }
    droppedMotion_ = motion;
    dropped_ = dropped;
    emit droppedChanged();
}

void HomeFolderDragDemoState::reset() {
    cursor_->reset({0.7 * layout_.size.width(), layout_.size.height() - 18});
    setPlusPressed(false);
    setFolderName(std::nullopt);
    setTyping(false);
    setCount(std::nullopt);
    setHit(false);
    setDragged(false);
    setDropped(false);
}

void HomeFolderDragDemoState::finish() {
    setFolderName(QString::fromUtf8(madeName.data(), qsizetype(madeName.size())));
    setCount(1);
    setDropped(true);
}

QCoro::Task<> HomeFolderDragDemoState::play(DemoRun& run) {
    const auto timers = run.sharedTimers();
    co_await run.pause(0.5);
    cursor_->move(layout_.plus(), 0.7);
    co_await run.pause(0.7);
    setPlusPressed(true);
    co_await cursor_->click(run);
    sideTasks_.after(timers, 0.15, [this] { setPlusPressed(false); });
    setFolderName(QString());
    setTyping(true);
    const QString name = QString::fromUtf8(madeName.data(), qsizetype(madeName.size()));
    for (qsizetype i = 1; i <= name.size(); ++i) {
        setFolderName(name.left(i));
        co_await run.pause(0.07);
    }
    setTyping(false);
    setCount(0);
    co_await run.pause(0.35);
    const QRectF dragged = layout_.row(row);
    cursor_->move({dragged.center().x() - 20, dragged.center().y()}, 0.65);
    co_await run.pause(0.65);
    co_await cursor_->click(run);
    setDragged(true, carry);
    const QRectF folder = layout_.folder(0);
    cursor_->move({folder.center().x() - 6, folder.center().y()}, 0.9);
    co_await run.pause(0.9);
    setHit(true, DemoMotion::easeOut(0.12));
    setDropped(true, DemoMotion::easeOut(0.3));
    co_await cursor_->click(run);
    setCount(1);
    sideTasks_.after(timers, 0.3, [this] { setHit(false, DemoMotion::easeOut(0.2)); });
    co_await run.pause(0.4);
    cursor_->hide();
}

} // namespace torvane::home

#include "moc_HomeFolderFirstRunDemos.cpp" // NOLINT(bugprone-suspicious-include)
