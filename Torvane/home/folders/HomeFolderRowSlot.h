#pragma once
// The folder slot on the title line of a chat's Home row: the control that names the chat's
// folder and opens the folder menu, or, while the folders propose a folder for the chat, the pill
// that offers it with "Accept" and "Not this". The log says which folder is proposed (its record
// of the row asks the folder model); the slot reads the rest of the folder model, decides when it
// shows and whether it is compact, and accepts or declines.
//
// GUI thread only.

#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace torvane::home {

namespace HomeFolderRowSlotRules {

struct Input {
    bool hasChat = false;
    bool enabled = false;
    bool proposed = false;
    bool justFiled = false;
    // The pointer is over the row (and the list is not scrolling).
    bool active = false;
    bool threadPaneShows = false;
    // The pointer is over the slot itself.
    bool hovered = false;
};
struct Shows {
    bool visible = false;
    bool suggestion = false;
    bool collapsed = false;
    friend bool operator==(const Shows&, const Shows&) = default;
};
// The slot shows while the chat was just filed, while the row is pointed at, and while a folder
// is proposed (only when pointed at beside an open thread pane); beside the open pane it is the
// compact icon alone until the pointer is over it.
Shows shows(const Input& input);

inline constexpr const char* other = "Other";
inline constexpr const char* help = "Move to folder";
inline constexpr const char* accept = "Accept";
inline constexpr const char* decline = "Not this";
// "Torvane suggests " + the folder's name.
std::string suggests(const std::string& folderName);

} // namespace HomeFolderRowSlotRules

class HomeFolderRowSlot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY inputChanged)
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY inputChanged)
    // The folder the log's record of the row proposes; empty for none.
    Q_PROPERTY(QString suggestedFolderID READ suggestedFolderID WRITE setSuggestedFolderID NOTIFY
                   inputChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputChanged)
    Q_PROPERTY(
        bool threadPaneShows READ threadPaneShows WRITE setThreadPaneShows NOTIFY inputChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY inputChanged)

    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool suggestion READ suggestion NOTIFY changed)
    Q_PROPERTY(bool collapsed READ collapsed NOTIFY changed)
    Q_PROPERTY(bool canEdit READ canEdit NOTIFY changed)
    Q_PROPERTY(bool flashing READ flashing NOTIFY changed)
    // The chat's folder: its name ("Other" for none) and palette index (-1 for none).
    Q_PROPERTY(QString folderName READ folderName NOTIFY changed)
    Q_PROPERTY(int folderColor READ folderColor NOTIFY changed)
    Q_PROPERTY(QString suggestedName READ suggestedName NOTIFY changed)
    Q_PROPERTY(int suggestedColor READ suggestedColor NOTIFY changed)
    Q_PROPERTY(QString suggestionHelp READ suggestionHelp NOTIFY changed)
    Q_PROPERTY(QString palette READ palette NOTIFY changed)

public:
    explicit HomeFolderRowSlot(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    QString chatID() const { return chatID_; }
    void setChatID(const QString& chatID);
    QString suggestedFolderID() const { return suggestedFolderID_; }
    void setSuggestedFolderID(const QString& id);
    bool active() const { return input_.active; }
    void setActive(bool active);
    bool threadPaneShows() const { return input_.threadPaneShows; }
    void setThreadPaneShows(bool shows);
    bool hovered() const { return input_.hovered; }
    void setHovered(bool hovered);

    bool visible() const { return shows_.visible; }
    bool suggestion() const { return shows_.suggestion; }
    bool collapsed() const { return shows_.collapsed; }
    bool canEdit() const { return organization_ && organization_->canEdit(); }
    bool flashing() const { return input_.justFiled; }
    QString folderName() const;
    int folderColor() const;
    QString suggestedName() const;
    int suggestedColor() const;
    QString suggestionHelp() const;
    QString palette() const;

    // Files the chat into the proposed folder, or declines it there; the row glows after both.
    Q_INVOKABLE void accept();
    Q_INVOKABLE void decline();

signals:
    void inputChanged();
    void changed();

private:
    void update();
    const organization::Folder* filed() const;
    const organization::Folder* proposed() const;

    QPointer<HomeOrganization> organization_;
    QList<QMetaObject::Connection> connections_;
    QString chatID_;
    QString suggestedFolderID_;
    HomeFolderRowSlotRules::Input input_;
    HomeFolderRowSlotRules::Shows shows_;
};

} // namespace torvane::home
