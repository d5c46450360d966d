#pragma once
// What the Home window does once it exists: it grows a window that opens too small to a size
// that fits its screen (about its centre, inside the screen's visible area, never smaller), hands
// itself to the Home peek, and measures how long it stays the active window, reporting each
// stretch as "home_focused" with its "duration" in milliseconds.
//
// The Home's root view places one with its window: `HomeWindowSize { window: Window.window }`.
// GUI thread only.

#include "Torvane/core/Clock.h"
#include "Torvane/identity/NativeAnalytics.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace torvane::home {

class HomeWindowSize : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    // The Home peek, held weakly: the window is handed to its `attach` (the app's Home sets it).
    Q_PROPERTY(QObject* peek READ peek WRITE setPeek NOTIFY peekChanged)

public:
    static constexpr double widthShare = 0.62;
    static constexpr double heightShare = 0.7;
    static constexpr double leastWidth = 920;
    static constexpr double greatestWidth = 1280;
    static constexpr double leastHeight = 596;
    static constexpr double greatestHeight = 900;

    // The frame a window with `frame` on a screen whose visible area is `visible` grows to; none
    // when it is already large enough. Top-left origin; the centre stays where it was unless the
    // visible area pushes the window back inside.
    static std::optional<QRectF> grown(const QRectF& frame, const QRectF& visible);

    explicit HomeWindowSize(QObject* parent = nullptr);

    QWindow* window() const { return window_; }
    void setWindow(QWindow* window);
    QObject* peek() const { return peek_; }
    // Sets `attachPeek` to the peek's `attach` and hands it the window already recorded.
    void setPeek(QObject* peek);

    // The Home peek takes the window (its grown frame, when it holds one, becomes the window's);
    // absent until the peek exists.
    std::function<void(QWindow&)> attachPeek;
    // Where "home_focused" goes and the clock it is measured on; the process's own by default.
    identity::NativeAnalytics* analytics = nullptr;
    const identity::Clock* clock = &identity::Clock::system();

    // Runs the growing step at once (it is otherwise queued after the window joins).
    void grow();
    // The window's active state changed, or it is closing.
    void focusChanged(bool active);
    void closing();
    const std::optional<double>& focusedAt() const { return focusedAt_; }

signals:
    void windowChanged();
    void peekChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    QPointer<QWindow> window_;
    QPointer<QObject> peek_;
    QPointer<QWindow> sized_;
    std::optional<double> focusedAt_;
    QPointer<QWindow> watched_;
    QMetaObject::Connection activeWatch_;
};

} // namespace torvane::home
