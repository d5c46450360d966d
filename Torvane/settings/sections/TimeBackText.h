#pragma once
// What the time-back view shows of its numbers (QML singleton TimeBackText): the duration's
// number-and-unit pairs, the help text of the total, the line under it, and whether an idea's
// symbol is one the app can draw.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvane::settings {

class TimeBackText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // [{"number", "unit"}, ...] of the duration of `minutes`.
    Q_INVOKABLE static QVariantList pairs(qint64 minutes);
    // "Estimated time saved: 1 minute" / "… 2 minutes".
    Q_INVOKABLE static QString savedHelp(qint64 minutes);
    // "Estimated across 1 completed execution · All time" / "… 3 completed executions · …".
    Q_INVOKABLE static QString runsLine(qint64 runs);
    // The idea's symbol when the app can draw it, else "sparkles".
    Q_INVOKABLE static QString symbol(const QString& name);
};

} // namespace torvane::settings
