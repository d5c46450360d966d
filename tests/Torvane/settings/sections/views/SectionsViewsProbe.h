#pragma once
// The view tests' handle on the models (QML singleton `Probe` of module SectionsTest): the
// workspace and synced-folder models on the stand-in host, a phone pairing set by hand, and the
// meetings switch over private preferences.

#include "Torvane/settings/sections/MeetingPrompts.h"
#include "tests/Torvane/settings/sections/FakePhonePairing.h"
#include "tests/Torvane/settings/sections/SettingsHarness.h"

#include <QApplication>
#include <QFileDialog>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

namespace sections_views_test {

using namespace torvane::settings;
using namespace torvane::settings::testing;

class Probe : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::settings::WorkspaceSettingsModel* workspace READ workspace CONSTANT)
    Q_PROPERTY(torvane::settings::SyncedFoldersModel* folders READ folders CONSTANT)
    Q_PROPERTY(torvane::settings::PhonePairing* phone READ phone CONSTANT)
    Q_PROPERTY(torvane::settings::MeetingPrompts* meetings READ meetings CONSTANT)
    Q_PROPERTY(QString dataRoot READ dataRoot CONSTANT)

public:
    Probe()
        : harness_(R"({"workspace": {"consent": "browser"}})")
        , meetings_(harness_.probe.defaults, harness_.probe.analytics) {}

    WorkspaceSettingsModel* workspace() const { return harness_.workspace.get(); }
    SyncedFoldersModel* folders() const { return harness_.folders.get(); }
    PhonePairing* phone() { return &phone_; }
    MeetingPrompts* meetings() { return &meetings_; }
    QString dataRoot() const { return QString::fromStdString(harness_.dataRoot().string()); }

    // The host pushes an event (JSON text) and the models take it.
    Q_INVOKABLE void push(const QString& event) { harness_.push(event.toStdString()); }
    // A runtime method with parameters (JSON text), answered before this returns.
    Q_INVOKABLE void call(const QString& method, const QString& params = QStringLiteral("{}")) {
        harness_.call(method.toStdString(), params.toStdString());
        harness_.drain();
    }
    Q_INVOKABLE int received(const QString& method) {
        return static_cast<int>(harness_.received(method.toStdString()));
    }
    // The control ids of the user actions so far.
    Q_INVOKABLE QStringList actions() const {
        QStringList out;
        for (const auto& a : harness_.probe.actions()) {
            out << QString::fromStdString(a);
        }
        return out;
    }
    // The desktop's calls: "what target" each.
    Q_INVOKABLE QStringList desktopCalls() const {
        QStringList out;
        for (const auto& c : harness_.desktop.calls()) {
            out << QString::fromStdString(c.what + " " + c.target);
        }
        return out;
    }
    // The phone shows this snapshot (JSON text of a PhoneSnapshot; empty: none).
    Q_INVOKABLE void showPhone(const QString& snapshot);
    Q_INVOKABLE void setPhoneLoading(bool loading) { phone_.setLoading(loading); }
    Q_INVOKABLE void setPhoneError(const QString& error) {
        phone_.setError(error.isEmpty() ? std::nullopt
                                        : std::optional<std::string>(error.toStdString()));
    }
    Q_INVOKABLE QStringList phoneSteps() const {
        QStringList out;
        for (const auto& s : phone_.steps) {
            out << QString::fromStdString(s);
        }
        return out;
    }
    Q_INVOKABLE void setMeetingDefault(bool value) {
        harness_.probe.defaults.set(MeetingPrompts::key, value);
    }
    Q_INVOKABLE bool meetingDefault() const {
        return MeetingPrompts::stored(harness_.probe.defaults);
    }
    // Closes the open panel of "Add…" without a choice; false when none is up.
    Q_INVOKABLE bool closeOpenPanel() {
        for (auto* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                dialog->reject();
                return true;
            }
        }
        return false;
    }
    // The host forgets the workspace, the models forget everything.
    Q_INVOKABLE void reset() {
        harness_.call("workspace.disconnect");
        harness_.call(
            "test.syncedFolders.set",
            R"({"snapshot": {"appFolder": {"files": 0, "path": "/nowhere"}, "folders": []}})");
        harness_.drain();
        harness_.workspace->reset();
        harness_.folders->reset();
        // As after a sign-out: the host has answered the change of session, and its events are
        // the next user's.
        harness_.client->sessionFence().answered();
        phone_.show(std::nullopt);
        phone_.setLoading(false);
        phone_.setError(std::nullopt);
        phone_.steps.clear();
    }

private:
    SettingsHarness harness_;
    FakePhonePairing phone_;
    MeetingPrompts meetings_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("SectionsTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace sections_views_test
