#pragma once
// What the folder sidebar decides, for its views to draw: which place row is selected, the rows
// of its scrolling list, whether the new-folder button pulses and the first-folder hint shows,
// what a folder's menu offers, and where a dragged folder would land; and what choosing a row,
// a chat, a menu item or a drop target does to the Home and its folders.
//
// The state follows the Home model and the folder model: every change they announce asks for
// one refresh in the next turn of the event loop, and a refresh tells the views only what
// changed. The Home's items are read only while a folder is open.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/folders/HomeFolderSidebarRows.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/home/folders/SidebarRecords.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

namespace HomeFolderSidebarList {

// The place rows: with the dock page showing, only Home.
struct Selection {
    bool home = false;
    bool allChats = false;
    bool saved = false;
    bool scheduled = false;
    friend bool operator==(const Selection&, const Selection&) = default;
};
Selection selection(bool showsDock, const organization::Scope& scope, HomeModel::List showing);

// The new-folder button draws attention while the folder announcement has a state, there is no
// folder, folders are filed by hand and no sort is running; the hint under the list shows under
// the same announcement and folders while there is no sort at all.
bool pulses(bool introReached, bool noFolders, organization::FolderMode mode,
            const std::optional<organization::SortRun>& run);
bool hintShows(bool introReached, bool noFolders, const std::optional<organization::SortRun>& run);

// A folder's menu: its description item, the colour items with their checks, and which moves
// are possible. The whole menu is disabled unless folders can be edited.
struct FolderMenu {
    std::string describe;
    std::vector<std::pair<std::string, bool>> colors; // name, checked
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool enabled = false;
};
FolderMenu folderMenu(const HomeOrganization& folders, const std::string& folderID);

// The list's rows from the open folders' chats and the open thread.
std::vector<SidebarRowShows> rows(const HomeOrganization& folders,
                                  const std::map<std::string, SidebarFolderChats>& chats,
                                  const std::optional<SidebarOpenThread>& open);

// Where a folder dragged over another folder's row would land, from the drop's height in the
// row: before it in the top 14 points (half of a 28-point row, whatever the zoom), else after it.
// None unless a folder is dragged over another folder.
enum class Edge { top, bottom };
std::optional<Edge> folderEdge(const std::optional<organization::Drag>& dragging,
                               const organization::DropTarget& target, double y);
inline constexpr double dropRowHeight = 28;

// The sidebar's width on screen.
double width(double sidebarWidth, double zoom);

} // namespace HomeFolderSidebarList

class HomeFolderSidebarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(torvane::home::HomeFolderSidebarRows* rows READ rows CONSTANT)
    Q_PROPERTY(double width READ width NOTIFY shownChanged)
    Q_PROPERTY(bool homeSelected READ homeSelected NOTIFY shownChanged)
    Q_PROPERTY(bool allChatsSelected READ allChatsSelected NOTIFY shownChanged)
    Q_PROPERTY(bool savedSelected READ savedSelected NOTIFY shownChanged)
    Q_PROPERTY(bool scheduledSelected READ scheduledSelected NOTIFY shownChanged)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY shownChanged)
    Q_PROPERTY(bool pulses READ pulses NOTIFY shownChanged)
    Q_PROPERTY(bool hintShows READ hintShows NOTIFY shownChanged)
    Q_PROPERTY(bool hasSortRun READ hasSortRun NOTIFY shownChanged)
    Q_PROPERTY(bool draggingChat READ draggingChat NOTIFY shownChanged)
    // The folder being dragged; empty unless a folder is.
    Q_PROPERTY(QString draggingFolder READ draggingFolder NOTIFY shownChanged)
    Q_PROPERTY(QString folderMenuHelp READ folderMenuHelp CONSTANT)

public:
    explicit HomeFolderSidebarState(QObject* parent = nullptr);
    ~HomeFolderSidebarState() override;

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    HomeFolderSidebarRows* rows() const { return rows_; }

    double width() const { return shown_.width; }
    bool homeSelected() const { return shown_.selection.home; }
    bool allChatsSelected() const { return shown_.selection.allChats; }
    bool savedSelected() const { return shown_.selection.saved; }
    bool scheduledSelected() const { return shown_.selection.scheduled; }
    bool canEdit() const { return shown_.canEdit; }
    bool pulses() const { return shown_.pulses; }
    bool hintShows() const { return shown_.hintShows; }
    bool hasSortRun() const { return shown_.hasSortRun; }
    bool draggingChat() const { return shown_.draggingChat; }
    QString draggingFolder() const { return QString::fromStdString(shown_.draggingFolder); }
    QString folderMenuHelp() const;
    // The chats of the open folders as last worked out.
    const std::map<std::string, SidebarFolderChats>& openChats() const { return chats_; }
    // Times the open folders' chats were worked out.
    int computations() const { return computations_; }

    // Works out what the views show now (otherwise done in the next turn of the event loop).
    Q_INVOKABLE void refresh();

    // ---- the rows' actions ----
    Q_INVOKABLE void showHome();
    Q_INVOKABLE void showAllChats();
    Q_INVOKABLE void showList(const QString& list);
    Q_INVOKABLE void showUnfiled();
    // Selects the folder, and opens it when closed or closes it when open.
    Q_INVOKABLE void showOpening(const QString& folderID);
    Q_INVOKABLE void toggleOpen(const QString& key);
    Q_INVOKABLE void showMore(const QString& key);
    Q_INVOKABLE void showLess(const QString& key);
    // A chat row: the Home shows the folder it was clicked in and opens the chat.
    Q_INVOKABLE void openChat(const QString& itemID, const QString& scopeKey, QWindow* window);

    // ---- folders ----
    Q_INVOKABLE void newFolder();
    Q_INVOKABLE void rename(const QString& folderID);
    Q_INVOKABLE void describe(const QString& folderID);
    Q_INVOKABLE void recolor(const QString& folderID, int color);
    Q_INVOKABLE void moveFolder(const QString& folderID, int offset);
    Q_INVOKABLE void remove(const QString& folderID);
    // {describe, canMoveUp, canMoveDown, enabled, colors: [{name, checked}]}.
    Q_INVOKABLE QVariantMap folderMenu(const QString& folderID) const;

    // ---- drop targets: "folder" (with its id), "unfiled" and "newFolder" ----
    Q_INVOKABLE bool accepts(const QString& target, const QString& folderID) const;
    Q_INVOKABLE bool drop(const QString& target, const QString& folderID, bool after);
    // "top", "bottom" or "" for a drop at `y` in the row of folder `folderID`.
    Q_INVOKABLE QString folderEdge(const QString& folderID, double y) const;

signals:
    void modelChanged();
    void organizationChanged();
    void zoomChanged();
    void shownChanged();

private:
    struct Shown {
        double width = 0;
        HomeFolderSidebarList::Selection selection;
        bool canEdit = false;
        bool pulses = false;
        bool hintShows = false;
        bool hasSortRun = false;
        bool draggingChat = false;
        std::string draggingFolder;
        friend bool operator==(const Shown&, const Shown&) = default;
    };

    void scheduleRefresh();
    void show(const organization::Scope& scope);
    std::optional<organization::DropTarget> targetOf(const QString& target,
                                                     const QString& folderID) const;

    QPointer<HomeModel> model_;
    QPointer<HomeOrganization> organization_;
    double zoom_ = 1;
    HomeFolderSidebarRows* rows_;
    Shown shown_;
    std::map<std::string, SidebarFolderChats> chats_;
    int computations_ = 0;
    bool refreshPending_ = false;
    std::vector<QMetaObject::Connection> modelConnections_;
    std::vector<QMetaObject::Connection> organizationConnections_;
};

} // namespace torvane::home
