#pragma once
// The app's side of the browser bridge: the latest snapshot of the extension's connection and
// the agent's browser tasks, the lookups the views make in it (installed or not, which error
// to show, a chat's task and whether it has a tab open), the chats' finished tasks hidden once
// the user writes to the chat again, and the runtime calls that refresh, connect and show a
// task's tab. It owns the focus guard and tells it when a browser task runs, when the agent
// acts and when a browser window is about to open.
//
// The published values notify only on a real change; the session's callback and the guard
// hear every write of the snapshot. A refresh asked for while one runs is dropped, and a reply
// that arrives after reset() is dropped. GUI thread only.

#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runs/FocusGuard.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::runs {

class BrowserModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one browser model.")
    Q_PROPERTY(bool hasSnapshot READ hasSnapshot NOTIFY snapshotChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isInstalled READ isInstalled NOTIFY installedChanged)
    // Empty when there is none.
    Q_PROPERTY(QString connectionError READ connectionErrorText NOTIFY connectionErrorChanged)

public:
    // Makes the focus guard, given where its reports go (on the guard's thread).
    using GuardMaker = std::function<std::unique_ptr<FocusSignals>(FocusGuardLogic::Reporter)>;

    // `makeGuard`: the real guard on this process's desktop when none is given. The guard (a
    // thread and a display connection of its own) is made by startGuard() or by the first word
    // it must hear, not here: a signed-out app runs no tasks.
    BrowserModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
                 GuardMaker makeGuard = {}, QObject* parent = nullptr);
    ~BrowserModel() override;

    // Makes the guard, which from then on follows the apps the user goes to (once a user's
    // tasks can run); a second call changes nothing.
    void startGuard();
    bool hasGuard() const { return focusGuard_ != nullptr; }

    // Set by the session: called first in every write of the snapshot.
    std::function<void()> onSnapshotChanged;

    const std::optional<contracts::BrowserSnapshot>& snapshot() const { return snapshot_; }
    bool hasSnapshot() const { return snapshot_.has_value(); }
    bool isLoading() const { return isLoading_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::map<std::string, std::string>& hiddenChatTasks() const { return hiddenChatTasks_; }
    identity::NativeAnalytics& analytics() const { return analytics_; }
    // The snapshot's tasks, none without a snapshot.
    const std::vector<contracts::BrowserTaskActivity>& tasks() const;

    // "browser.updated" takes the snapshot; "agent.acting" goes to the guard; every other
    // event is ignored.
    void apply(const runtime::RuntimeEvent& event);
    void reset();
    // Refresh with "browser.snapshot" and with "browser.connect"; neither fails to its caller.
    identity::AppTask<void> load();
    identity::AppTask<void> connect();
    // Brings a task's tab to the front; a failure is raised to the caller.
    identity::AppTask<void> show(contracts::BrowserTaskActivity task);
    // A browser window is about to open for the runtime.
    void chromeWindowOpening();
    // The user sends a message into the chat: its finished task stops showing with it.
    void chatWillSend(const std::string& chatID);
    // The app became the active application: an enabled connection is refreshed.
    void applicationDidBecomeActive();

    std::optional<contracts::BrowserTaskActivity> task(const std::string& taskID) const;
    std::optional<contracts::BrowserTaskActivity>
    chatTask(const std::optional<std::string>& chatID) const;
    std::optional<contracts::BrowserTaskActivity>
    taskWithOpenTab(const std::optional<std::string>& chatID) const;
    bool isInstalled() const;
    std::optional<std::string> connectionError() const;

    QString connectionErrorText() const;
    Q_INVOKABLE void refresh() { load(); }

signals:
    void snapshotChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void hiddenChatTasksChanged();
    void installedChanged();
    void connectionErrorChanged();

private:
    identity::AppTask<void> update(bool connecting);
    void setSnapshot(std::optional<contracts::BrowserSnapshot> snapshot);
    void setIsLoading(bool loading);
    void setErrorMessage(std::optional<std::string> message);
    // Runs a change and announces the computed values it changed.
    template <class F>
    void changing(F change);
    bool hidden(const contracts::BrowserTaskActivity& task) const;

    runtime::RuntimeClient& runtime_;
    identity::NativeAnalytics& analytics_;
    std::optional<contracts::BrowserSnapshot> snapshot_;
    bool isLoading_ = false;
    std::optional<std::string> errorMessage_;
    std::uint64_t generation_ = 0;
    std::map<std::string, std::string> hiddenChatTasks_;
    FocusSignals& guard();

    GuardMaker makeGuard_;
    std::unique_ptr<FocusSignals> focusGuard_;
};

} // namespace torvane::runs
