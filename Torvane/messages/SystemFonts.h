#pragma once
// The desktop's fonts that message views use by kind.

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvane::messages {

class SystemFonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The fixed-width font at the desktop's small size (the smallest readable size, or 11/13
    // of the body size where the desktop gives none smaller).
    Q_PROPERTY(QFont smallFixed READ smallFixed CONSTANT)

public:
    using QObject::QObject;
    static QFont smallFixed();
};

} // namespace torvane::messages
