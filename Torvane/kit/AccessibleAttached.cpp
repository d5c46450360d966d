#include "Torvane/kit/AccessibleAttached.h"

namespace torvane::messages {

QObject* accessibleAttached(const QQuickItem* item) {
    for (QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) {
            return child;
        }
    }
    return nullptr;
}

} // namespace torvane::messages
