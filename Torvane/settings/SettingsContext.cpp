#include "Torvane/settings/SettingsContext.h"

#include <QMetaType>

namespace torvane::settings {

SettingsContext::SettingsContext(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , deps_(std::move(dependencies)) {
    if (!deps_.analytics) {
        deps_.analytics = &identity::NativeAnalytics::shared();
    }
    if (!deps_.defaults) {
        deps_.defaults = &identity::UserDefaults::standard();
    }
    if (!deps_.timers) {
        deps_.timers = std::make_shared<runtime::SystemTimerSource>();
    }
    devMode_ = deps_.defaults->boolValue(devModeKey);
}

void SettingsContext::setDevMode(bool on) {
    if (on == devMode_) {
        return;
    }
    devMode_ = on;
    deps_.defaults->set(devModeKey, on);
    emit devModeChanged();
}

QString SettingsContext::versionLine() const {
    return QStringLiteral("Torvane ") +
           (deps_.version ? QString::fromStdString(*deps_.version) : QString());
}

void SettingsContext::act(const QString& controlID, const QVariantMap& props, QJSValue handler) {
    analytics().action(controlID.toStdString(), surface, properties(props), [&handler] {
        if (handler.isCallable()) {
            handler.call();
        }
    });
}

void SettingsContext::report(const QString& controlID, const QVariantMap& props) {
    analytics().action(controlID.toStdString(), surface, properties(props));
}

identity::Properties properties(const QVariantMap& map) {
    identity::Properties out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const auto key = it.key().toStdString();
        const auto& value = it.value();
        switch (value.typeId()) {
        case QMetaType::Bool:
            out[key] = value.toBool();
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            out[key] = value.toLongLong();
            break;
        case QMetaType::Double:
            out[key] = value.toDouble();
            break;
        default:
            out[key] = value.toString().toStdString();
            break;
        }
    }
    return out;
}

} // namespace torvane::settings

#include "moc_SettingsContext.cpp" // NOLINT(bugprone-suspicious-include)
