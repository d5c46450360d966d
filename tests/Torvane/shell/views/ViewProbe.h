#pragma once
// The view tests' handle on the session (QML singleton `Probe` of module ShellTest) and the
// setup that builds the app before the tests' QML engine loads them.

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

namespace torvane::shell::testing {
class AppHarness;
}

class ViewProbe : public QObject {
    Q_OBJECT

public:
    explicit ViewProbe(torvane::shell::testing::AppHarness& app)
        : app_(app) {}

    Q_INVOKABLE void setPhase(const QString& phase);
    Q_INVOKABLE void setStartupError(const QString& text);
    Q_INVOKABLE void setPairingBusy(bool busy);
    Q_INVOKABLE void setPairingError(const QString& text);
    Q_INVOKABLE void reset();
    // The user actions reported so far: "controlId surface".
    Q_INVOKABLE QStringList actions() const;

private:
    torvane::shell::testing::AppHarness& app_;
};

class ViewSetup : public QObject {
    Q_OBJECT

public:
    ViewSetup();
    ~ViewSetup() override;

public slots:
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    std::unique_ptr<torvane::shell::testing::AppHarness> app_;
    std::unique_ptr<ViewProbe> probe_;
};
