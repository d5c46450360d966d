#include "Torvane/runs/BrowserModel.h"

#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "platform/desktop/DesktopBackends.h"

#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <algorithm>

namespace torvane::runs {

namespace {

using contracts::BrowserConnectionState;
using contracts::BrowserTaskActivity;
using contracts::BrowserTaskStatus;

const std::vector<BrowserTaskActivity>& noTasks() {
    static const std::vector<BrowserTaskActivity> none;
    return none;
}

// A guard's report as analytics takes it.
identity::Properties properties(const FocusGuardReport& r) {
    identity::Properties p{{"outcome", r.outcome}, {"reason", r.reason}, {"kind", r.kind}};
    if (r.durationMs) {
        p["durationMs"] = *r.durationMs;
    }
    if (r.actingMs) {
        p["actingMs"] = *r.actingMs;
    }
    return p;
}

} // namespace

BrowserModel::BrowserModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
                           GuardMaker makeGuard, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , analytics_(analytics)
    , makeGuard_(std::move(makeGuard)) {
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::applicationStateChanged, this,
                         [this](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) {
                                 applicationDidBecomeActive();
                             }
                         });
    }
}

BrowserModel::~BrowserModel() {
    focusGuard_.reset();
}

void BrowserModel::startGuard() {
    guard();
}

FocusSignals& BrowserModel::guard() {
    if (!focusGuard_) {
        // Reports come on the guard's thread and are captured here, on the GUI thread. The
        // guard ends before this object does, so nothing is posted to it afterwards.
        FocusGuardLogic::Reporter reporter = [this](const FocusGuardReport& report) {
            QMetaObject::invokeMethod(
                this, [this, report] { analytics_.capture("focus_guard", properties(report)); },
                Qt::QueuedConnection);
        };
        focusGuard_ = makeGuard_ ? makeGuard_(std::move(reporter))
                                 : std::make_unique<FocusGuard>(platform::makeFocusDesktop(),
                                                                std::move(reporter));
    }
    return *focusGuard_;
}

const std::vector<BrowserTaskActivity>& BrowserModel::tasks() const {
    return snapshot_ ? snapshot_->tasks : noTasks();
}

void BrowserModel::apply(const runtime::RuntimeEvent& event) {
    using E = runtime::RuntimeEvent;
    if (const auto* updated = std::get_if<E::BrowserUpdated>(&event.payload())) {
        changing([&] { setSnapshot(updated->snapshot); });
    } else if (const auto* acting = std::get_if<E::AgentActing>(&event.payload())) {
        // A guard not yet made has heard of nothing acting.
        if (acting->acting || focusGuard_) {
            guard().setActing(acting->acting);
        }
    }
}

void BrowserModel::reset() {
    ++generation_;
    changing([&] {
        setSnapshot(std::nullopt);
        setIsLoading(false);
        setErrorMessage(std::nullopt);
        if (!hiddenChatTasks_.empty()) {
            hiddenChatTasks_.clear();
            emit hiddenChatTasksChanged();
        }
    });
}

identity::AppTask<void> BrowserModel::load() {
    return update(false);
}

identity::AppTask<void> BrowserModel::connect() {
    return update(true);
}

identity::AppTask<void> BrowserModel::update(bool connecting) {
    if (isLoading_) {
        co_return; // dropped, not queued
    }
    QPointer<BrowserModel> self(this);
    const auto generation = generation_;
    changing([&] {
        setIsLoading(true);
        setErrorMessage(std::nullopt);
    });
    auto call = runtime::modelCall<contracts::BrowserSnapshot>([&] {
        return connecting ? runtime::RuntimeCalls::browserConnect(runtime_)
                          : runtime::RuntimeCalls::browserSnapshot(runtime_);
    });
    auto outcome = co_await call;
    // A reply to a previous user's request changes nothing.
    if (!self || generation != self->generation_) {
        co_return;
    }
    self->changing([&] {
        if (outcome.value) {
            self->setSnapshot(std::move(outcome.value));
        } else {
            self->setErrorMessage(outcome.failure);
        }
        self->setIsLoading(false);
    });
}

identity::AppTask<void> BrowserModel::show(BrowserTaskActivity task) {
    auto call =
        runtime::RuntimeCalls::browserShowTask(runtime_, contracts::BrowserTaskParameters{task.id});
    co_await call;
}

void BrowserModel::chromeWindowOpening() {
    guard().chromeWindowOpening();
}

void BrowserModel::applicationDidBecomeActive() {
    if (!snapshot_ || !snapshot_->connection.enabled) {
        return;
    }
    load();
}

void BrowserModel::chatWillSend(const std::string& chatID) {
    const auto& all = tasks();
    const auto first = std::find_if(
        all.begin(), all.end(), [&](const BrowserTaskActivity& t) { return t.ownerId == chatID; });
    if (first == all.end() || first->status == BrowserTaskStatus::running) {
        return;
    }
    hiddenChatTasks_[chatID] = first->createdAt;
    emit hiddenChatTasksChanged();
}

bool BrowserModel::hidden(const BrowserTaskActivity& task) const {
    auto it = hiddenChatTasks_.find(task.ownerId);
    return it != hiddenChatTasks_.end() && it->second == task.createdAt;
}

std::optional<BrowserTaskActivity> BrowserModel::task(const std::string& taskID) const {
    for (const auto& t : tasks()) {
        if (t.id == taskID) {
            return t;
        }
    }
    return std::nullopt;
}

std::optional<BrowserTaskActivity>
BrowserModel::chatTask(const std::optional<std::string>& chatID) const {
    if (!chatID) {
        return std::nullopt;
    }
    for (const auto& t : tasks()) {
        if (t.ownerId == *chatID && !hidden(t)) {
            return t;
        }
    }
    return std::nullopt;
}

std::optional<BrowserTaskActivity>
BrowserModel::taskWithOpenTab(const std::optional<std::string>& chatID) const {
    auto t = chatTask(chatID);
    return t && t->tab ? t : std::nullopt;
}

bool BrowserModel::isInstalled() const {
    if (!snapshot_ || !snapshot_->connection.enabled) {
        return false;
    }
    const auto state = snapshot_->connection.state;
    return state == BrowserConnectionState::ready || state == BrowserConnectionState::disconnected;
}

std::optional<std::string> BrowserModel::connectionError() const {
    if (errorMessage_) {
        return errorMessage_;
    }
    if (isInstalled() || !snapshot_) {
        return std::nullopt;
    }
    return snapshot_->connection.error;
}

QString BrowserModel::connectionErrorText() const {
    const auto error = connectionError();
    return error ? QString::fromStdString(*error) : QString();
}

template <class F>
void BrowserModel::changing(F change) {
    const bool installed = isInstalled();
    const auto error = connectionError();
    change();
    if (installed != isInstalled()) {
        emit installedChanged();
    }
    if (error != connectionError()) {
        emit connectionErrorChanged();
    }
}

void BrowserModel::setSnapshot(std::optional<contracts::BrowserSnapshot> snapshot) {
    Q_ASSERT_X(QThread::currentThread() == thread(), Q_FUNC_INFO, "called off the GUI thread");
    const bool changed = snapshot_ != snapshot;
    snapshot_ = std::move(snapshot);
    if (changed) {
        emit snapshotChanged();
    }
    // Every write, an equal one included.
    if (onSnapshotChanged) {
        onSnapshotChanged();
    }
    const auto& all = tasks();
    const bool running = std::any_of(all.begin(), all.end(), [](const auto& t) {
        return t.status == BrowserTaskStatus::running;
    });
    // A guard not yet made has heard of no task running.
    if (running || focusGuard_) {
        guard().setTaskRunning(running);
    }
}

void BrowserModel::setIsLoading(bool loading) {
    if (std::exchange(isLoading_, loading) != loading) {
        emit isLoadingChanged();
    }
}

void BrowserModel::setErrorMessage(std::optional<std::string> message) {
    if (errorMessage_ != message) {
        errorMessage_ = std::move(message);
        emit errorMessageChanged();
    }
}

} // namespace torvane::runs

#include "moc_BrowserModel.cpp" // NOLINT(bugprone-suspicious-include)
