#pragma once
// Moving through the Home by keyboard and menu: which chat counts as open, the previous and next
// listed item, archiving the open chat and moving on to its neighbour, asking to delete it, and
// the requests that put the keyboard focus into one of the Home's three text boxes. Everything
// reads and writes the Home model; nothing is kept here between calls.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace torvane::home {

// The element after `index`, else the one before it, else none. `index` must be valid.
template <class List>
std::optional<typename List::value_type> neighbor(const List& items, std::size_t index) {
    if (index + 1 < items.size()) {
        return items[index + 1];
    }
    if (index >= 1) {
        return items[index - 1];
    }
    return std::nullopt;
}

class HomeNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString newChatFocusRequest READ newChatFocusRequest NOTIFY focusedChanged)
    Q_PROPERTY(QString searchFocusRequest READ searchFocusRequest NOTIFY focusedChanged)
    Q_PROPERTY(QString replyFocusRequest READ replyFocusRequest NOTIFY focusedChanged)

public:
    explicit HomeNavigation(QObject* parent = nullptr);

    // ---- the operations, on any Home model ----

    // The items the log shows, in screen order: what the log view last wrote, else the log's
    // rows.
    static HomeItemList listed(HomeModel& model);
    // The item shown in the thread pane; none while the pane is closed or only previews.
    static std::optional<HomeItem> openChat(HomeModel& model);
    // The index of the first listed item that is the open chat (same id, or same chat).
    static std::optional<std::size_t> openPlace(HomeModel& model, const HomeItemList& listed);
    // Opens the item `offset` places after the open one; stops at both ends; with no open chat
    // among the listed ones, opens the last listed item.
    static void showAdjacent(HomeModel& model, int offset);
    // Opens the first listed item, where the keyboard enters the list from the search field;
    // gives its id, none with nothing listed.
    static std::optional<std::string> showFirst(HomeModel& model);
    static bool canArchive(HomeModel& model, const HomeItem& item);
    static bool canArchiveOpenChat(HomeModel& model);
    // Archives the open chat and opens its neighbour, chosen before anything changes.
    static void archiveOpenChat(HomeModel& model);
    // Puts the open chat up for the delete confirmation when it has a chat.
    static void askToDeleteOpenChat(HomeModel& model);
    // The id of the latest focus request for `box`, none when the latest is for another box.
    static std::optional<QUuid> focusRequest(const HomeModel& model, HomeFocus::Box box);
    static std::optional<HomeFocus::Box> boxNamed(const QString& name);

    // ---- the same for the views ----
    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    Q_INVOKABLE void showAdjacent(int offset);
    Q_INVOKABLE void archiveOpenChat();
    Q_INVOKABLE void askToDeleteOpenChat();
    Q_INVOKABLE bool canArchiveOpenChat();
    // "newChat", "search" or "reply".
    Q_INVOKABLE void focus(const QString& box);
    QString newChatFocusRequest() const { return requestText(HomeFocus::Box::newChat); }
    QString searchFocusRequest() const { return requestText(HomeFocus::Box::search); }
    QString replyFocusRequest() const { return requestText(HomeFocus::Box::reply); }

signals:
    void modelChanged();
    void focusedChanged();

private:
    static void show(HomeModel& model, const HomeItem& item);
    QString requestText(HomeFocus::Box box) const;

    QPointer<HomeModel> model_;
    QMetaObject::Connection focusConnection_;
};

} // namespace torvane::home
