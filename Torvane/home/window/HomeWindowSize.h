#pragma once
// What the Home window does once it exists: it grows a window that opens too small to a size
// that fits its screen (about its centre, inside the screen's visible area, never smaller), hands
// itself to the Home peek, and measures how long it stays the active window, reporting each
// stretch as "home_focused" with its "duration" in milliseconds.
//
// The frame the Home had when it last went (hidden, signed out, quit) is taken again while a
// screen still holds its title bar. Without one, a window not yet on screen is only sized: the
// window manager places it, as it places any new window; a window already placed grows about its
// centre, its frame (as the window manager tells it, _NET_FRAME_EXTENTS) kept inside the visible
// area.
//
// The Home's root view places one with its window: `HomeWindowSize { window: Window.window }`.
// GUI thread only.

#include "Torvane/core/Clock.h"
#include "Torvane/core/UserDefaults.h"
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
    // Where the frame (window manager's frame included) and the content's size are kept.
    static constexpr const char* frameKey = "homeWindow.frame";
    static constexpr const char* sizeKey = "homeWindow.size";
    // How much of the frame's top, from its top edge, must lie on one screen's visible area for
    // a saved frame to be taken again: enough of the title bar to grab it.
    static constexpr int titleStrip = 24;
    static constexpr int leastGrabWidth = 120;
    // The saved `frame` as it is taken again on screens whose visible areas are `visible`: none
    // when no screen holds its title strip; else the frame made to fit that screen's area.
    static std::optional<QRect> restorable(const QRect& frame, const QList<QRect>& visible);

    explicit HomeWindowSize(QObject* parent = nullptr);
    // Keeps the window's place: the Home's view goes at a sign-out and at quit, before its
    // window hides.
    ~HomeWindowSize() override;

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
    // Where the place is kept; the app's own preferences by default.
    identity::UserDefaults* defaults = nullptr;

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
    identity::UserDefaults& store() const {
        return defaults ? *defaults : identity::UserDefaults::standard();
    }
    // Takes the saved frame again where a screen still holds it (true); else sizes a window not
    // yet shown, for the window manager to place.
    bool restore(QWindow& window);
    void save(const QWindow& window);

    QPointer<QWindow> window_;
    QPointer<QObject> peek_;
    QPointer<QWindow> sized_;
    std::optional<double> focusedAt_;
    QPointer<QWindow> watched_;
    QMetaObject::Connection activeWatch_;
};

} // namespace torvane::home
