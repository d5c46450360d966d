#pragma once
// Keeps a layer of pictures off the accessibility bus: every item under `item` that has an
// accessible part, including those that come later (a repeater's delegates, a loader's content,
// a part made for an item already there), is marked ignored, so that screen readers and agents
// meet the controls beneath the layer and nothing of the layer itself. Qt Quick's own
// `Accessible.ignored` hides one item and promotes its children; this hides the whole tree.
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::demos {

class AccessibilityHiddenLayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)

public:
    using QObject::QObject;

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);

    // Marks `item` and everything under it that has an accessible part ignored; the number of
    // items that were newly hidden.
    static int hideTree(QQuickItem* item);

signals:
    void itemChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickItem* item);
    void scheduleHide();

    QPointer<QQuickItem> item_;
    bool scheduled_ = false;
};

} // namespace torvane::onboarding::demos
