#pragma once
// The colour the log's cards are marked in: the colour of the folder in scope, or the accent
// colour while no folder is in scope (folders off, all chats, "Other", or a folder the book no
// longer holds). The open card's outline and the saved chats' tint draw in it; the log makes one
// for all its cards.
//
// GUI thread only.

#include "Torvane/home/folders/HomeOrganization.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace torvane::home {

class HomeLogTint : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    // The appearance the colour is drawn for.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color NOTIFY colorChanged)

public:
    explicit HomeLogTint(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& accent);
    QColor color() const { return color_; }

signals:
    void organizationChanged();
    void appearanceChanged();
    void colorChanged();

private:
    void refresh();

    QPointer<HomeOrganization> organization_;
    std::vector<QMetaObject::Connection> connections_;
    bool dark_ = false;
    QColor accent_;
    QColor color_;
};

} // namespace torvane::home
