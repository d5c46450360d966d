#pragma once
// Whether the pointer is driven by a touchpad or a mouse, and which gesture makes a secondary
// click on this machine's touchpad, for the reminder "Right-click to open" and its glyph.
//
// The pointer is watched only while some view needs it: each right-click glyph, and each view
// marked with a `PointerFollower`, counts as a follower while it shows. The first follower reads
// the touchpads' click settings and subscribes to the pointer's motion; the last one to leave
// unsubscribes. Whether the last motion came from a touchpad survives relaunches in the user
// default "pointer.usesTrackpad" (true when nothing, or no flag, is stored), written only when it
// changes.
//
// The touchpad's gesture is worked out from two numbers that follow the touchpads' driver
// settings (the first touchpad that tells): two-finger clicking on is 1 ("TrackpadRightClick"),
// off 0, and absent when no touchpad tells; the corner is 0 off, 1 the bottom-left and 2 the
// bottom-right corner ("TrackpadCornerSecondaryClick"). A touchpad that clicks by button areas
// has the right corner, or the left one when it is set up left-handed.
//
// The process's one instance is the QML singleton `PointerDevice`. GUI thread only.

#include "Torvane/core/UserDefaults.h"
#include "platform/input/PointerMotionSource.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace torvane::overlays {

// The gesture that opens a card: a click in a bottom corner of the touchpad (the right one or
// the left one), a mouse's right button, or a click with two fingers.
struct RightClickGesture {
    enum class Kind { cornerClick, rightClick, twoFingerClick };
    Kind kind = Kind::twoFingerClick;
    bool right = false; // for cornerClick: the bottom-right corner

    static RightClickGesture cornerClick(bool right) { return {Kind::cornerClick, right}; }
    static RightClickGesture rightClick() { return {Kind::rightClick, false}; }
    static RightClickGesture twoFingerClick() { return {Kind::twoFingerClick, false}; }

    // "Right-click to open", whatever the gesture.
    static constexpr const char* text = "Right-click to open";
    // "cornerRight", "cornerLeft", "rightClick" or "twoFingerClick", as the glyph reads it.
    QString name() const;

    friend bool operator==(const RightClickGesture& a, const RightClickGesture& b) {
        return a.kind == b.kind && (a.kind != Kind::cornerClick || a.right == b.right);
    }
};

// The touchpad's gesture from its two settings: a corner only when two-finger clicking is known
// to be off and a corner is set; two fingers in every other case.
RightClickGesture trackpadGesture(std::optional<std::int64_t> rightClick, std::int64_t corner);

// The two settings of the first touchpad that tells (none of the first when none does).
struct TrackpadSettings {
    std::optional<std::int64_t> rightClick;
    std::int64_t corner = 0;
    friend bool operator==(const TrackpadSettings&, const TrackpadSettings&) = default;
};
TrackpadSettings trackpadSettings(const std::vector<platform::input::TouchpadClickMethod>& pads);

// Named apart from Qt Quick's own PointerDevice type: a view that imports both modules gets
// Qt Quick's at run time, while the compiled bindings expect this one and wait for it forever.
class PointerDevice : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PointerKind)
    QML_SINGLETON
    Q_PROPERTY(bool usesTrackpad READ usesTrackpad NOTIFY usesTrackpadChanged)
    Q_PROPERTY(QString trackpadGesture READ trackpadGestureName NOTIFY trackpadGestureChanged)
    // The gesture with the current device.
    Q_PROPERTY(QString gesture READ gestureName NOTIFY gestureChanged)
    Q_PROPERTY(QString gestureText READ gestureText CONSTANT)

public:
    static constexpr const char* usesTrackpadKey = "pointer.usesTrackpad";

    PointerDevice(platform::input::PointerMotionSource& motion, identity::UserDefaults& defaults,
                  QObject* parent = nullptr);
    ~PointerDevice() override;

    // Over the desktop's pointer motion and the app's preferences.
    static PointerDevice& shared();
    static PointerDevice* create(QQmlEngine*, QJSEngine*);

    bool usesTrackpad() const { return usesTrackpad_; }
    const RightClickGesture& trackpadGesture() const { return trackpadGesture_; }
    RightClickGesture gesture() const {
        return usesTrackpad_ ? trackpadGesture_ : RightClickGesture::rightClick();
    }
    int followers() const { return followers_; }
    bool watching() const { return subscription_.has_value(); }

    // Counted in and out by the followers; each pair must match.
    void follow();
    void unfollow();

    QString trackpadGestureName() const { return trackpadGesture_.name(); }
    QString gestureName() const { return gesture().name(); }
    QString gestureText() const { return QString::fromUtf8(RightClickGesture::text); }

signals:
    void usesTrackpadChanged();
    void trackpadGestureChanged();
    void gestureChanged();

private:
    void moved(const platform::input::PointerMotion& motion);
    void readTrackpadSetting();
    void setGesture(RightClickGesture gesture);

    platform::input::PointerMotionSource& motion_;
    identity::UserDefaults& defaults_;
    bool usesTrackpad_;
    RightClickGesture trackpadGesture_;
    int followers_ = 0;
    std::optional<platform::input::PointerMotionSource::SubscriptionID> subscription_;
};

// Marks a view that needs the pointer device watched: it counts as a follower of the shared
// device from when it is made until it goes, while `active` (on by default; a view binds it to
// its own visibility).
class PointerFollower : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

public:
    explicit PointerFollower(QObject* parent = nullptr);
    ~PointerFollower() override;

    bool active() const { return active_; }
    void setActive(bool active);
    // For tests: the device to follow instead of the shared one; set before it is completed.
    void setDevice(PointerDevice* device) { device_ = device; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void activeChanged();

private:
    void update();

    PointerDevice* device_ = nullptr;
    bool active_ = true;
    bool completed_ = false;
    bool following_ = false;
};

} // namespace torvane::overlays
