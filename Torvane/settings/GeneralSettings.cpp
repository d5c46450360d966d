#include "Torvane/settings/GeneralSettings.h"

namespace torvane::settings {

GeneralSettings::GeneralSettings(QObject* parent)
    : QObject(parent) {}

void GeneralSettings::setContext(SettingsContext* context) {
    if (context == context_) {
        return;
    }
    context_ = context;
    taps_ = 0;
    emit contextChanged();
    readStatus();
}

void GeneralSettings::setOpensAtLogin(bool wanted) {
    if (!context_) {
        return;
    }
    context_->analytics().tracked("open_at_login", SettingsContext::surface,
                                  [this](bool value) { apply(value); })(wanted);
}

void GeneralSettings::apply(bool wanted) {
    if (auto* item = context_ ? context_->loginItem() : nullptr) {
        try {
            if (wanted) {
                item->registerApp();
            } else {
                item->unregisterApp();
            }
        } catch (const platform::LoginItemError&) {
            // Not shown: the switch falls back to what the entry really is.
        }
    }
    readStatus();
}

void GeneralSettings::readStatus() {
    auto* item = context_ ? context_->loginItem() : nullptr;
    const bool on = item && item->isRegistered();
    if (on != opensAtLogin_) {
        opensAtLogin_ = on;
        emit opensAtLoginChanged();
    }
}

void GeneralSettings::tapVersion() {
    if (!context_ || ++taps_ < developerTaps) {
        return;
    }
    taps_ = 0;
    const bool next = !context_->devMode();
    QPointer<SettingsContext> context(context_);
    context_->analytics().action("developer_mode", SettingsContext::surface, {{"enabled", next}},
                                 [context, next] {
                                     if (context) {
                                         context->setDevMode(next);
                                     }
                                 });
}

} // namespace torvane::settings

#include "moc_GeneralSettings.cpp" // NOLINT(bugprone-suspicious-include)
