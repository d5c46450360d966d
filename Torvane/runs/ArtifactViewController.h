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
// navigation counts as the user's when the user pressed the pointer or Return/Enter/Space in the
// view a moment before, the page's main frame moves as a link click, and a pointer press was on
// that very link.
//
// GUI thread only.

#include "Torvane/runs/ArtifactAccess.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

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

    // Shows `url`: the same file again is not reloaded; another file moves the readable folder
    // to that file's folder.
    Q_INVOKABLE void load(const QUrl& url);
    // Decides a navigation of the page; true lets it go on in the view. `navigationType` is the
    // web engine's navigation type (0 a link click).
    Q_INVOKABLE bool decide(const QUrl& url, bool mainFrame, int navigationType);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QQuickWindow* window);
    bool userActivated(const QUrl& url) const;
    void refuse(const QUrl& url, bool mainFrame);

    QUrl fileURL_;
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
};

} // namespace torvane::runs
