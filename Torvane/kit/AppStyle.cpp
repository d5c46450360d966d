#include "Torvane/kit/AppStyle.h"

#include <QQuickStyle>

namespace torvane::messages {

void useAppStyle() {
    QQuickStyle::setStyle(QStringLiteral("Torvane.Kit.Style"));
}

} // namespace torvane::messages
