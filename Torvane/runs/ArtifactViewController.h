#pragma once
// The controller of an artifact's web page: which file it shows, the folder the page may read,
// and the decision on every navigation. The page view (ArtifactBrowser.qml) gives it the view,
// the request filter on its off-the-record profile, the link under the pointer and each
// navigation; it answers whether the navigation stays in the view, and opens a secure web link
// the user activated in the user's browser.
//
// The page may read its file's folder and below, on real paths: the request filter
// (Torvane.Runs.Web's ArtifactRequestFilter, reached through its "root" property, since the web
// engine's code loads only with the first page) refuses every request (frames, images, scripts,
// fetches, the page itself) outside it, so a symbolic link out of the folder reads nothing. A
// navigation counts as the user's only when the page's main frame moves as a link click a moment
// after the user's press in the view, to the very link pressed: for a pointer press the link
// under the pointer when the button went down; for Return, Enter or Space the link that had the
// keyboard focus when the key went down, as a script of the app's own (in a world of its own,
// which the page cannot see or change) read it in the page before any script of the page saw
// the key. An address a script sets afterwards, or a link it makes and clicks, is never the
// user's.
//
// A file whose folder is "/" or the user's home is not loaded at all: the page could read
// everything below it.
//
// GUI thread only.

#include "Torvane/runs/ArtifactAccess.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <memory>

class QQuickWindow;

namespace torvane::runs {

class ArtifactViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl fileURL READ fileURL NOTIFY fileURLChanged)
    Q_PROPERTY(QString allowedRoot READ allowedRoot NOTIFY fileURLChanged)
    // The page's request filter: an object with a "root" property, the folder it lets through.
    Q_PROPERTY(QObject* requestFilter READ requestFilter WRITE setRequestFilter NOTIFY
                   requestFilterChanged)
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QUrl hoveredLink READ hoveredLink WRITE setHoveredLink NOTIFY hoveredLinkChanged)
    Q_PROPERTY(int refusedCount READ refusedCount NOTIFY refusedCountChanged)
    // The file's folder would open too much, so nothing is loaded.
    Q_PROPERTY(bool folderTooWide READ folderTooWide NOTIFY fileURLChanged)
    // The app's own script, for the page's user scripts, and the read of what it saw.
    Q_PROPERTY(QString keyTargetRecorder READ keyTargetRecorder CONSTANT)
    Q_PROPERTY(QString keyTargetQuery READ keyTargetQuery CONSTANT)

public:
    // How long after the user's press a navigation still counts as the user's, in seconds.
    static constexpr double activationWindow = 1.0;

    explicit ArtifactViewController(QObject* parent = nullptr);

    // Opens a secure web link in the user's browser; the desktop's opener unless a test sets
    // another.
    static void setBrowserOpener(std::function<void(const QUrl&)> opener);

    QUrl fileURL() const { return fileURL_; }
    QString allowedRoot() const { return root_; }
    QObject* requestFilter() const { return requestFilter_; }
    void setRequestFilter(QObject* filter);
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    QUrl hoveredLink() const { return hoveredLink_; }
    void setHoveredLink(const QUrl& link);
    // Navigations refused so far (the page's own attempts included).
    int refusedCount() const { return refusedCount_; }
    bool folderTooWide() const { return folderTooWide_; }
    // Installed at the page's creation in the app's own script world: at every real key-down
    // of Return, Enter or Space, before the page's own listeners, it keeps the address of the
    // focused link (none when the focus is on no link).
    static QString keyTargetRecorder();
    // Evaluates, in that world, to the address kept at the last such key-down (or null).
    static QString keyTargetQuery();

    // Shows `url`: the same file again is not reloaded; another file moves the readable folder
    // to that file's folder.
    Q_INVOKABLE void load(const QUrl& url);
    // Decides a navigation of the page; true lets it go on in the view. `navigationType` is the
    // web engine's navigation type (0 a link click).
    Q_INVOKABLE bool decide(const QUrl& url, bool mainFrame, int navigationType);

    // The answer of keyTargetQuery for the navigation `ticket` was held for: the navigation
    // goes to the browser when it leads to that very link, and is refused otherwise.
    Q_INVOKABLE void keyTargetRead(int ticket, const QVariant& target);

    // The user's last press in the view, for tests that drive the page through the controller.
    void notePress(bool key, double at);

signals:
    void fileURLChanged();
    void requestFilterChanged();
    void viewChanged();
    void hoveredLinkChanged();
    void refusedCountChanged();
    // A navigation was refused (the page stays).
    void navigationRefused(const QUrl& url, bool mainFrame);
    // A secure web link followed after a key press waits for the focused link's address: the
    // view runs keyTargetQuery and hands the answer to keyTargetRead with this ticket.
    void keyTargetWanted(int ticket);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QQuickWindow* window);
    bool pressedRecently() const;
    void openInBrowser(const QUrl& url);
    void refuse(const QUrl& url, bool mainFrame);

    QUrl fileURL_;
    // The file last asked for (fileURL_ stays empty for one whose folder is too wide).
    QUrl requested_;
    QString root_;
    QPointer<QObject> requestFilter_;
    QPointer<QQuickItem> view_;
    QPointer<QQuickWindow> window_;
    QUrl hoveredLink_;
    // The user's last press in the view: when (monotonic seconds) and whether it was a key.
    double pressedAt_ = -1e9;
    bool pressWasKey_ = false;
    QUrl linkPressed_;
    int refusedCount_ = 0;
    bool folderTooWide_ = false;
    // Secure web links followed after a key press, waiting for the focused link's address.
    std::map<int, QUrl> awaitingKeyTarget_;
    int nextTicket_ = 1;
};

} // namespace torvane::runs
