#pragma once
// The app's frames, for finding work at rest: with TORVANE_FRAME_TRACE=1 in its environment,
// every frame any Qt Quick window of the app swaps is logged (category "torvane.frames") with the
// window's name and what in it is running (a running animation, a spinning busy indicator, a
// repeating timer) as the likely asker. At rest the log says nothing; a line there is work that
// shows nothing new.

#include <QObject>
#include <QString>
#include <QStringList>

class QQuickWindow;

namespace torvane::shell {

class FrameTrace final : public QObject {
public:
    // Installs the trace on the application when its environment asks for it; else nothing.
    static void installIfEnabled();

    // The window's name in the log: its accessible name or title, else its object name.
    static QString windowName(const QQuickWindow& window);
    // What runs in the window now and may ask it for frames: each as its QML file and type
    // with the nearest named item around it.
    static QStringList runningIn(const QQuickWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FrameTrace(QObject* parent);
    void watch(QQuickWindow* window);
};

} // namespace torvane::shell
