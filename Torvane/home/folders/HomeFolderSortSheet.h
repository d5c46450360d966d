#pragma once
// The review of the folders proposed for the chats in no folder ("Other"): the sheet takes the
// open proposals once when it opens, lists them under their proposed folders, lets each row be
// unchecked or pointed at another folder, and moves every choice in one request at the confirm.
// Until the confirm every choice stays here; a cancel sends nothing and the proposals stay open.
//
// A proposal whose folder the book no longer holds is shown in no group, so it is also left out
// of the counts and of the confirm, and its proposal stays open. A row pointed at a folder that
// has since gone shows its proposed folder again and is filed there, as accepted.
//
// GUI thread only.

#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torvane::home {

class HomeModel;

namespace HomeFolderSortSheet {

// One proposal as the sheet lists it.
struct Entry {
    std::string id; // the chat
    std::string title;
    Instant date{};
    organization::Folder suggested;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// The proposals of the Home's items, newest first (equal dates in the items' order); each chat
// once, titled and dated by its first item. `title` gives an item's title line; `isHidden` says
// which items the user has hidden (archived), which the sheet never proposes, as Other's list
// does not show them.
std::vector<Entry> entries(const HomeOrganization& folders, const HomeItemList& items,
                           const std::function<std::string(const HomeItem&)>& title,
                           const std::function<bool(const HomeItem&)>& isHidden);

// What the confirm hands to the folder model.
struct Confirm {
    std::map<std::string, std::string> filing;
    std::set<std::string> accepted;
    std::map<std::string, std::string> declining;
    friend bool operator==(const Confirm&, const Confirm&) = default;
};

// One group: a folder of the book with the entries proposed for it, in the entries' order.
struct Group {
    organization::Folder folder;
    std::vector<std::size_t> entries; // places in the entries
};

// The sheet's choices over its entries.
class Choices {
public:
    Choices() = default;
    explicit Choices(std::vector<Entry> entries)
        : entries_(std::move(entries)) {}

    const std::vector<Entry>& entries() const { return entries_; }
    bool isOn(const std::string& chatID) const { return !skipped_.contains(chatID); }
    void setOn(const std::string& chatID, bool on);
    // Picks a folder for a row: its proposed folder takes the pick back.
    void choose(const std::string& chatID, const std::string& folderID);
    const std::map<std::string, std::string>& chosen() const { return chosen_; }
    const std::set<std::string>& skipped() const { return skipped_; }

    // The folder a row's chip shows: its pick while the book holds it, else its proposal.
    organization::Folder shown(const HomeOrganization& folders, const Entry& entry) const;
    // The groups in the book's folder order; a folder nothing is proposed for has none.
    std::vector<Group> groups(const HomeOrganization& folders) const;
    // Every row of the group is checked.
    bool allOn(const Group& group) const;
    // Checks or unchecks every row of the group.
    void setAllOn(const Group& group, bool on);
    // The rows that are shown (their proposed folder is in the book), and those checked.
    std::size_t counted(const HomeOrganization& folders) const;
    std::size_t checked(const HomeOrganization& folders) const;
    Confirm confirm(const HomeOrganization& folders) const;

private:
    bool held(const HomeOrganization& folders, const Entry& entry) const;

    std::vector<Entry> entries_;
    std::set<std::string> skipped_;
    std::map<std::string, std::string> chosen_;
};

// "Torvane has a folder in mind for N chat(s) in Other. Uncheck any …".
std::string header(std::size_t count);
// "Move 1 Chat", else "Move N Chats" (also for 0).
std::string confirmTitle(std::size_t checked);

} // namespace HomeFolderSortSheet

// The sheet's state for its view: the entries taken when the view opens it, the groups and rows
// that follow the folder model, and the confirm.
class HomeFolderSortSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    // [{folderID, name, color, count, rows: [chat id, ...]}] in the book's folder order;
    // changes only when the groups themselves do, so the rows keep their delegates.
    Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(QString header READ header NOTIFY changed)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY changed)
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY changed)
    Q_PROPERTY(int checkedCount READ checkedCount NOTIFY changed)
    // Raised with every change a row may show; the rows' reads name it to be read again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    // The folders a chip's menu lists: [{folderID, name, color}].
    Q_PROPERTY(QVariantList folders READ folders NOTIFY groupsChanged)

public:
    explicit HomeFolderSortSheetState(QObject* parent = nullptr);

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);

    QVariantList groups() const { return groups_; }
    QVariantList folders() const;
    QString header() const;
    QString confirmText() const;
    bool canConfirm() const;
    int checkedCount() const;
    int revision() const { return revision_; }
    const HomeFolderSortSheet::Choices& choices() const { return choices_; }

    // Takes the open proposals; the sheet does so once, when it is shown.
    Q_INVOKABLE void take();
    // A row: {title, date (relative words), on, folderID, name, color}.
    Q_INVOKABLE QVariantMap row(const QString& chatID, int revision) const;
    Q_INVOKABLE void setOn(const QString& chatID, bool on);
    Q_INVOKABLE void toggle(const QString& chatID);
    Q_INVOKABLE void choose(const QString& chatID, const QString& folderID);
    // Every row of the group is checked ("Uncheck All"), else "Check All".
    Q_INVOKABLE bool groupAllOn(const QString& folderID, int revision) const;
    // "Check All" / "Uncheck All" of a group.
    Q_INVOKABLE void flipGroup(const QString& folderID);
    // Moves the choices; false (and nothing sent) while the confirm is not enabled.
    Q_INVOKABLE bool confirm();

    // "Now" for the rows' dates; the system clock unless a test sets it.
    std::function<Instant()> now;

signals:
    void modelChanged();
    void organizationChanged();
    void groupsChanged();
    void changed();

private:
    void refresh();
    void touch();

    QPointer<HomeModel> model_;
    QPointer<HomeOrganization> organization_;
    QMetaObject::Connection booksConnection_;
    QMetaObject::Connection linkConnection_;
    HomeFolderSortSheet::Choices choices_;
    bool taken_ = false;
    QVariantList groups_;
    int revision_ = 0;
};

} // namespace torvane::home
