#include "Torvane/kit/MotionPreference.h"

#include "Torvane/kit/PortalSetting.h"

#include <QJSEngine>

namespace torvane::messages {

MotionPreference::MotionPreference(QObject* parent)
    : QObject(parent)
    , setting_(new PortalSetting(QStringLiteral("org.gnome.desktop.interface"),
                                 QStringLiteral("enable-animations"), this)) {
    connect(setting_, &PortalSetting::valueChanged, this, [this](const QVariant& value) {
        if (value.typeId() == QMetaType::Bool) {
            setAnimationsEnabled(value.toBool());
        }
    });
    connect(setting_, &PortalSetting::settledChanged, this, &MotionPreference::setKnown);
    if (setting_->settled()) {
        known_ = true;
    }
}

MotionPreference& MotionPreference::shared() {
    static auto* preference = new MotionPreference(nullptr);
    return *preference;
}

MotionPreference* MotionPreference::create(QQmlEngine*, QJSEngine*) {
    auto* preference = &shared();
    QJSEngine::setObjectOwnership(preference, QJSEngine::CppOwnership);
    return preference;
}

void MotionPreference::setAnimationsEnabled(bool enabled) {
    if (reduceMotion_ != !enabled) {
        reduceMotion_ = !enabled;
        emit reduceMotionChanged();
    }
    setKnown();
}

void MotionPreference::setKnown() {
    if (known_) {
        return;
    }
    known_ = true;
    emit knownChanged();
}

} // namespace torvane::messages

#include "moc_MotionPreference.cpp"
