#include "Torvane/onboarding/demos/DemoKit.h"

#include "Torvane/onboarding/demos/DemoGeometry.h"
#include "Torvane/onboarding/demos/DemoScript.h"

#include <QVariantMap>
#include <algorithm>

namespace torvane::onboarding::demos {

QSizeF DemoKit::setupDemoSize() const {
    return demos::setupDemoSize;
}

double DemoKit::titleBarHeight() const {
    return demos::titleBarHeight;
}

double DemoKit::tabStripHeight() const {
    return demos::tabStripHeight;
}

double DemoKit::browserPageTop() const {
    return demos::browserPageTop;
}

QSizeF DemoKit::arrowSize() const {
    return DemoGeometry::arrowSize;
}

QPointF DemoKit::markAnchor() const {
    return DemoGeometry::markAnchor;
}

QString DemoKit::bankCardLine() const {
    // A made-up card network, so the sample names no real one.
    return QStringLiteral("Northline \u2022\u2022\u2022\u2022 4417");
}

QVariantList DemoKit::bankTransactions() const {
    // The minus sign is U+2212.
    const auto row = [](const QString& label, const QString& amount) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("amount"), amount}};
    };
    return {row(QStringLiteral("Rent"), QStringLiteral("\u2212$2,100.00")),
            row(QStringLiteral("Paycheck"), QStringLiteral("+$3,450.00")),
            row(QStringLiteral("Pharmacy"), QStringLiteral("\u2212$23.18"))};
}

QRectF DemoKit::markFrame(QPointF pointer) {
    return DemoGeometry::markFrame(pointer);
}

QColor DemoKit::alpha(const QColor& color, double opacity) {
    QColor c = color;
    c.setAlphaF(static_cast<float>(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

QString DemoKit::roundedRectPath(double width, double height, double r) {
    r = std::clamp(r, 0.0, std::min(width, height) / 2);
    const auto n = [](double v) { return QString::number(v, 'g', 10); };
    return QStringLiteral("M %1 0 H %2 A %3 %3 0 0 1 %4 %3 V %5 A %3 %3 0 0 1 %2 %6 H %1 "
                          "A %3 %3 0 0 1 0 %5 V %3 A %3 %3 0 0 1 %1 0 Z")
        .arg(n(r), n(width - r), n(r), n(width), n(height - r), n(height));
}

} // namespace torvane::onboarding::demos

#include "moc_DemoKit.cpp" // NOLINT(bugprone-suspicious-include)
