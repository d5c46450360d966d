#include "Torvane/home/window/HomeSizes.h"

#include "Torvane/home/window/HomeZoom.h"

#include <QJSValue>

namespace torvane::home {

HomeCardSizes HomeCardSizes::current() {
    return HomeCardSizes(HomeZoom::shared().cardScale());
}

double HomeSizes::aloneBadgeLift(const QVariant& footer, double badgeHeight) const {
    // From QML the span may come back wrapped as a script value.
    const auto map = footer.metaType() == QMetaType::fromType<QJSValue>()
                         ? footer.value<QJSValue>().toVariant().toMap()
                         : footer.toMap();
    const auto lower = map.value(QStringLiteral("lower"));
    const auto upper = map.value(QStringLiteral("upper"));
    if (!lower.isValid() || !upper.isValid()) {
        return aloneBadgeLift(std::nullopt, badgeHeight);
    }
    return aloneBadgeLift(Span{lower.toDouble(), upper.toDouble()}, badgeHeight);
}

HomeSizes HomeSizes::current() {
    return HomeSizes(HomeZoom::shared().scale());
}

} // namespace torvane::home

#include "moc_HomeSizes.cpp" // NOLINT(bugprone-suspicious-include)
