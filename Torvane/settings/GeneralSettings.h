#pragma once
// The General page's own state: "Open at Login", which is the app's XDG autostart entry, read
// when the page opens and after each change so the switch always ends on the real state; and
// the hidden switch of developer mode, seven taps in a row on the version line.
//
// GUI thread only.

#include "Torvane/settings/SettingsContext.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvane::settings {

class GeneralSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::settings::SettingsContext* context READ context WRITE setContext NOTIFY
                   contextChanged)
    Q_PROPERTY(bool opensAtLogin READ opensAtLogin NOTIFY opensAtLoginChanged)
    // The switch can change the entry.
    Q_PROPERTY(bool canOpenAtLogin READ canOpenAtLogin NOTIFY contextChanged)

public:
    static constexpr int developerTaps = 7;

    explicit GeneralSettings(QObject* parent = nullptr);

    SettingsContext* context() const { return context_; }
    void setContext(SettingsContext* context);
    bool opensAtLogin() const { return opensAtLogin_; }
    bool canOpenAtLogin() const { return context_ && context_->loginItem(); }

    // The switch: reported as "open_at_login" with the wanted value, then applied.
    Q_INVOKABLE void setOpensAtLogin(bool wanted);
    // One tap on the version line.
    Q_INVOKABLE void tapVersion();

signals:
    void contextChanged();
    void opensAtLoginChanged();

private:
    void apply(bool wanted);
    void readStatus();

    QPointer<SettingsContext> context_;
    bool opensAtLogin_ = false;
    int taps_ = 0;
};

} // namespace torvane::settings
