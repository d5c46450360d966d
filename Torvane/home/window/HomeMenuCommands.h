#pragma once
// The Home's commands in the main window's menu bar: "New Chat" in File, "Search" in Edit, the
// three zoom commands in View and a "Chat" menu with the commands on the open chat. All but
// "New Chat" act on the Home window that has the focus (`home`) and are disabled without one;
// each is reported as the user action "HomeCommands.<name>" of the surface "menu". The items
// mirror the Home keys and go through the same operations.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <string>
#include <vector>

namespace torvane::home {

struct HomeMenuItem {
    std::string menu; // "File", "Edit", "View" or "Chat"
    std::string title;
    std::string shortcut; // portable key sequence text, empty when none
    std::string action;   // the action name; empty for a divider
    // The Home key that does the same, shown beside the title but left to the Home's keys,
    // which act only while no text box has the keyboard (the arrows, Return, E): empty when
    // none or when the item has a shortcut of its own.
    std::string homeKey = {};
};

// The state the items' enabled rules read.
struct HomeMenuState {
    bool hasHome = false;     // a Home window has the focus
    bool showsThread = false; // its thread pane is open
    bool canZoomIn = false;
    bool canZoomOut = false;
    bool actualSize = true; // the zoom scale is exactly 1
};

class HomeMenuCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The Home model the session owns, for "New Chat".
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The Home model of the focused Home window; none when no Home window has the focus.
    Q_PROPERTY(torvane::home::HomeModel* home READ home WRITE setHome NOTIFY homeChanged)
    // The Home's zoom: an object with the properties `scale`, `canZoomIn`, `canZoomOut` and the
    // methods `zoomIn()`, `zoomOut()`, `reset()`.
    Q_PROPERTY(QObject* zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    // Changes whenever an item's enabled state may have changed.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit HomeMenuCommands(QObject* parent = nullptr);

    // Every item of the four menus in order, dividers included.
    static const std::vector<HomeMenuItem>& items();
    static bool enabled(const std::string& action, const HomeMenuState& state);

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    HomeModel* home() const { return home_; }
    void setHome(HomeModel* home);
    QObject* zoom() const { return zoom_; }
    void setZoom(QObject* zoom);
    int revision() const { return revision_; }
    HomeMenuState state() const;

    // The items of one menu for the views: maps with "title", "shortcut", "homeKey", "action"
    // (empty for a divider).
    Q_INVOKABLE QVariantList menu(const QString& name) const;
    Q_INVOKABLE bool isEnabled(const QString& action) const;
    Q_INVOKABLE void trigger(const QString& action);

signals:
    void modelChanged();
    void homeChanged();
    void zoomChanged();
    void changed();
    // "New Chat": bring up a place to start a new chat.
    void openHomeRequested();

private slots:
    void bump();

private:
    QPointer<HomeModel> model_;
    QPointer<HomeModel> home_;
    QPointer<QObject> zoom_;
    QMetaObject::Connection homeConnection_;
    std::vector<QMetaObject::Connection> zoomConnections_;
    int revision_ = 0;
};

} // namespace torvane::home
