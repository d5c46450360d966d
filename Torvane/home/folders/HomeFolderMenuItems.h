#pragma once
// The items of a menu that files one chat: the folders in their order with their colours, the
// chat's folder marked, "Other" (no folder) and "New Folder…". The list of items is worked out
// here from the folder model; the QML component `HomeFolderMenuItems` fills its host menu with
// them. Choosing an item files the chat whatever its mark: the marked folder chosen again sends
// the filing once more. A host that asks for it (a Home row) also gets the row's short
// highlight after each filing.
//
// GUI thread only.

#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

namespace HomeFolderMenu {

// One item of the menu, compared member by member.
struct Entry {
    enum class Kind { folder, divider, other, newFolder };
    Kind kind = Kind::folder;
    // Folder items: the folder's id, name and palette index.
    std::string folderID;
    std::string name;
    std::int64_t color = 0;
    bool checked = false;
    bool enabled = false;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// The items for `chatID`: each folder, a divider when there is one, "Other", a divider and
// "New Folder…"; the chat's folder (or "Other" for none) checked; every item disabled while the
// folders cannot be edited.
std::vector<Entry> entries(const HomeOrganization& folders, const std::string& chatID);

inline constexpr const char* other = "Other";
inline constexpr const char* newFolder = "New Folder\u2026";

} // namespace HomeFolderMenu

class HomeFolderMenuItemsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY chatIDChanged)
    // Each filing also highlights the chat's row for a moment.
    Q_PROPERTY(bool flashes READ flashes WRITE setFlashes NOTIFY flashesChanged)
    // [{kind: "folder" | "divider" | "other" | "newFolder", folderID, text, colorIndex, checked,
    // enabled}], in the menu's order.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    // The same items split as the menu's component places them: the folder items, whether a
    // divider follows them, and "Other" with its mark; every item's enabled state.
    Q_PROPERTY(QVariantList folderEntries READ folderEntries NOTIFY entriesChanged)
    Q_PROPERTY(bool dividesFolders READ dividesFolders NOTIFY entriesChanged)
    Q_PROPERTY(bool otherChecked READ otherChecked NOTIFY entriesChanged)
    Q_PROPERTY(bool itemsEnabled READ itemsEnabled NOTIFY entriesChanged)
    // The plain folder symbol of "Other", which takes the menu's own colour.
    Q_PROPERTY(QString otherIcon READ otherIcon CONSTANT)

public:
    explicit HomeFolderMenuItemsState(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    QString chatID() const { return chatID_; }
    void setChatID(const QString& chatID);
    bool flashes() const { return flashes_; }
    void setFlashes(bool flashes);
    QVariantList entries() const;
    QVariantList folderEntries() const;
    bool dividesFolders() const;
    bool otherChecked() const;
    bool itemsEnabled() const;
    QString otherIcon() const;
    const std::vector<HomeFolderMenu::Entry>& shown() const { return shown_; }

    // Files the chat into the folder, or into "Other" for an empty id.
    Q_INVOKABLE void choose(const QString& folderID);
    // Asks for a new folder's name; the new folder receives the chat.
    Q_INVOKABLE void newFolder();
    // Works the items out now (also done whenever the model changes).
    Q_INVOKABLE void refresh();

signals:
    void organizationChanged();
    void chatIDChanged();
    void flashesChanged();
    void entriesChanged();

private:
    QPointer<HomeOrganization> organization_;
    QString chatID_;
    bool flashes_ = false;
    std::vector<HomeFolderMenu::Entry> shown_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::home
