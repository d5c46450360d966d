#pragma once
// The settings view tests' handle on a signed-in session on the stand-in host (QML singleton
// `Probe` of module SettingsTest), and the setup that starts it before the tests' QML engine
// loads them.

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

namespace torvane::session {
class AppSession;
namespace testing {
class SessionHarness;
}
} // namespace torvane::session

class SettingsProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* session READ session CONSTANT)
    Q_PROPERTY(QObject* context READ context CONSTANT)

public:
    SettingsProbe(torvane::session::testing::SessionHarness& harness,
                  torvane::session::AppSession& session)
        : harness_(harness)
        , session_(session) {}

    QObject* session() const;
    QObject* context() const;
    // Back to a first opening: no stored tab, developer mode off.
    Q_INVOKABLE void reset();
    // The user actions reported so far: "controlId" followed, when there is one, by " " and the
    // action's "destination", "result" or "enabled".
    Q_INVOKABLE QStringList actions() const;

private:
    torvane::session::testing::SessionHarness& harness_;
    torvane::session::AppSession& session_;
};

class SettingsSetup : public QObject {
    Q_OBJECT

public:
    SettingsSetup();
    ~SettingsSetup() override;

public slots:
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    std::unique_ptr<torvane::session::testing::SessionHarness> harness_;
    std::unique_ptr<torvane::session::AppSession> session_;
    std::unique_ptr<SettingsProbe> probe_;
};
