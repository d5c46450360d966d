#include "Torvane/runs/ArtifactViewController.h"

#include "Torvane/identity/AppTask.h"
#include "platform/clock/Clock.h"
#include "platform/workspace/Workspace.h"

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QQuickWindow>

namespace torvane::runs {

Q_LOGGING_CATEGORY(artifactLog, "torvane.artifact")

namespace {

std::function<void(const QUrl&)>& browserOpener() {
    static std::function<void(const QUrl&)> opener;
    return opener;
}

identity::AppTask<void> openInDesktopBrowser(QUrl url) {
    static std::shared_ptr<platform::workspace::Workspace> workspace =
        platform::workspace::makeWorkspace();
    auto held = workspace;
    auto opened = held->openURL(url.toString(QUrl::FullyEncoded).toStdString());
    if (!co_await opened) {
        qCWarning(artifactLog).noquote()
            << "[artifact] the browser could not open" << url.toString(QUrl::FullyEncoded);
    }
}

QUrl comparable(const QUrl& url) {
    return url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
}

} // namespace

ArtifactViewController::ArtifactViewController(QObject* parent)
    : QObject(parent) {}

void ArtifactViewController::setBrowserOpener(std::function<void(const QUrl&)> opener) {
    browserOpener() = std::move(opener);
}

void ArtifactViewController::setRequestFilter(QObject* filter) {
    if (filter == requestFilter_) {
        return;
    }
    requestFilter_ = filter;
    if (requestFilter_) {
        requestFilter_->setProperty("root", root_);
    }
    emit requestFilterChanged();
}

void ArtifactViewController::setView(QQuickItem* view) {
    if (view == view_) {
        return;
    }
    if (view_) {
        disconnect(view_, nullptr, this, nullptr);
    }
    view_ = view;
    if (view_) {
        connect(view_, &QQuickItem::windowChanged, this, &ArtifactViewController::watchWindow);
    }
    watchWindow(view_ ? view_->window() : nullptr);
    emit viewChanged();
}

void ArtifactViewController::watchWindow(QQuickWindow* window) {
    if (window == window_) {
        return;
    }
    if (window_) {
        window_->removeEventFilter(this);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
    }
}

void ArtifactViewController::setHoveredLink(const QUrl& link) {
    if (link != hoveredLink_) {
        hoveredLink_ = link;
        emit hoveredLinkChanged();
    }
}

void ArtifactViewController::load(const QUrl& url) {
    const QUrl target = comparable(url);
    if (target == fileURL_) {
        return; // the same file is not loaded again
    }
    const auto root = ArtifactAccess::readRoot(target);
    root_ = root.value_or(QString());
    // Set before the view is told of the file, so its first request is judged on the new folder.
    if (requestFilter_) {
        requestFilter_->setProperty("root", root_);
    }
    fileURL_ = target;
    emit fileURLChanged();
}

bool ArtifactViewController::decide(const QUrl& url, bool mainFrame, int navigationType) {
    constexpr int linkClicked = 0;
    const bool byUser = navigationType == linkClicked && mainFrame && userActivated(url);
    switch (ArtifactAccess::decide(url, root_, mainFrame, byUser)) {
    case ArtifactAccess::Navigation::allow:
        return true;
    case ArtifactAccess::Navigation::openInBrowser:
        // Once: a second navigation needs a new press.
        pressedAt_ = -1e9;
        if (browserOpener()) {
            browserOpener()(url);
        } else {
            openInDesktopBrowser(url);
        }
        return false;
    case ArtifactAccess::Navigation::refuse:
        break;
    }
    qCInfo(artifactLog).noquote() << "[artifact] refused a navigation:"
                                  << url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment)
                                  << (mainFrame ? "" : "(in a frame)");
    refuse(url, mainFrame);
    return false;
}

void ArtifactViewController::refuse(const QUrl& url, bool mainFrame) {
    ++refusedCount_;
    emit refusedCountChanged();
    emit navigationRefused(url, mainFrame);
}

void ArtifactViewController::notePress(bool key, double at) {
    pressedAt_ = at;
    pressWasKey_ = key;
    linkPressed_ = key ? QUrl() : hoveredLink_;
}

bool ArtifactViewController::userActivated(const QUrl& url) const {
    const double since = platform::SystemClock::shared().now() - pressedAt_;
    if (since < 0 || since > activationWindow) {
        return false;
    }
    return pressWasKey_ || (!linkPressed_.isEmpty() && comparable(linkPressed_) == comparable(url));
}

bool ArtifactViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || !view_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF inView = view_->mapFromScene(mouse->scenePosition());
        if (view_->contains(inView)) {
            notePress(false, platform::SystemClock::shared().now());
        }
        break;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool activates = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_Space;
        if (activates && view_->hasActiveFocus()) {
            notePress(true, platform::SystemClock::shared().now());
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace torvane::runs
