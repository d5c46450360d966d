#pragma once
// The rules of the Home's split view, which shows the log and the open thread side by side: it
// shows or hides the thread pane as the root view asks, hides the log when the split area is too
// narrow for both, gives the thread pane the width HomeThreadPane works out, keeps that width
// while the window is resized (the log takes the change), and reports the user's divider drags
// back. HomeSplitView.qml lays the two panes and the divider out from what it says.
//
// Changes of what it follows (whether a thread shows, the split area's width, the zoom) are not
// handled inline: each schedules one follow pass on the event loop, as a sizing that waits for
// the next layout does. GUI thread only.

#include "Torvane/home/window/HomeThreadPane.h"
#include "Torvane/home/window/HomeZoom.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvane::home {

class HomeSplitController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs: whether the thread pane should show, and the split view's own width.
    Q_PROPERTY(bool showsChat READ showsChat WRITE setShowsChat NOTIFY showsChatChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    // What the view lays out.
    Q_PROPERTY(bool logCollapsed READ logCollapsed NOTIFY layoutChanged)
    Q_PROPERTY(bool threadCollapsed READ threadCollapsed NOTIFY layoutChanged)
    Q_PROPERTY(double logLeast READ logLeast NOTIFY layoutChanged)
    Q_PROPERTY(double threadLeast READ threadLeast NOTIFY layoutChanged)
    Q_PROPERTY(double logWidth READ logWidth NOTIFY layoutChanged)
    Q_PROPERTY(double threadWidth READ shownThreadWidth NOTIFY layoutChanged)
    Q_PROPERTY(double dividerX READ dividerX NOTIFY layoutChanged)
    Q_PROPERTY(bool dividerDraggable READ dividerDraggable NOTIFY layoutChanged)
    Q_PROPERTY(double dividerThickness READ dividerThickness CONSTANT)

public:
    // The thin divider, and the width its drag and hover area takes about it.
    static constexpr double divider = 1;
    static constexpr double dividerReach = 10;

    explicit HomeSplitController(QObject* parent = nullptr);
    HomeSplitController(HomeThreadPane& pane, HomeZoom& zoom, QObject* parent = nullptr);

    bool showsChat() const { return showsChat_; }
    void setShowsChat(bool shows);
    double width() const { return width_; }
    // The view's width changed: a layout pass.
    void setWidth(double width);

    bool logCollapsed() const { return logCollapsed_; }
    bool threadCollapsed() const { return threadCollapsed_; }
    double logLeast() const { return logLeast_; }
    double threadLeast() const { return threadLeast_; }
    double dividerThickness() const { return divider; }
    // The thread's width as shown: its chosen width, given up first to keep the log's least
    // width.
    double shownThreadWidth() const;
    double logWidth() const;
    double dividerX() const { return logWidth(); }
    bool dividerDraggable() const { return !logCollapsed_ && !threadCollapsed_; }
    bool threadNeedsSizing() const { return threadNeedsSizing_; }

    // Brings the panes in line with showsChat, the room and the zoom.
    Q_INVOKABLE void follow();
    // Sets the divider so the thread pane gets its width.
    Q_INVOKABLE void sizeThread();

    // A divider drag: its start, each move of the divider to `x`, and its end, which saves the
    // thread's width when the drag changed it.
    Q_INVOKABLE void beginDrag();
    Q_INVOKABLE void dragTo(double x);
    Q_INVOKABLE void endDrag();

signals:
    void showsChatChanged();
    void widthChanged();
    void layoutChanged();

private:
    void scheduleFollow();
    void layout();
    void setThreadWidth(double width);
    void saveThreadWidth();

    HomeThreadPane& pane_;
    HomeZoom& zoom_;
    bool showsChat_ = false;
    double width_ = 0;
    bool logCollapsed_ = false;
    bool threadCollapsed_ = true;
    double logLeast_ = 360;
    double threadLeast_ = 300;
    double threadWidth_ = 300;
    bool threadNeedsSizing_ = false;
    bool followQueued_ = false;
    std::optional<double> dragStart_;
};

} // namespace torvane::home
