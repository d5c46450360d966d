#include "Torvane/kit/AccessibleAttached.h"

#include <QtQml/qqml.h>

namespace torvane::messages {

QObject* accessibleAttached(const QQuickItem* item) {
    for (QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            // An item can hold a stray one besides the one its QML sets: the engine knows which
            // is the item's own, as Qt's accessibility reads it.
            auto* mine = const_cast<QQuickItem*>(item);
            QObject* own = qmlAttachedPropertiesObject(
                mine, qmlAttachedPropertiesFunction(mine, child->metaObject()), false);
            return own ? own : child;
        }
    }
    return nullptr;
}

} // namespace torvane::messages
