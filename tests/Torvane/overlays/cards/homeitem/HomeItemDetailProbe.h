#pragma once
// The view tests' handle on a Home item's detail card (QML singleton `Probe` of module
// HomeItemTest): the overlays' harness on the real link to the stand-in host, and a host of the
// tests' own (`Probe.host`) that answers with the Home model's pill state, or with the one a test
// gives, and records what the card asked of it.

#include "Torvane/overlays/cards/HomeItemDetailHost.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"

#include <QQmlEngine>
#include <QStringList>
#include <memory>

namespace home_item_test {

using namespace torvane::overlays::testing;

class TestHost : public torvane::overlays::HomeItemDetailHost {
public:
    explicit TestHost(torvane::home::HomeModel& home)
        : home_(home) {}
    torvane::home::HomeModel& home() const override { return home_; }
    std::optional<std::string> dismissalError() const override { return error; }
    torvane::overlays::PillState state(const torvane::home::HomeItem& item) const override {
        return pill ? *pill : torvane::overlays::PillState::of(item, home_);
    }
    void openChat(const torvane::home::HomeItem& item, std::optional<std::string> entryID,
                  bool expandActivity) override {
        asked.push_back(QString::fromStdString("openChat " + item.id + " " + entryID.value_or("-") +
                                               (expandActivity ? " expanded" : "")));
    }
    void openResult(const torvane::contracts::Execution& execution) override {
        asked.push_back(QString::fromStdString("openResult " + execution.id));
    }
    void closeDetail(const torvane::home::HomeItem& after) override {
        asked.push_back(QString::fromStdString("closeDetail " + after.id));
    }

    std::optional<std::string> error;
    std::optional<torvane::overlays::PillState> pill;
    QStringList asked;

private:
    torvane::home::HomeModel& home_;
};

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::overlays::HomeItemDetailHost* host READ host NOTIFY restarted)

public:
    torvane::overlays::HomeItemDetailHost* host() const { return host_.get(); }

    // A fresh host and Home holding chats with these ids.
    Q_INVOKABLE void restart(const QStringList& ids) {
        host_.reset();
        harness_.reset();
        harness_ = std::make_unique<OverlaysHarness>();
        std::vector<ChatSummary> chats;
        for (const auto& id : ids) {
            auto s = chatSummary(id.toStdString());
            s.title = "Chat " + s.id;
            chats.push_back(s);
        }
        harness_->chat.pushSnapshot(stateOf(chats));
        makeHost();
    }
    // A fresh host and Home holding one meeting "m1", which has no chat.
    Q_INVOKABLE void restartWithMeeting() {
        host_.reset();
        harness_.reset();
        harness_ = std::make_unique<OverlaysHarness>();
        const auto start = std::chrono::duration_cast<std::chrono::milliseconds>(
                               torvane::home::homeDate("2026-03-02T10:00:00Z").time_since_epoch())
                               .count();
        torvane::contracts::RecordedMeeting meeting;
        meeting.recordingId = "m1";
        meeting.startedAtMs = start;
        meeting.endedAtMs = start + 90'000;
        harness_->listMeetings({meeting});
        makeHost();
    }
    // The host's pill state for every item: the thread's controls and kind ("chat" or
    // "suggestion"), and, for a suggestion, its state as the feed has it.
    Q_INVOKABLE void setControls(const QString& controls, const QString& kind = "chat") {
        torvane::overlays::PillState pill;
        torvane::contracts::ThreadState thread;
        thread.controls = torvane::contracts::enumValue<torvane::contracts::ThreadControls>(
                              controls.toStdString())
                              .value_or(torvane::contracts::ThreadControls::reply);
        thread.kind = kind == "suggestion" ? torvane::contracts::ThreadKind::suggestion
                                           : torvane::contracts::ThreadKind::chat;
        pill.thread = thread;
        pill.suggestion = offer("x").state;
        host_->pill = pill;
        emit host_->changed();
    }
    // The feed holds a runnable suggestion of this id (its chat among the Home's), whose access
    // is granted, or required and not granted.
    Q_INVOKABLE void offerSuggestion(const QString& id, bool needsAccess) {
        auto s = offer(id.toStdString());
        harness_->feedOf({s});
        harness_->know(s.operationPoint, !needsAccess, needsAccess);
        emit host_->changed();
    }
    // The chat's own entry of a run "x1" in that status ("running", "failed", ...).
    Q_INVOKABLE void addRun(const QString& chatID, const QString& status) {
        auto s = chatSummary(chatID.toStdString(), "2026-03-01T10:05:00Z");
        s.title = "Chat " + s.id;
        torvane::contracts::RevisionEntry entry;
        entry.kind = torvane::contracts::FluffyKind::execution;
        entry.executionId = "x1";
        entry.status =
            torvane::contracts::enumValue<torvane::contracts::ExecutionStatus>(status.toStdString())
                .value_or(torvane::contracts::ExecutionStatus::running);
        entry.title = "Flights";
        entry.shortLabel = "Flights";
        entry.text = "Looking at the morning flights";
        if (entry.status == torvane::contracts::ExecutionStatus::failed) {
            entry.error = "The page did not load.";
        }
        s.entries = {entry};
        harness_->chat.pushSnapshot(stateOf({s}));
    }
    Q_INVOKABLE void setHostError(const QString& text) {
        host_->error = text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
        emit host_->changed();
    }
    Q_INVOKABLE QStringList asked() const { return host_->asked; }
    Q_INVOKABLE QString draft(const QString& id) const {
        const auto& drafts = harness_->model->drafts();
        const auto it = drafts.find(id.toStdString());
        return it == drafts.end() ? QString() : QString::fromStdString(it->second);
    }
    Q_INVOKABLE void setDraft(const QString& id, const QString& text) {
        harness_->model->setReplyDraft(id.toStdString(), text.toStdString());
    }
    Q_INVOKABLE QStringList requests(const QString& method) {
        QStringList out;
        for (const auto& p : harness_->chat.parameters(method.toStdString())) {
            out.push_back(QString::fromStdString(boost::json::serialize(p)));
        }
        return out;
    }

signals:
    void restarted();

private:
    void makeHost() {
        host_ = std::make_unique<TestHost>(*harness_->model);
        QQmlEngine::setObjectOwnership(host_.get(), QQmlEngine::CppOwnership);
        emit restarted();
    }

    std::unique_ptr<OverlaysHarness> harness_;
    // Made on the harness's Home model, so it goes before it.
    std::unique_ptr<TestHost> host_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("HomeItemTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace home_item_test
