#include "Torvane/onboarding/LegalPageController.h"

#include <QDesktopServices>

namespace torvane::onboarding {

LegalPageController::LegalPageController(QObject* parent)
    : QObject(parent) {}

std::function<void(const QUrl&)>& LegalPageController::opener() {
    static std::function<void(const QUrl&)> open = [](const QUrl& url) {
        QDesktopServices::openUrl(url);
    };
    return open;
}

void LegalPageController::setPage(const QUrl& page) {
    if (page != page_) {
        page_ = page;
        emit pageChanged();
    }
}

bool LegalPageController::sameOrigin(const QUrl& url) const {
    const bool web = url.scheme() == u"https" || url.scheme() == u"http";
    return web && !page_.isEmpty() && url.scheme() == page_.scheme() &&
           url.host().compare(page_.host(), Qt::CaseInsensitive) == 0 &&
           url.port(url.scheme() == u"https" ? 443 : 80) ==
               page_.port(page_.scheme() == u"https" ? 443 : 80);
}

void LegalPageController::openOutside(const QUrl& url) {
    // Only web and mail addresses leave for the browser; nothing local is ever opened.
    if ((url.scheme() == u"https" || url.scheme() == u"http" || url.scheme() == u"mailto") &&
        opener()) {
        opener()(url);
    }
}

bool LegalPageController::decide(const QUrl& target, bool isMainFrame, bool userClicked) {
    if (sameOrigin(target)) {
        return true;
    }
    if (userClicked && isMainFrame) {
        openOutside(target);
    }
    return false;
}

void LegalPageController::newWindowRequested(const QUrl& target, bool userInitiated) {
    if (userInitiated) {
        openOutside(target);
    }
}

} // namespace torvane::onboarding

#include "moc_LegalPageController.cpp"
