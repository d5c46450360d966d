#pragma once
// Marks the open item read while the Home window appears active: at once when an unread item is
// shown, again for each newer update of it while it stays shown and unread, and when the window
// comes to the front with such an item shown. An item that came from a suggestion also reports
// that the suggestion was seen ("suggestion_impression").
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace torvane::home {

class HomeReadTracking : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString itemID READ itemID WRITE setItemID NOTIFY itemIDChanged)
    Q_PROPERTY(
        bool appearsActive READ appearsActive WRITE setAppearsActive NOTIFY appearsActiveChanged)

public:
    explicit HomeReadTracking(QObject* parent = nullptr);

    // What there is to read now: the item's latest update, else its meeting's id; none while
    // the window is in the background or the item is read.
    static std::optional<std::string> displayedUpdate(const HomeItem& item, bool appearsActive);

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    QString itemID() const { return itemID_; }
    void setItemID(const QString& id);
    bool appearsActive() const { return appearsActive_; }
    void setAppearsActive(bool active);

signals:
    void modelChanged();
    void itemIDChanged();
    void appearsActiveChanged();

private:
    void update();

    QPointer<HomeModel> model_;
    QString itemID_;
    bool appearsActive_ = false;
    // The update last marked while the item stays open in the active window.
    std::optional<std::string> shown_;
    QMetaObject::Connection itemsConnection_;
};

} // namespace torvane::home
