#pragma once
// Keeps its window above the app's other windows while the app is active, and lets it drop back
// to a normal window while the user works in another app: the feedback form stays in front of
// the window it was opened from without covering other apps. On X11 "above" is the window
// manager's _NET_WM_STATE_ABOVE (platform/windows).
//
// GUI thread only.

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace torvane::sharing {

class FloatsWhileActive : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool floating READ floating NOTIFY floatingChanged)

public:
    explicit FloatsWhileActive(QQuickItem* parent = nullptr);

    // Whether the window is kept above now.
    bool floating() const { return floating_; }
    // The level the window takes for the application's state: above only while active.
    static bool floatsIn(Qt::ApplicationState state) { return state == Qt::ApplicationActive; }

signals:
    void floatingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void updateLevel();

    QPointer<QQuickWindow> window_;
    QMetaObject::Connection visibility_;
    bool floating_ = false;
};

} // namespace torvane::sharing
