#pragma once
// What the frame benchmarks share: the frames a window draws (when each began, seconds from the
// start, and how long it took, from the window's update request that drew it to the swap of its
// picture, which the software renderer does on the GUI thread), their mean, a window made from QML
// source, and the event loop run for a while without spinning, so that the frames measured are the
// only work.

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace torvane::bench {

class FrameLog : public QObject {
public:
    explicit FrameLog(QQuickWindow* window)
        : window_(window) {
        clock_.start();
        window->installEventFilter(this);
        // Its own context: a log let go before its window hears no more of the window's frames.
        QObject::connect(window, &QQuickWindow::frameSwapped, this, [this] {
            if (began_ >= 0) {
                frames.push_back({began_, (clock_.nsecsElapsed() / 1e6) - began_ * 1e3});
                began_ = -1;
            }
        });
    }
    struct Frame {
        double at; // s
        double ms;
    };
    std::vector<Frame> frames;
    double now() const { return clock_.nsecsElapsed() / 1e9; }
    void restart() {
        frames.clear();
        clock_.restart();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The frame is drawn within the handling of its update request, or of an exposure (a
        // shaped window whose cut changes is exposed again, and draws on it with no request), so
        // the last of them before a swap is the one that drew it. A request that draws nothing
        // (nothing had changed by the time it came) is followed by none: timed from there, the
        // next frame was charged with the idle wait between them, a few hundred ms as a scene
        // starts.
        if (watched == window_ &&
            (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Expose)) {
            began_ = clock_.nsecsElapsed() / 1e9;
        }
        return false;
    }

private:
    QQuickWindow* window_;
    QElapsedTimer clock_;
    double began_ = -1;
};

// The one application object of a frame benchmark's process, made at the first call under
// `name`, drawing with Qt Quick's software renderer as the app does unless QT_QUICK_BACKEND asks
// for another; never destroyed, so that no benchmark's end races the windows it made.
inline QGuiApplication& guiApplication(const char* name) {
    static int argc = 1;
    static std::string shown = name;
    static char* argv[] = {shown.data(), nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    static auto* app = new QGuiApplication(argc, argv);
    return *app;
}

inline double meanFrameMs(const std::vector<FrameLog::Frame>& frames) {
    double sum = 0;
    for (const auto& f : frames) {
        sum += f.ms;
    }
    return frames.empty() ? 0 : sum / double(frames.size());
}

// The middle frame's time: a frame the machine's other work stretched does not move it.
inline double medianFrameMs(const std::vector<FrameLog::Frame>& frames) {
    if (frames.empty()) {
        return 0;
    }
    std::vector<double> ms;
    ms.reserve(frames.size());
    for (const auto& f : frames) {
        ms.push_back(f.ms);
    }
    const auto middle = ms.begin() + std::ptrdiff_t(ms.size() / 2);
    std::nth_element(ms.begin(), middle, ms.end());
    return *middle;
}

inline std::unique_ptr<QQuickWindow> makeWindow(QQmlEngine& engine, const char* source) {
    QQmlComponent component(&engine);
    component.setData(source, QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window) {
        qFatal("the screen could not be made: %s", qPrintable(component.errorString()));
    }
    return window;
}

inline void runFor(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// The frames of the screen made from `source` when every frame draws it whole, 60 times a second
// for `seconds` after half a second to settle: its background flips between two shades that look
// the same, so the software renderer repaints everything, as the floor of a frame. The caller
// sets the motion the screen is drawn with (a finished frame under reduced motion).
inline std::vector<FrameLog::Frame> wholeFrames(const char* source, double seconds) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    auto screen = makeWindow(engine, source);
    FrameLog frames(screen.get());
    runFor(0.5);
    frames.restart();
    QTimer redraw;
    const QColor shade = screen->color();
    bool flip = false;
    QObject::connect(&redraw, &QTimer::timeout, screen.get(), [&] {
        flip = !flip;
        screen->setColor(flip ? shade.lighter(101) : shade);
    });
    redraw.start(16);
    runFor(seconds);
    redraw.stop();
    return frames.frames;
}

} // namespace torvane::bench
