#pragma once
// The pretend document's fixed colours: the mock word processor always draws light, whatever
// the desktop's look (only its title bar follows it, from the theme).

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::showme {

class DocsLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor canvas READ canvas CONSTANT)
    Q_PROPERTY(QColor page READ page CONSTANT)
    Q_PROPERTY(QColor pageEdge READ pageEdge CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor boss READ boss CONSTANT)
    Q_PROPERTY(QColor selection READ selection CONSTANT)
    Q_PROPERTY(QVariantList lights READ lights CONSTANT)

public:
    using QObject::QObject;
    static QColor canvas() { return QColor(249, 251, 253); }
    static QColor page() { return Qt::white; }
    static QColor pageEdge() { return QColor::fromRgbF(0.85f, 0.85f, 0.85f); }
    static QColor text() { return QColor(31, 31, 31); }
    static QColor secondary() { return QColor(68, 71, 70); }
    static QColor boss() { return QColor::fromRgbF(0.2f, 0.55f, 0.55f); }
    static QColor selection() { return QColor(66, 133, 244, 77); }
    static QVariantList lights() {
        return {QColor::fromRgbF(1.0f, 0.37f, 0.34f), QColor::fromRgbF(1.0f, 0.74f, 0.18f),
                QColor::fromRgbF(0.16f, 0.78f, 0.25f)};
    }
};

} // namespace torvane::onboarding::showme
