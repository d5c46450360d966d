#include "Torvane/runs/ArtifactFileWindow.h"

#include "Torvane/kit/WebPageSupport.h"
#include "Torvane/runs/ArtifactAccess.h"

#include <QDir>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>

namespace torvane::runs {

Q_DECLARE_LOGGING_CATEGORY(artifactLog)

namespace {

QString keyOf(const QUrl& url) {
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

std::map<QString, QPointer<QQuickWindow>>& ArtifactFileWindow::windows() {
    static std::map<QString, QPointer<QQuickWindow>> map;
    return map;
}

ArtifactFileWindow::Outcome ArtifactFileWindow::open(QQmlEngine& engine, const QUrl& url) {
    if (!url.isLocalFile()) {
        return Outcome::refused;
    }
    // Starting the web engine where it cannot run would end the app: the page is shown as any
    // other file is instead.
    if (const QString refusal = messages::WebPageSupport::processRefusal(); !refusal.isEmpty()) {
        qCWarning(artifactLog).noquote() << "[artifact] not shown in the app:" << refusal;
        return Outcome::refused;
    }
    const QString key = keyOf(url);
    const auto root = ArtifactAccess::readRoot(QUrl::fromLocalFile(key));
    if (!root || ArtifactAccess::isTooWide(*root)) {
        qCWarning(artifactLog).noquote()
            << "[artifact] refused a page whose folder would open too much:" << key;
        return Outcome::refused;
    }
    auto& map = windows();
    if (auto it = map.find(key); it != map.end() && it->second && it->second->isVisible()) {
        it->second->raise();
        it->second->requestActivate();
        return Outcome::broughtForward;
    }
    QQmlComponent component(
        &engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Runs/ArtifactFileWindow.qml")));
    // A component that failed to build takes no initial properties (Qt 6.4 crashes on them).
    QObject* made = component.isReady()
                        ? component.createWithInitialProperties(
                              {{QStringLiteral("fileURL"), QUrl::fromLocalFile(key)}})
                        : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        qCWarning(artifactLog).noquote()
            << "[artifact] the file window could not be made:" << component.errorString();
        delete made;
        return Outcome::refused;
    }
    // Released when closed: its entry goes, and the window with its page and renderer.
    QObject::connect(window, &QWindow::visibleChanged, window, [window, key](bool visible) {
        if (visible) {
            return;
        }
        auto& open = windows();
        if (auto it = open.find(key); it != open.end() && it->second == window) {
            open.erase(it);
        }
        window->deleteLater();
    });
    if (auto it = map.find(key); it != map.end() && it->second) {
        it->second->deleteLater();
    }
    map[key] = window;
    if (const auto* screen = window->screen()) {
        const QRect area = screen->availableGeometry();
        window->setPosition(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    window->show();
    window->raise();
    window->requestActivate();
    return Outcome::opened;
}

QQuickWindow* ArtifactFileWindow::window(const QUrl& url) {
    auto& map = windows();
    const auto it = map.find(keyOf(url));
    return it == map.end() ? nullptr : it->second.data();
}

std::size_t ArtifactFileWindow::count() {
    auto& map = windows();
    std::erase_if(map, [](const auto& entry) { return !entry.second; });
    return map.size();
}

void ArtifactFileWindow::closeAll() {
    auto map = std::exchange(windows(), {});
    for (auto& [key, window] : map) {
        if (window) {
            window->close();
            window->deleteLater();
        }
    }
}

} // namespace torvane::runs
