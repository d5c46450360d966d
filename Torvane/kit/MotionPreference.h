#pragma once
// Whether the user asked the desktop for less motion. Linux desktops keep it as "animations
// off" (GNOME's enable-animations, which the desktop portal's settings also give other
// desktops); it answers false until the desktop has told, and follows the desktop's changes.
// `known` says whether the desktop's first answer is in (or will not come), so that motion
// that starts once can wait for it instead of taking the early false for the user's wish.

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
    Q_PROPERTY(bool known READ known NOTIFY knownChanged)

public:
    // Not default-constructible, so that QML takes the process's one preference from create()
    // instead of making its own for each engine.
    explicit MotionPreference(QObject* parent);

    // The process's one preference, which every engine's views share.
    static MotionPreference& shared();
    static MotionPreference* create(QQmlEngine*, QJSEngine*);

    bool reduceMotion() const { return reduceMotion_; }
    bool known() const { return known_; }
    // The desktop's answer (its "enable-animations"): animations off means less motion. An
    // answer makes the preference known.
    void setAnimationsEnabled(bool enabled);

signals:
    void reduceMotionChanged();
    void knownChanged();

private:
    void setKnown();

    bool reduceMotion_ = false;
    bool known_ = false;
    PortalSetting* setting_ = nullptr;
};

} // namespace torvane::messages
