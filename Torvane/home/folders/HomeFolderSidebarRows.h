#pragma once
// The folder sidebar's scrolling list as its view binds it: each folder's row followed, while it
// is open, by its newest chats and the row that shows more or fewer of them, then "Other" with
// its chats. A new list is applied as removals, moves, insertions and changes of single rows, so
// a row whose value did not change is not drawn again and every delegate keeps its state.
//
// GUI thread only.

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

// One row of the list, compared member by member.
struct SidebarRowShows {
    enum class Kind { folder, chat, more, unfiled };
    Kind kind = Kind::folder;
    // Unique in the list: "folder:" and the id, "chat:" with the folder's key and the item's
    // id, "more:" and the folder's key, or "unfiled".
    std::string key;
    // Folder rows: the folder's id, name and palette index; "Other": its name.
    std::string folderID;
    std::string title;
    std::int64_t color = 0;
    // Folder and "Other" rows: open, and the place the Home shows.
    bool open = false;
    bool selected = false;
    // Chat rows: the Home item, its chat, and whether its thread is the one open.
    std::string itemID;
    std::optional<std::string> chatID;
    bool threadOpen = false;
    // Chat and more rows: the key of the folder they are listed under.
    std::string scopeKey;
    // More rows.
    bool showsMore = false;
    bool showsLess = false;

    friend bool operator==(const SidebarRowShows&, const SidebarRowShows&) = default;
};

class HomeFolderSidebarRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The folder sidebar owns its rows.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,
        FolderIDRole,
        TitleRole,
        ColorRole,
        OpenRole,
        SelectedRole,
        ItemIDRole,
        ChatIDRole,
        HasChatRole,
        ThreadOpenRole,
        ScopeKeyRole,
        ShowsMoreRole,
        ShowsLessRole,
    };

    explicit HomeFolderSidebarRows(QObject* parent = nullptr);

    // What the last `setRows` did; `changedChats` counts the chat rows among the changed.
    struct Changes {
        int inserted = 0;
        int removed = 0;
        int moved = 0;
        int changed = 0;
        int changedChats = 0;
        // Chat rows drawn anew: inserted or changed.
        int drawnChats = 0;
    };

    // Applies a new list by rows; true when anything changed.
    bool setRows(std::vector<SidebarRowShows> rows);
    const std::vector<SidebarRowShows>& rowList() const { return rows_; }
    const Changes& lastChanges() const { return changes_; }
    int count() const { return int(rows_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    std::vector<SidebarRowShows> rows_;
    Changes changes_;
};

} // namespace torvane::home
