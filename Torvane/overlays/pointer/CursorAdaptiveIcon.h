#pragma once
// What the pointer icon (CursorAdaptiveIcon.qml) decides in C++: the size of its plate for a
// caption, measured with the font the view draws it in, and the turns it takes between its
// caption and the reminder "Right-click to open".
//
// A plate is the caption's one-line width (capped) plus 34 points (the 14-point symbol column,
// the 6-point gap after it and 7 points of padding each side) by max(ceil(1.3 × font) + 8, 26).
// The icon is as wide as the wider of its caption plate and, with a reminder, the reminder's
// plate, and as high as its caption plate.
//
// Turns: the row shown holds 2.8 s; then it fades out over 0.3 s while the plate's width moves
// to the next row's over 0.6 s; 0.3 s after the fade began the next row fades in. A turn thus
// takes 3.1 s. The waits run on an injected timer source, so tests step through them.
//
// GUI thread only.

#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/overlays/pointer/CursorIconParameters.h"
#include "Torvane/overlays/pointer/PointerDevice.h"
#include "Torvane/runtime/TimerSource.h"

#include <QFont>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;

namespace torvane::overlays {

class CursorBackgroundContrast;
class CursorPaneSide;

namespace cursoricon {

constexpr double captionWidthLimit = 240;
constexpr double plateExtra = 34;
constexpr double minimumPlateHeight = 26;

// The caption's font: the app's face at `fontSize`, medium weight.
QFont captionFont(double fontSize);
QSizeF plateSize(const QString& text, double fontSize,
                 std::optional<double> maxTextWidth = captionWidthLimit);
// The caption plate, widened to the reminder's plate when there is a reminder.
QSizeF size(const CursorIconParameters& parameters, double fontSize,
            const std::optional<RightClickGesture>& reminder);

// The icon view (CursorAdaptiveIcon.qml) made in `engine` for the pointer-following panel,
// following its sampler and side: what `CursorTrackingOverlay::show` takes as content. Null,
// with the reason logged, when the view cannot be made.
std::unique_ptr<QQuickItem> make(QQmlEngine& engine, const CursorIconParameters& parameters,
                                 double fontSize, const std::optional<RightClickGesture>& reminder,
                                 CursorBackgroundContrast* contrast, CursorPaneSide* side,
                                 bool startsWithReminder = false);

} // namespace cursoricon

// The sizes for QML, so that the view lays out with the numbers the panel is sized by.
class CursorIconMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QSizeF plateSize(const QString& text, double fontSize,
                                 double maxTextWidth = cursoricon::captionWidthLimit) const;
    // `maxTextWidth` below zero: no limit.
    Q_INVOKABLE QSizeF reminderPlateSize(double fontSize) const;
    Q_INVOKABLE QFont captionFont(double fontSize) const {
        return cursoricon::captionFont(fontSize);
    }
    Q_INVOKABLE QString reminderText() const;
};

// The icon's turn-taking: `turns` counted from 0, `isBetweenTurns` from a row's fade-out to the
// next row's fade-in. Runs while `active` and a reminder is set; a new reminder starts again at
// turn 0; a new caption leaves it where it is.
class CursorIconTurns : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A gesture's name (PointerDevice.gesture) or empty for no reminder.
    Q_PROPERTY(QString reminder READ reminder WRITE setReminder NOTIFY reminderChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(
        torvane::messages::OverlayTimers* timers READ timers WRITE setTimers NOTIFY timersChanged)
    Q_PROPERTY(int turns READ turns NOTIFY turnsChanged)
    Q_PROPERTY(bool isBetweenTurns READ isBetweenTurns NOTIFY isBetweenTurnsChanged)

public:
    static constexpr std::chrono::milliseconds hold{2800};
    static constexpr std::chrono::milliseconds gap{300};

    explicit CursorIconTurns(QObject* parent = nullptr);
    ~CursorIconTurns() override;

    QString reminder() const { return reminder_; }
    void setReminder(const QString& reminder);
    bool active() const { return active_; }
    void setActive(bool active);
    messages::OverlayTimers* timers() const { return timers_; }
    void setTimers(messages::OverlayTimers* timers);
    int turns() const { return turns_; }
    bool isBetweenTurns() const { return isBetweenTurns_; }

signals:
    void reminderChanged();
    void activeChanged();
    void timersChanged();
    void turnsChanged();
    void isBetweenTurnsChanged();

private:
    void restart();
    void cancel();
    void wait(std::chrono::milliseconds delay, void (CursorIconTurns::*next)());
    void fadeOut();
    void fadeIn();
    runtime::TimerSource& source();

    QString reminder_;
    bool active_ = true;
    messages::OverlayTimers* timers_ = nullptr;
    int turns_ = 0;
    bool isBetweenTurns_ = false;
    std::optional<runtime::TimerSource::TimerId> timer_;
    runtime::TimerSource* timerSource_ = nullptr;
};

} // namespace torvane::overlays
