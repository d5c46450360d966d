#pragma once
// The one switch that decides whether the app offers to record a meeting: the Boolean user
// default "meetingPromptsEnabled", true when absent or not a Boolean. Each change the user
// makes is reported as the action "meeting_prompts" with "enabled" before it is stored; a
// value written elsewhere is picked up at refresh() (the section calls it when shown). In a
// Settings window it keeps to the window's context: its preferences and its analytics.

#include "Torvane/core/UserDefaults.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/settings/SettingsContext.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvane::settings {

class MeetingPrompts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // The Settings window's context; from then on its preferences and analytics are used.
    Q_PROPERTY(torvane::settings::SettingsContext* context READ context WRITE setContext NOTIFY
                   contextChanged)

public:
    static constexpr const char* key = "meetingPromptsEnabled";

    // The app's own preferences and analytics.
    explicit MeetingPrompts(QObject* parent = nullptr);
    MeetingPrompts(identity::UserDefaults& defaults, identity::NativeAnalytics& analytics,
                   QObject* parent = nullptr);

    // The stored value: true unless it holds the Boolean false.
    static bool stored(const identity::UserDefaults& defaults);

    bool enabled() const { return enabled_; }
    // The user's change: reported, then stored.
    void setEnabled(bool enabled);
    Q_INVOKABLE void refresh();

    SettingsContext* context() const { return context_; }
    void setContext(SettingsContext* context);

signals:
    void enabledChanged();
    void contextChanged();

private:
    identity::UserDefaults* defaults_;
    identity::NativeAnalytics* analytics_;
    QPointer<SettingsContext> context_;
    bool enabled_ = true;
};

} // namespace torvane::settings
