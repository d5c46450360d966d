#pragma once
// Whether the user asked the desktop for less motion. Linux desktops keep it as "animations
// off" (GNOME's enable-animations, which the desktop portal's settings also give other
// desktops); it is asked once, without blocking, and answers false until the desktop has told.

#include <QObject>
#include <qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace torvane::shell {

class MotionPreference : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    explicit MotionPreference(QObject* parent = nullptr);

    static MotionPreference* create(QQmlEngine*, QJSEngine*);

    bool reduceMotion() const { return reduceMotion_; }
    // The desktop's answer (its "enable-animations"): animations off means less motion.
    void setAnimationsEnabled(bool enabled);

signals:
    void reduceMotionChanged();

private:
    void ask();

    bool reduceMotion_ = false;
};

} // namespace torvane::shell
