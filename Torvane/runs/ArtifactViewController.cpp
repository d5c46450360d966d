#include "Torvane/runs/ArtifactViewController.h"

#include "Torvane/core/AppTask.h"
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
    if (target == requested_) {
        return; // the same file is not loaded again
    }
    requested_ = target;
    const auto root = ArtifactAccess::readRoot(target);
    folderTooWide_ = root && ArtifactAccess::isTooWide(*root);
    if (folderTooWide_) {
        qCWarning(artifactLog).noquote()
            << "[artifact] refused a page whose folder would open too much:"
            << target.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    }
    root_ = folderTooWide_ ? QString() : root.value_or(QString());
    // Set before the view is told of the file, so its first request is judged on the new folder.
    if (requestFilter_) {
        requestFilter_->setProperty("root", root_);
    }
    fileURL_ = folderTooWide_ ? QUrl() : target;
    awaitingKeyTarget_.clear();
    emit fileURLChanged();
}

bool ArtifactViewController::decide(const QUrl& url, bool mainFrame, int navigationType) {
    constexpr int linkClicked = 0;
    const bool pressed = navigationType == linkClicked && mainFrame && pressedRecently();
    const bool pointerOnLink = pressed && !pressWasKey_ && !linkPressed_.isEmpty() &&
                               comparable(linkPressed_) == comparable(url);
    // After a key, whether the link is the one that had the focus is known only from the page:
    // the view stays either way, and the browser opens once the answer says so.
    const bool byKey = pressed && pressWasKey_;
    switch (ArtifactAccess::decide(url, root_, mainFrame, pointerOnLink || byKey)) {
    case ArtifactAccess::Navigation::allow:
        return true;
    case ArtifactAccess::Navigation::openInBrowser:
        if (byKey) {
            const int ticket = nextTicket_++;
            awaitingKeyTarget_[ticket] = url;
            emit keyTargetWanted(ticket);
            return false;
        }
        openInBrowser(url);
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

void ArtifactViewController::keyTargetRead(int ticket, const QVariant& target) {
    const auto it = awaitingKeyTarget_.find(ticket);
    if (it == awaitingKeyTarget_.end()) {
        return; // another file was loaded meanwhile
    }
    const QUrl url = it->second;
    awaitingKeyTarget_.erase(it);
    const QString focused = target.typeId() == QMetaType::QString ? target.toString() : QString();
    if (!focused.isEmpty() && comparable(QUrl(focused)) == comparable(url) && pressedRecently() &&
        pressWasKey_) {
        openInBrowser(url);
        return;
    }
    qCInfo(artifactLog).noquote()
        << "[artifact] refused a navigation after a key that is not the focused link:"
        << url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    refuse(url, true);
}

void ArtifactViewController::openInBrowser(const QUrl& url) {
    // Once: a second navigation needs a new press.
    pressedAt_ = -1e9;
    if (browserOpener()) {
        browserOpener()(url);
    } else {
        openInDesktopBrowser(url);
    }
}

QString ArtifactViewController::keyTargetRecorder() {
    // Registered at the document's creation, so it runs before every listener of the page; in
    // the app's world, so the page can neither read nor change what it keeps. Only the real
    // user's keys count (a script's dispatched event is not trusted).
    return QStringLiteral(R"JS(
var torvaneFocusedLinkAtKey = null;
window.addEventListener("keydown", function (event) {
  if (!event.isTrusted || (event.key !== "Enter" && event.key !== " ")) return;
  var focused = document.activeElement;
  while (focused && focused.shadowRoot && focused.shadowRoot.activeElement)
    focused = focused.shadowRoot.activeElement;
  var link = focused && focused.closest ? focused.closest("a[href], area[href]") : null;
  torvaneFocusedLinkAtKey = link ? String(link.href) : null;
}, true);
)JS");
}

QString ArtifactViewController::keyTargetQuery() {
    return QStringLiteral(
        "typeof torvaneFocusedLinkAtKey === 'string' ? torvaneFocusedLinkAtKey : null");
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

bool ArtifactViewController::pressedRecently() const {
    const double since = platform::SystemClock::shared().now() - pressedAt_;
    return since >= 0 && since <= activationWindow;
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

#include "moc_ArtifactViewController.cpp" // NOLINT(bugprone-suspicious-include)
