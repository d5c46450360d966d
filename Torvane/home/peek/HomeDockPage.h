#pragma once
// The Home's dock page as its view binds it: the Home items the ambient dock's rail holds, in
// the rail's order, as the log's rows under one pinned heading that counts them; a spinner while
// the Home loads and nothing is listed, then "All clear!" with a link back to all chats; and the
// Home's navigation requests for items the dock lists, scrolled to once their row exists, while
// a request for any other item sends the Home back to the log, where it still waits.
//
// The page lives as long as it is on screen: it takes the rail's ids when it is given its models
// and follows the rail until it goes. A rail change whose ids are the ones the page holds does
// not reach the rows. The cards' actions go through a log of the page's own, which lists nothing
// and knows its cards sit on the page.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLog.h"
#include "Torvane/home/log/HomeLogListModel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home::peek {

class HomeDockPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(torvane::overlays::AmbientDockModel* dock READ dock WRITE setDock NOTIFY dockChanged)
    Q_PROPERTY(torvane::home::HomeLog* log READ log CONSTANT)
    Q_PROPERTY(torvane::home::HomeLogListModel* entries READ entries CONSTANT)
    Q_PROPERTY(QStringList stickyRows READ stickyRows CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY rowsChanged)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY emptyChanged)
    Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY emptyChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDetail READ emptyDetail CONSTANT)

public:
    static constexpr const char* headingID = "home-heading";
    static constexpr const char* allChatsLink = "torvane-home://all-chats";

    explicit HomeDockPage(QObject* parent = nullptr);
    ~HomeDockPage() override;

    // "1 thread", "3 threads"; nothing for none.
    static QString threadCount(int count);
    // The items of `dockIDs` in that order, each the first of `items` with its id; ids with no
    // item are left out.
    static std::vector<HomeItemList::Shared> itemsOf(const HomeItemList& items,
                                                     const std::vector<std::string>& dockIDs);

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    overlays::AmbientDockModel* dock() const { return dock_; }
    void setDock(overlays::AmbientDockModel* dock);
    HomeLog* log() const { return log_; }
    HomeLogListModel* entries() const { return entries_; }
    QStringList stickyRows() const { return {QString::fromLatin1(headingID)}; }
    int count() const { return int(rowIDs_.size()); }
    QString countText() const { return threadCount(count()); }
    bool showsSpinner() const { return rowIDs_.empty() && model_ && model_->isLoading(); }
    bool showsEmpty() const { return rowIDs_.empty() && model_ && !model_->isLoading(); }
    QString emptyTitle() const { return QStringLiteral("All clear!"); }
    QString emptyDetail() const;

    const std::vector<std::string>& dockIDs() const { return dockIDs_; }
    const std::vector<std::string>& rowIDs() const { return rowIDs_; }
    const std::optional<std::string>& pendingJump() const { return pendingJump_; }
    // Times the rows were built anew.
    int builds() const { return builds_; }

    // Builds the rows now.
    Q_INVOKABLE void refresh();
    // The link router of the empty state: every link in it is "All chats", handled here and
    // never opened outside.
    Q_INVOKABLE QString open(const QString& url);
    // The "All chats" link: all chats in the sidebar (through the Home model's folder hook) and
    // the full log of all chats, which leaves the page.
    Q_INVOKABLE void showAllChats();

signals:
    void modelChanged();
    void dockChanged();
    void rowsChanged();
    void emptyChanged();
    // The view scrolls the row of `id` to `anchor` ("center").
    void scrollRequested(const QString& id, const QString& anchor);

private:
    void start();
    void dockItemsChanged();
    void scheduleRefresh();
    void navigationRequested();
    void applyJump();
    void updateEmpty();

    QPointer<HomeModel> model_;
    QPointer<overlays::AmbientDockModel> dock_;
    HomeLog* log_;
    HomeLogListModel* entries_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<std::string> dockIDs_;
    std::vector<std::string> rowIDs_;
    std::optional<std::string> pendingJump_;
    // What showsSpinner and showsEmpty last told.
    std::pair<bool, bool> empty_{false, false};
    bool built_ = false;
    bool refreshPending_ = false;
    int builds_ = 0;
};

} // namespace torvane::home::peek
