#pragma once
// The folders outside the sidebar: the open chat's folder button in the chat toolbar (the chat's
// folder, or "Other" for a chat in no folder or in a folder the book no longer holds; absent
// while folders are off), and the list chrome: the hint bar over the log while the scope is
// "Other" and the agent has a folder in mind for some of its chats, and the tint of the log and
// thread panes in the colour of the folder in scope.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeOrganization.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

namespace HomeFolderChrome {

// What the pane button shows for a chat.
struct PaneButton {
    bool shown = false;
    bool hasFolder = false;
    // The folder's name, or "Other".
    std::string name;
    std::int64_t color = 0;
    friend bool operator==(const PaneButton&, const PaneButton&) = default;
};
PaneButton paneButton(const HomeOrganization& folders, const std::string& chatID);

// The hint bar shows only while folders are on, the scope is "Other" and a proposal is open.
bool barShows(const HomeOrganization& folders);

// The tint's opacity at the top and at the bottom of a pane.
inline constexpr double tintTop = 0.09;
inline constexpr double tintBottom = 0.03;
// The resting pane button's side, in points at zoom 1.
inline constexpr double paneButtonSide = 36;

inline constexpr const char* hint = "Torvane has a folder in mind for some of these.";
inline constexpr const char* sortButton = "Sort into folders";
inline constexpr const char* sortButtonHelp =
    "Review Torvane's folder for each chat in Other, and move them all at once";
inline constexpr const char* paneButtonHelp = "Folder";

} // namespace HomeFolderChrome

class HomeOrganizationPaneButtonState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY chatIDChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool hasFolder READ hasFolder NOTIFY shownChanged)
    Q_PROPERTY(QString folderName READ folderName NOTIFY shownChanged)
    Q_PROPERTY(int colorIndex READ colorIndex NOTIFY shownChanged)

public:
    explicit HomeOrganizationPaneButtonState(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    QString chatID() const { return chatID_; }
    void setChatID(const QString& chatID);
    bool shown() const { return shown_.shown; }
    bool hasFolder() const { return shown_.hasFolder; }
    QString folderName() const { return QString::fromStdString(shown_.name); }
    int colorIndex() const { return int(shown_.color); }
    Q_INVOKABLE void refresh();

signals:
    void organizationChanged();
    void chatIDChanged();
    void shownChanged();

private:
    QPointer<HomeOrganization> organization_;
    QString chatID_;
    HomeFolderChrome::PaneButton shown_;
    std::vector<QMetaObject::Connection> connections_;
};

class HomeOrganizationListChromeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    // The Home model, whose items the proposals are looked up for.
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The appearance the tint is drawn for.
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY appearanceChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY appearanceChanged)
    Q_PROPERTY(bool barShows READ barShows NOTIFY shownChanged)
    Q_PROPERTY(bool hasTint READ hasTint NOTIFY shownChanged)
    Q_PROPERTY(QColor tint READ tint NOTIFY shownChanged)
    Q_PROPERTY(double tintTop READ tintTop CONSTANT)
    Q_PROPERTY(double tintBottom READ tintBottom CONSTANT)

public:
    explicit HomeOrganizationListChromeState(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    bool dark() const { return dark_; }
    void setDark(bool dark);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& accent);
    bool barShows() const { return barShows_; }
    bool hasTint() const { return tint_.has_value(); }
    QColor tint() const { return tint_.value_or(QColor()); }
    double tintTop() const { return HomeFolderChrome::tintTop; }
    double tintBottom() const { return HomeFolderChrome::tintBottom; }

    // "Sort into folders": the review sheet of the proposed moves.
    Q_INVOKABLE void reviewProposals();
    // Works out what shows now (otherwise done in the next turn of the event loop).
    Q_INVOKABLE void refresh();

signals:
    void organizationChanged();
    void modelChanged();
    void appearanceChanged();
    void shownChanged();

private:
    void scheduleRefresh();

    QPointer<HomeOrganization> organization_;
    QPointer<HomeModel> model_;
    bool dark_ = false;
    QColor accent_;
    bool barShows_ = false;
    std::optional<QColor> tint_;
    bool refreshPending_ = false;
    std::vector<QMetaObject::Connection> organizationConnections_;
    std::vector<QMetaObject::Connection> modelConnections_;
};

} // namespace torvane::home
