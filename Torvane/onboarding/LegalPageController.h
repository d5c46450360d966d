#pragma once
// What the legal documents' embedded page may do: it stays on the configured page's origin
// (its scheme, host and port); a link the user clicks that leads anywhere else opens in the
// default browser instead, and nothing else leaves the origin: no other navigation, no file
// pages, no pop-ups, no downloads (the view refuses those).
//
// GUI thread only.

#include <QObject>
#include <QUrl>
#include <functional>
#include <qqmlintegration.h>

namespace torvane::onboarding {

class LegalPageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The document's configured address.
    Q_PROPERTY(QUrl page READ page WRITE setPage NOTIFY pageChanged)

public:
    explicit LegalPageController(QObject* parent = nullptr);

    // Opens an address in the default browser; tests replace it.
    static std::function<void(const QUrl&)>& opener();

    QUrl page() const { return page_; }
    void setPage(const QUrl& page);

    // Whether the view may load `target`; a user's click on a link elsewhere opens it in the
    // default browser (and is refused here).
    Q_INVOKABLE bool decide(const QUrl& target, bool isMainFrame, bool userClicked);
    // A pop-up the page asks for: refused, and opened in the default browser when the user
    // clicked for it.
    Q_INVOKABLE void newWindowRequested(const QUrl& target, bool userInitiated);

signals:
    void pageChanged();

private:
    bool sameOrigin(const QUrl& url) const;
    void openOutside(const QUrl& url);

    QUrl page_;
};

} // namespace torvane::onboarding
