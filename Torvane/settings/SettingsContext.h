#pragma once
// What every Settings window is built on, made once by the session: the app's analytics and
// preferences, the clock and a timer source on the continuous clock (the search's jumps, the
// pages' own waits), the login item behind "Open at Login" and the app's version. It also keeps
// developer mode, so that a change made on the General page shows at once in every hub; and it runs
// the settings' user actions through analytics.
//
// GUI thread only.

#include "Torvane/core/Clock.h"
#include "Torvane/core/UserDefaults.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/TimerSource.h"
#include "platform/loginitem/LoginItem.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <string>

namespace torvane::settings {

class SettingsContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session makes the settings' context.")
    // Developer mode, kept in the preferences under "devMode".
    Q_PROPERTY(bool devMode READ devMode WRITE setDevMode NOTIFY devModeChanged)
    // "Torvane " and the app's short version ("Torvane " alone without one).
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)

public:
    static constexpr const char* surface = "settings";
    static constexpr const char* tabKey = "settingsTab";
    static constexpr const char* devModeKey = "devMode";

    struct Dependencies {
        identity::NativeAnalytics* analytics = nullptr;
        identity::UserDefaults* defaults = nullptr;
        // The jump's steps and the pages' waits; Qt timers when none is given.
        std::shared_ptr<runtime::TimerSource> timers;
        // "Now" for the pages.
        const identity::Clock* clock = &identity::Clock::system();
        // "Open at Login"; none leaves the switch off and unchangeable.
        platform::LoginItem* loginItem = nullptr;
        // The app's short version string, when the app has one.
        std::optional<std::string> version;
    };

    explicit SettingsContext(Dependencies dependencies, QObject* parent = nullptr);

    identity::NativeAnalytics& analytics() const { return *deps_.analytics; }
    identity::UserDefaults& defaults() const { return *deps_.defaults; }
    runtime::TimerSource& timers() const { return *deps_.timers; }
    const std::shared_ptr<runtime::TimerSource>& timerSource() const { return deps_.timers; }
    const identity::Clock& clock() const { return *deps_.clock; }
    platform::LoginItem* loginItem() const { return deps_.loginItem; }

    bool devMode() const { return devMode_; }
    void setDevMode(bool on);
    QString versionLine() const;

    // A user action of the settings: `handler` runs inside an interaction with `controlID`, the
    // settings' surface and `properties`.
    Q_INVOKABLE void act(const QString& controlID, const QVariantMap& properties, QJSValue handler);
    // One "ui_action" with no interaction behind it.
    Q_INVOKABLE void report(const QString& controlID, const QVariantMap& properties);

signals:
    void devModeChanged();

private:
    Dependencies deps_;
    bool devMode_ = false;
};

// Analytics properties from a QML map: texts, Booleans and numbers.
identity::Properties properties(const QVariantMap& map);

} // namespace torvane::settings
