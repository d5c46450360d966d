#pragma once
// The decisions of the Home window's root view: whether the thread pane shows and which item it
// holds (or which just-in-time suggestion it previews), which connection text the banner shows (a
// problem shows only once it has lasted two seconds, a changed text replaces a shown one at once,
// and the banner goes as soon as the runtime is connected), and the delete confirmation of a
// thread.
//
// While the window is on screen it asks the app's announcements to open the first due intro: when
// it comes on screen, and again each time the list of intros that can open changes (an intro that
// opened empties the list until it goes away; an answered one leaves it).
//
// A delete that fails keeps the confirmation open with the error's text beside it and reports
// "native_failure"; it is not dropped silently.
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/window/HomeAnnouncements.h"
#include "Torvane/home/window/HomeZoom.h"
#include "Torvane/kit/OverlayTimers.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace torvane::home {

class HomeWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The runtime's connection text, empty while connected; and what the banner shows now.
    Q_PROPERTY(QString connectionStatus READ connectionStatus WRITE setConnectionStatus NOTIFY
                   connectionStatusChanged)
    Q_PROPERTY(QString shownStatus READ shownStatus NOTIFY shownStatusChanged)
    // What the banner's wait counts on: the timers this state was made with unless others are
    // handed in (a view test's, which move only when told).
    Q_PROPERTY(
        torvane::messages::OverlayTimers* timers READ timers WRITE setTimers NOTIFY timersChanged)
    Q_PROPERTY(bool showsChat READ showsChat NOTIFY threadChanged)
    Q_PROPERTY(QString threadItemID READ threadItemID NOTIFY threadChanged)
    Q_PROPERTY(QString threadChatID READ threadChatID NOTIFY threadChanged)
    // The just-in-time suggestion the pane shows as the right-now card instead of a thread (no
    // item is open then); empty while it shows none.
    Q_PROPERTY(QString previewedID READ previewedID NOTIFY threadChanged)
    Q_PROPERTY(bool confirmsDelete READ confirmsDelete NOTIFY deleteChanged)
    Q_PROPERTY(bool deleteBusy READ deleteBusy NOTIFY deleteChanged)
    Q_PROPERTY(QString deleteError READ deleteError NOTIFY deleteChanged)
    Q_PROPERTY(torvane::home::HomeAnnouncements* announcements READ announcements WRITE
                   setAnnouncements NOTIFY announcementsChanged)
    // Whether the window shows the Home now; each time it comes on screen the Home loads and a
    // due intro may open. The Home's clock ticks only while it is.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)

public:
    static constexpr std::chrono::seconds bannerDelay{2};
    static constexpr const char* deleteTitle = "Delete this thread?";
    static constexpr const char* deleteMessage =
        "What it made goes with it, and its share links stop working. This can\u2019t be undone.";

    explicit HomeWindowState(QObject* parent = nullptr);
    // Tests hand in the time the banner waits on.
    explicit HomeWindowState(std::shared_ptr<runtime::TimerSource> timers,
                             QObject* parent = nullptr);
    ~HomeWindowState() override;

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    QString connectionStatus() const { return connectionStatus_; }
    void setConnectionStatus(const QString& status);
    QString shownStatus() const { return shownStatus_; }
    messages::OverlayTimers* timers() const { return timersObject_; }
    // A wait under way starts again on the new timers.
    void setTimers(messages::OverlayTimers* timers);

    bool showsChat() const { return showsChat_; }
    QString threadItemID() const { return threadItemID_; }
    QString threadChatID() const { return threadChatID_; }
    QString previewedID() const { return previewedID_; }

    bool confirmsDelete() const { return model_ && model_->deleting().has_value(); }
    bool deleteBusy() const { return deleteBusy_; }
    QString deleteError() const { return deleteError_; }
    // "Delete": deletes the thread waiting for confirmation; the confirmation closes when it is
    // gone, and stays with the error's text when it could not be deleted.
    Q_INVOKABLE void confirmDelete();
    // The confirmation went away without "Delete".
    Q_INVOKABLE void dismissDelete();
    // The zoom badge's "Reset" and the undo bar's "Undo", as the user's actions.
    Q_INVOKABLE void resetZoom();
    Q_INVOKABLE void takeUndo();
    // Where "Reset" sets the zoom; the process's one by default.
    HomeZoom* zoom = nullptr;

    // The window came on screen: the Home loads (a load already running is not started again).
    Q_INVOKABLE void appeared();

    HomeAnnouncements* announcements() const { return announcements_; }
    void setAnnouncements(HomeAnnouncements* announcements);
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool onScreen);

signals:
    void modelChanged();
    void connectionStatusChanged();
    void shownStatusChanged();
    void timersChanged();
    void threadChanged();
    void deleteChanged();
    void announcementsChanged();
    void onScreenChanged();

private:
    void updateThread();
    void setShownStatus(const QString& status);
    void startBannerWait();
    void setDeleteState(bool busy, const QString& error);
    void openIntro();

    std::shared_ptr<runtime::TimerSource> madeWith_;
    QPointer<messages::OverlayTimers> timersObject_;
    std::shared_ptr<runtime::TimerSource> timers_;
    QPointer<HomeModel> model_;
    QList<QMetaObject::Connection> watches_;
    QString connectionStatus_;
    QString shownStatus_;
    std::optional<runtime::TimerSource::TimerId> bannerTimer_;
    bool showsChat_ = false;
    QString threadItemID_;
    QString threadChatID_;
    QString previewedID_;
    bool deleteBusy_ = false;
    QString deleteError_;
    std::optional<std::string> deletingID_;
    QPointer<HomeAnnouncements> announcements_;
    QMetaObject::Connection announcementsWatch_;
    bool onScreen_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::home
