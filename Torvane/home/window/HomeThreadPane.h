#pragma once
// How wide the thread pane is when it opens beside the log, remembered across launches under
// "homeThreadPane" as {"fraction", "minWidth"}, and whether the split area is wide enough for the
// thread beside the log at all. The split view asks it for the width and reports the user's
// divider drags to it; the Home's root view tells it the split area's width.
//
// GUI thread only. The process has one (shared()); tests make their own.

#include "Torvane/core/UserDefaults.h"
#include "Torvane/home/window/HomeZoom.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <limits>

class QJSEngine;
class QQmlEngine;

namespace torvane::home {

class HomeThreadPane : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double fraction READ fraction WRITE setFraction NOTIFY fractionChanged)
    Q_PROPERTY(double minWidth READ minWidth WRITE setMinWidth NOTIFY minWidthChanged)
    Q_PROPERTY(double splitWidth READ splitWidth WRITE setSplitWidth NOTIFY splitWidthChanged)
    Q_PROPERTY(bool roomBesideList READ roomBesideList NOTIFY roomBesideListChanged)

public:
    static constexpr const char* key = "homeThreadPane";
    static constexpr double defaultFraction = 0.5;
    static constexpr double defaultMinWidth = 400;

    HomeThreadPane(identity::UserDefaults& defaults, HomeZoom& zoom, QObject* parent = nullptr);

    static HomeThreadPane& shared();
    static HomeThreadPane* create(QQmlEngine*, QJSEngine*);

    double fraction() const { return fraction_; }
    // Every write saves, also of the value held; not clamped here.
    void setFraction(double fraction);
    double minWidth() const { return minWidth_; }
    void setMinWidth(double width);
    double splitWidth() const { return splitWidth_; }
    void setSplitWidth(double width);

    // The split area holds the log's and the thread's least widths with a point to spare.
    bool roomBesideList() const { return hasRoom(splitWidth_, zoom_.scale()); }
    static bool hasRoom(double splitWidth, double zoom) {
        return splitWidth >= zoom * 360 + zoom * 300 + 1;
    }
    // The thread's width in a split area `total` wide that must leave `list` for the log.
    Q_INVOKABLE double width(double total, double list) const;
    // The user dragged the thread pane to `width` in a split area `total` wide.
    Q_INVOKABLE void resized(double width, double total);

    HomeZoom& zoom() const { return zoom_; }
    // Where the widths are stored.
    identity::UserDefaults& defaults() const { return defaults_; }

signals:
    void fractionChanged();
    void minWidthChanged();
    void splitWidthChanged();
    void roomBesideListChanged();

private:
    void save();
    void updateRoom();

    identity::UserDefaults& defaults_;
    HomeZoom& zoom_;
    double fraction_ = defaultFraction;
    double minWidth_ = defaultMinWidth;
    double splitWidth_ = std::numeric_limits<double>::infinity();
    bool room_ = true;
    bool loading_ = true;
};

} // namespace torvane::home
