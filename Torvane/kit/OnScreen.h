#pragma once
// Whether an item can be seen: it is visible itself and its window is shown, neither hidden
// (a closed Home keeps its views) nor minimised. What animates or ticks only for the eye (a
// pulse, a blinking caret, a demo) runs while `shown`, so that a closed window costs nothing.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <qqmlintegration.h>

class QQuickWindow;

namespace torvane::messages {

class OnScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit OnScreen(QObject* parent = nullptr);

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    bool shown() const { return shown_; }

signals:
    void itemChanged();
    void shownChanged();

private:
    void follow(QQuickWindow* window);
    void update();

    QPointer<QQuickItem> item_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection visibility_;
    bool shown_ = false;
};

} // namespace torvane::messages
