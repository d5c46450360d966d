#pragma once
// Whether the user asked the desktop for less motion. Linux desktops keep it as "animations
// off" (GNOME's enable-animations, which the desktop portal's settings also give other
// desktops); it answers false until the desktop has told, and follows the desktop's changes.

#include <QObject>
#include <qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace torvane::messages {

class PortalSetting;

class MotionPreference : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    // Not default-constructible, so that QML takes the process's one preference from create()
    // instead of making its own for each engine.
    explicit MotionPreference(QObject* parent);

    // The process's one preference, which every engine's views share.
    static MotionPreference& shared();
    static MotionPreference* create(QQmlEngine*, QJSEngine*);

    bool reduceMotion() const { return reduceMotion_; }
    // The desktop's answer (its "enable-animations"): animations off means less motion.
    void setAnimationsEnabled(bool enabled);

signals:
    void reduceMotionChanged();

private:
    bool reduceMotion_ = false;
    PortalSetting* setting_ = nullptr;
};

} // namespace torvane::messages
