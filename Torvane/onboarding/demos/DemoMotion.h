#pragma once
// How a scene's value goes to its new value: at once, along a timing curve over a duration, or
// along the app's one spring. A scene's state keeps one motion beside each value it animates and
// hands out the new motion before it tells of the new value, so a view that reads both animates
// each change the way the script asked. The named curves are the usual cubics: ease-in
// (0.42, 0, 1, 1), ease-out (0, 0, 0.58, 1) and ease-in-out (0.42, 0, 0.58, 1).

#include <QMetaType>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::demos {

class DemoMotion {
    Q_GADGET
    QML_VALUE_TYPE(demoMotion)
    // No animation: the view takes the value at once.
    Q_PROPERTY(bool isNone READ isNone CONSTANT)
    Q_PROPERTY(bool isSpring READ isSpring CONSTANT)
    // Seconds along the curve (0 for a spring, which takes its own time).
    Q_PROPERTY(double duration READ duration CONSTANT)
    // The curve as Easing.BezierSpline takes it: x1, y1, x2, y2, 1, 1.
    Q_PROPERTY(QVariantList bezier READ bezier CONSTANT)
    Q_PROPERTY(double response READ response CONSTANT)
    Q_PROPERTY(double dampingFraction READ dampingFraction CONSTANT)

public:
    enum class Kind { None, Cubic, Spring };

    constexpr DemoMotion() = default;

    static constexpr DemoMotion none() { return {}; }
    static constexpr DemoMotion cubic(double x1, double y1, double x2, double y2, double duration) {
        DemoMotion m;
        m.kind_ = duration > 0 ? Kind::Cubic : Kind::None;
        m.duration_ = duration > 0 ? duration : 0;
        m.x1_ = x1;
        m.y1_ = y1;
        m.x2_ = x2;
        m.y2_ = y2;
        return m;
    }
    static constexpr DemoMotion easeIn(double duration) { return cubic(0.42, 0, 1, 1, duration); }
    static constexpr DemoMotion easeOut(double duration) { return cubic(0, 0, 0.58, 1, duration); }
    static constexpr DemoMotion easeInOut(double duration) {
        return cubic(0.42, 0, 0.58, 1, duration);
    }
    static constexpr DemoMotion spring(double response, double dampingFraction) {
        DemoMotion m;
        m.kind_ = Kind::Spring;
        m.response_ = response;
        m.dampingFraction_ = dampingFraction;
        return m;
    }

    constexpr Kind kind() const { return kind_; }
    constexpr bool isNone() const { return kind_ == Kind::None; }
    constexpr bool isSpring() const { return kind_ == Kind::Spring; }
    constexpr double duration() const { return duration_; }
    constexpr double x1() const { return x1_; }
    constexpr double y1() const { return y1_; }
    constexpr double x2() const { return x2_; }
    constexpr double y2() const { return y2_; }
    constexpr double response() const { return response_; }
    constexpr double dampingFraction() const { return dampingFraction_; }
    QVariantList bezier() const;

    friend constexpr bool operator==(const DemoMotion&, const DemoMotion&) = default;

private:
    Kind kind_ = Kind::None;
    double duration_ = 0;
    double x1_ = 0;
    double y1_ = 0;
    double x2_ = 1;
    double y2_ = 1;
    double response_ = 0;
    double dampingFraction_ = 0;
};

// Writes `value` into `field` with its motion: nothing when the value is already there; else the
// motion first (told only when it differs), then the value.
template <typename Owner, typename T>
bool demoAssign(Owner* owner, T& field, DemoMotion& fieldMotion, const T& value,
                const DemoMotion& motion, void (Owner::*motionChanged)(),
                void (Owner::*changed)()) {
    if (field == value) {
        return false;
    }
    if (!(fieldMotion == motion)) {
        fieldMotion = motion;
        (owner->*motionChanged)();
    }
    field = value;
    (owner->*changed)();
    return true;
}

} // namespace torvane::onboarding::demos

Q_DECLARE_METATYPE(torvane::onboarding::demos::DemoMotion)
