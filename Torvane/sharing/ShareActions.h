#pragma once
// The sharing views' user actions that carry properties: a press runs its handler inside one
// traced interaction ("ui_action", then "ui_action_completed" once the handler and the tasks it
// started have ended), and the views' one-off choices.
//
// GUI thread only.

#include <QJSValue>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace torvane::sharing {

class ShareActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    static ShareActions* create(QQmlEngine*, QJSEngine*);

    // Runs `handler` (a function, or nothing) as the user action `controlID` on `surface`
    // with `properties`.
    Q_INVOKABLE void act(const QString& controlID, const QString& surface,
                         const QVariantMap& properties, QJSValue handler = {});
};

} // namespace torvane::sharing
