#pragma once
// The onboarding view tests' handle on a session signed in on the stand-in host (QML singleton
// `Probe` of module OnboardingTest): each test starts its own session on a scenario, and
// drives what the user's desktop would (the permissions, the screen check, time on the
// continuous clock, the host's test methods), then reads what was reported.

#include "Torvane/overlays/pointer/CursorAdaptiveIcon.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace torvane::session {
class AppSession;
namespace testing {
class SessionHarness;
}
} // namespace torvane::session

class OnboardingProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* session READ session NOTIFY sessionChanged)
    Q_PROPERTY(int checks READ checks NOTIFY checksChanged)
    Q_PROPERTY(int activations READ activations NOTIFY activationsChanged)
    Q_PROPERTY(QString folder READ folder CONSTANT)

public:
    OnboardingProbe();
    ~OnboardingProbe() override;

    QObject* session() const;
    int checks() const { return checks_; }
    int activations() const { return activations_; }
    QString folder() const { return folder_.path(); }

    // A new session, signed in on a host that follows `scenario` (the stand-in's format), with
    // both permissions granted and the screen check answering at once.
    Q_INVOKABLE void start(const QString& scenario = QStringLiteral("{}"));
    Q_INVOKABLE void stop();
    // The user actions reported so far: their control ids.
    Q_INVOKABLE QStringList actions() const;
    // The funnel events named `event` so far: the value of `key` in each ("" when absent).
    Q_INVOKABLE QStringList funnel(const QString& event, const QString& key) const;
    // A setup run, as the flow begins it.
    Q_INVOKABLE void beginRun();
    Q_INVOKABLE void setPermission(const QString& permission, bool granted);
    // How the screen check goes from now on: "succeed", "fail" or "hold" (until released).
    Q_INVOKABLE void setCheck(const QString& mode);
    Q_INVOKABLE void releaseCheck(bool succeeds);
    // Whether a window of the app holds the focus, as the check looks for one.
    Q_INVOKABLE void setKeyWindow(bool present);
    Q_INVOKABLE void setPhase(const QString& phase);
    Q_INVOKABLE void setCloud(bool cloud);
    // Moves the continuous clock on.
    Q_INVOKABLE void advance(int milliseconds);
    // The timers armed since the session started (the steps' beats and polls).
    Q_INVOKABLE int pendingTimers() const;
    // A runtime method of the host (its test methods), awaited; false when it failed.
    Q_INVOKABLE bool call(const QString& method, const QString& paramsJSON = QStringLiteral("{}"));
    // How many requests of `method` the host has received.
    Q_INVOKABLE int received(const QString& method);
    // What the simulated file manager was asked: "reveal <path>".
    Q_INVOKABLE QStringList workspaceCalls() const;
    Q_INVOKABLE QString readFile(const QString& path) const;
    Q_INVOKABLE int fileMode(const QString& path) const;
    Q_INVOKABLE void writeFile(const QString& path, const QString& text) const;
    // The clipboard's plain text ("" empties it).
    Q_INVOKABLE void setClipboard(const QString& text) const;
    Q_INVOKABLE QString clipboard() const;
    Q_INVOKABLE void setInstalled(const QString& bundleIdentifier, bool installed);
    // The settings' sections as the app registers them at start, then those of `slot`.
    Q_INVOKABLE QVariantList settingsSections(const QString& slot) const;
    // The sign-in tour's timers, moved on by `advanceTour` from 0 at each `resetTour`.
    // The session's walkthrough, a moment set on it by its case name (empty: none), and a
    // spotlight state over it with the targets' rectangles by kind name and the callouts' area.
    Q_INVOKABLE QObject* walkthrough() const;
    Q_INVOKABLE void setWalkthroughMoment(const QString& moment);
    Q_INVOKABLE QObject* spotlightState();
    Q_INVOKABLE void setSpotlight(const QVariantMap& frames, QRectF bounds, QRectF screenFrame);
    Q_INVOKABLE QObject* tourTimers();
    Q_INVOKABLE void resetTour();
    Q_INVOKABLE void advanceTour(int milliseconds);
    // Whether the desktop asks for less motion.
    Q_INVOKABLE void setReduceMotion(bool reduce);
    // The items under `root` that would show on the accessibility bus (an accessible part not
    // marked ignored), each by its accessible name or its object's name.
    Q_INVOKABLE QStringList accessibleParts(QQuickItem* root) const;

signals:
    void sessionChanged();
    void checksChanged();
    void activationsChanged();

private:
    std::shared_ptr<torvane::runtime::ManualTimerSource> tourSource_;
    std::unique_ptr<torvane::messages::OverlayTimers> tourTimers_;
    QTemporaryDir folder_;
    std::unique_ptr<torvane::session::testing::SessionHarness> harness_;
    std::unique_ptr<torvane::session::AppSession> session_;
    std::shared_ptr<torvane::runtime::ManualTimerSource> timers_;
    // The timers the session keeps armed from its start (the Home's clock), left out of the
    // count.
    std::size_t sessionTimers_ = 0;
    QString checkMode_ = QStringLiteral("succeed");
    bool keyWindow_ = true;
    int checks_ = 0;
    int activations_ = 0;
    struct Held;
    std::shared_ptr<Held> held_;
    // Goes before the session whose walkthrough it reads.
    std::unique_ptr<QObject> spotlightState_;
};

class OnboardingSetup : public QObject {
    Q_OBJECT

public:
    OnboardingSetup();
    ~OnboardingSetup() override;

public slots:
    void qmlEngineAvailable(QQmlEngine* engine);
    void cleanupTestCase();

private:
    std::unique_ptr<OnboardingProbe> probe_;
};
