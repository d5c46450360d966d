#pragma once
// The Home log as its view binds it: the Home model's items as day-by-day rows with their
// headings (or the saved or scheduled list), narrowed to the search, the filters and the folder
// scope; the empty state or spinner when no row is left; stepping between days and picking one;
// scrolling to the item the Home was asked to show once it is listed; the icons and the menu of a
// card, and the actions behind them. It also tells the Home model the order it lists items in.
//
// Updates coalesce: every change of what the log reads asks for one refresh in the next turn of
// the event loop, and a refresh hands the list only the rows that changed.
//
// GUI thread only.

#include "Torvane/chat/ComposerModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogEntries.h"
#include "Torvane/home/log/HomeLogListModel.h"
#include "Torvane/home/log/HomeLogRules.h"
#include "Torvane/home/log/HomeLogTools.h"
#include "Torvane/kit/FeedbackRequests.h"
#include "Torvane/kit/KeyedRowsModel.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace torvane::home {

// What the log's cards and the thread's message strips share: the icons and menu entries as
// maps for the views ({symbol, isOn, tooltip, accessibleName, action, enabled} and {divider, label,
// symbol, enabled, action}), with the actions whose subsystem is missing disabled; and a copy of
// Markdown text to the clipboard, reported as "content_copied".
namespace HomeLogViews {
QVariantList iconMaps(const std::vector<HomeActionIcons::IconShows>& icons);
// A list of such icons for a row of them to repeat, its roles the maps' keys, keyed by action;
// `showIcons` brings it to new icons icon by icon, so that the icons that stay keep their
// delegates.
kit::KeyedRowsModel* iconList(QObject* parent);
void showIcons(kit::KeyedRowsModel& list, const QVariantList& icons);
QVariantList menuMaps(const std::vector<MessageToolsRules::MenuItem>& items);
void copy(HomeModel& model, const HomeItem& item, const std::string& text,
          const std::string& surface, const std::string& kind = {});
// What the status line under a thread's suggestion says (see HomeLog::suggestionStatus); it says
// nothing without a model.
QVariantMap suggestionStatus(HomeModel* model, const HomeItem& item);
// The access notice's press: what the item's suggestion's button offers, as a task of the user
// action under way.
void performAccess(HomeModel& model, const std::string& itemID);
} // namespace HomeLogViews

class HomeLog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(torvane::home::HomeLogListModel* entries READ entries CONSTANT)
    Q_PROPERTY(QStringList stickyRows READ stickyRows NOTIFY listChanged)
    Q_PROPERTY(bool hasRows READ hasRows NOTIFY listChanged)
    Q_PROPERTY(bool showsSpinner READ showsSpinner NOTIFY listChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY listChanged)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY listChanged)
    Q_PROPERTY(QDate today READ today NOTIFY listChanged)
    // Counts the changes of the items and the suggestions: what a suggestion's status line reads.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // The recorder's state as the recording model reports it: "stopped", "paused", "recording",
    // or empty while unknown. It only changes the empty state's words.
    Q_PROPERTY(
        QString recorderState READ recorderState WRITE setRecorderState NOTIFY recorderStateChanged)
    // Whether this log is the list on screen: only then does it build its rows, tell the Home
    // model the order it lists items in and carry out the Home's navigation requests. Off while
    // the dock page takes the log's place, and for the page's own log, which only serves the
    // actions of the page's cards.
    Q_PROPERTY(bool listing READ listing WRITE setListing NOTIFY listingChanged)
    // The cards sit on the dock page: they offer hiding the item from the dock's rail instead of
    // archiving its chat.
    Q_PROPERTY(bool onDockPage READ onDockPage WRITE setOnDockPage NOTIFY onDockPageChanged)

public:
    explicit HomeLog(QObject* parent = nullptr);
    ~HomeLog() override;

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    HomeLogListModel* entries() const { return entries_; }
    // The folder organisation, the dock's detail and the thread pane's preview.
    HomeLogSources sources;
    // "Now"; the system clock unless a test sets it.
    std::function<Instant()> now;

    QStringList stickyRows() const { return stickyRows_; }
    bool hasRows() const { return rowCount_ > 0; }
    bool showsSpinner() const;
    QString emptyTitle() const { return QString::fromStdString(empty_.title); }
    QString emptyDetail() const { return QString::fromStdString(empty_.detail); }
    QDate today() const;
    QString recorderState() const { return recorderState_; }
    int revision() const { return revision_; }
    void setRecorderState(const QString& state);
    bool listing() const { return listing_; }
    void setListing(bool listing);
    bool onDockPage() const { return onDockPage_; }
    void setOnDockPage(bool onDockPage);
    const std::vector<Instant>& days() const { return days_; }
    const std::optional<std::string>& pendingJump() const { return pendingJump_; }

    // Builds the list now.
    Q_INVOKABLE void refresh();
    // The list as it would be drawn now, without handing it to the list model; with the days of
    // its headings and its row count when asked.
    std::vector<HomeLogDrawn> drawn(std::vector<Instant>* days = nullptr,
                                    std::size_t* rowCount = nullptr);
    // Scrolls to the day before or after a heading's day; false when there is none.
    Q_INVOKABLE bool previousDay(const QString& headingID);
    Q_INVOKABLE bool nextDay(const QString& headingID);
    // Scrolls to the heading of the day nearest the picked one.
    Q_INVOKABLE void pickDay(QDate day);
    Q_INVOKABLE void backToHome();
    Q_INVOKABLE void openThread(const QString& itemID);

    // A card's hover icons and its "More actions" menu, as lists of maps for the view.
    Q_INVOKABLE QVariantList icons(const QString& itemID, bool isDismissing = false);
    Q_INVOKABLE QVariantList menu(const QString& itemID, bool isDismissing = false);
    // Looks up the access of a card's runnable suggestion when no answer is known yet for its
    // operation point, so that its Run icon shows the right state; the icons follow through
    // the feed.
    Q_INVOKABLE void prepareAccess(const QString& itemID);
    // Runs an icon's or a menu item's action by its analytics name.
    Q_INVOKABLE void perform(const QString& itemID, const QString& action);
    // A card's "Send feedback…": about the card's item, with the message it shows.
    sharing::FeedbackRequest feedbackRequest(const HomeItem& item);
    // Where feedback goes; the process's own store unless a test sets one.
    void setFeedbackStore(sharing::FeedbackRequests* store) { feedbackStore_ = store; }
    // The text a card's Copy puts on the clipboard: the Markdown rendered with its look.
    Q_INVOKABLE void copy(const QString& itemID);
    // What the status line under a thread's suggestion says: "outcome", "symbol" and
    // "accessMessage", all empty when it says nothing, and "accessBusy" while its access is
    // checked or its run starts.
    Q_INVOKABLE QVariantMap suggestionStatus(const QString& itemID);
    // The access notice's action: what the suggestion's button offers, as a task of the user
    // action under way.
    Q_INVOKABLE void performAccess(const QString& itemID);
    // A choice on the live-suggestion row ("open", "run" or "dismiss"), reported as the user's
    // action and handed on as `rightNowChosen` with the just-in-time action ("openThread", "run",
    // "close") while the action is current.
    Q_INVOKABLE void pickRightNow(const QString& suggestionID, const QString& name);
    // A message as the one paragraph a card or a row shows of it: its non-empty lines, without
    // quote, heading and list marks, joined by single spaces; still Markdown.
    Q_INVOKABLE QString oneParagraph(const QString& message) const;
    // The confirmation of a deletion ("thread" or "message"): its title and detail.
    Q_INVOKABLE QVariantMap deletion(const QString& kind) const;
    // Sends the new-chat draft with its files; a blank draft without files sends nothing. True
    // when a chat was started.
    Q_INVOKABLE bool startChat();
    // Sends the draft as `startChat` does, from the Home peek: the new chat is not opened in the
    // Home; `sentFromPeek` tells its id once the message is queued, for the peek to carry the
    // card into the chat's dock row.
    Q_INVOKABLE bool startChatFromPeek();

signals:
    void modelChanged();
    void listChanged();
    void recorderStateChanged();
    void listingChanged();
    void onDockPageChanged();
    // The view scrolls `id` to the top ("top") or the middle ("center").
    void scrollRequested(const QString& id, const QString& anchor);
    void revisionChanged();
    void rightNowChosen(const QString& suggestionID, const QString& action);
    void sentFromPeek(const QString& chatID);

private:
    void scheduleRefresh();
    void navigationRequested();
    void applyJump();
    bool scrollToDay(const QString& headingID, int step);
    std::optional<HomeItem> itemOf(const QString& itemID);
    Instant currentTime() const;
    sharing::FeedbackRequests& feedbackStore() const;

    QPointer<HomeModel> model_;
    HomeLogListModel* entries_;
    std::vector<QMetaObject::Connection> connections_;
    bool refreshPending_ = false;
    QStringList stickyRows_;
    std::size_t rowCount_ = 0;
    HomeLogEmpty empty_;
    std::vector<Instant> days_;
    std::optional<std::string> pendingJump_;
    QString recorderState_;
    int revision_ = 0;
    bool listing_ = true;
    bool onDockPage_ = false;
    QPointer<sharing::FeedbackRequests> feedbackStore_;
    void lookUpAccess(const QString& itemID);
    // The access look-ups under way, by operation point: one each.
    std::map<std::string, identity::AppTask<bool>> accessLookups_;
    // The cards whose access was asked for since the last turn of the event loop.
    std::set<QString> accessAsked_;
};

} // namespace torvane::home
