#pragma once
// The one switch that decides whether the app offers to record a meeting: the Boolean user
// default "meetingPromptsEnabled", true when absent or not a Boolean. Each change the user
// makes is reported as the action "meeting_prompts" with "enabled" before it is stored; a
// value written elsewhere is picked up at refresh() (the section calls it when shown).

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/identity/UserDefaults.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvane::settings {

class MeetingPrompts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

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

signals:
    void enabledChanged();

private:
    identity::UserDefaults& defaults_;
    identity::NativeAnalytics& analytics_;
    bool enabled_ = true;
};

} // namespace torvane::settings
