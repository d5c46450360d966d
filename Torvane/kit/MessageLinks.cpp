#include "Torvane/kit/MessageLinks.h"

#include "Torvane/core/AppTask.h"
#include "platform/workspace/PathOpening.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace torvane::messages {

Q_LOGGING_CATEGORY(linksLog, "torvane.messages")

namespace {

identity::AppTask<void> run(std::shared_ptr<platform::workspace::Workspace> workspace,
                            LinkAction action) {
    const std::string target = action.target.toStdString();
    bool done = false;
    switch (action.kind) {
    case LinkAction::Kind::openURL:
    case LinkAction::Kind::confirm: {
        auto opened = workspace->openURL(target);
        done = co_await opened;
        break;
    }
    case LinkAction::Kind::openFile: {
        auto opened = workspace->openFile(target);
        done = co_await opened;
        break;
    }
    case LinkAction::Kind::reveal: {
        auto shown = workspace->reveal(target);
        done = co_await shown;
        break;
    }
    case LinkAction::Kind::none:
    case LinkAction::Kind::showPage:
        co_return;
    }
    if (!done) {
        qCWarning(linksLog).noquote() << "[messages] a link could not be opened:" << action.target;
    }
}

} // namespace

namespace {

bool isPage(const std::filesystem::path& real) {
    const QFileInfo info(QString::fromStdString(real.string()));
    const QString suffix = info.suffix().toLower();
    return (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) && info.isFile();
}

} // namespace

LinkAction linkAction(const QUrl& url, const std::vector<std::filesystem::path>& openableFolders,
                      bool pageWindow) {
    if (!url.isValid() || url.isEmpty()) {
        return {};
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto")) {
        return {LinkAction::Kind::openURL, url.toString(QUrl::FullyEncoded)};
    }
    if (scheme == QLatin1String("file")) {
        const QString host = url.host();
        if (!host.isEmpty() && host != QLatin1String("localhost")) {
            // A file on another machine is no file of the app's, and no handler should fetch it.
            return {};
        }
        const QString path = host.isEmpty() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
        const auto opening = platform::workspace::pathOpening(path.toStdString(), openableFolders);
        if (!opening) {
            return {};
        }
        const QString real = QString::fromStdString(opening->real.string());
        if (pageWindow && isPage(opening->real) &&
            platform::workspace::liesInside(opening->real, openableFolders)) {
            return {LinkAction::Kind::showPage, real};
        }
        return opening->action == platform::workspace::PathOpening::Action::open
                   ? LinkAction{LinkAction::Kind::openFile, real}
                   : LinkAction{LinkAction::Kind::reveal, real};
    }
    if (scheme.isEmpty()) {
        // Relative to nothing: there is no target to open.
        return {};
    }
    return {LinkAction::Kind::confirm, url.toString(QUrl::FullyEncoded)};
}

MessageLinks& MessageLinks::shared() {
    static MessageLinks links(platform::workspace::makeWorkspace(), {});
    return links;
}

MessageLinks::MessageLinks(std::unique_ptr<platform::workspace::Workspace> workspace,
                           Folders folders)
    : workspace_(std::move(workspace))
    , folders_(std::move(folders)) {}

void MessageLinks::setWorkspace(std::unique_ptr<platform::workspace::Workspace> workspace) {
    workspace_ = std::move(workspace);
}

void MessageLinks::setOpenableFolders(Folders folders) {
    folders_ = std::move(folders);
}

void MessageLinks::setPageOpener(std::function<bool(const QString& path)> opener) {
    pageOpener_ = std::move(opener);
}

LinkAction MessageLinks::activate(const QUrl& url) {
    auto action = linkAction(url, openableFolders(), static_cast<bool>(pageOpener_));
    if (action.kind == LinkAction::Kind::showPage) {
        if (pageOpener_(action.target)) {
            return action;
        }
        // The window refused it (its folder would open too much): shown like any other page.
        action.kind = LinkAction::Kind::reveal;
    }
    if (action.kind != LinkAction::Kind::confirm) {
        perform(action);
    }
    if (action.kind == LinkAction::Kind::none) {
        qCInfo(linksLog).noquote()
            << "[messages] a link names nothing to open:" << url.toString(QUrl::FullyEncoded);
    }
    return action;
}

LinkAction MessageLinks::openAttaching(const QString& path) {
    const auto real = platform::workspace::pathOpening(path.toStdString(), {});
    if (!real) {
        return {};
    }
    // Judged where it really lies, as if its own folder were one of the app's.
    const auto opening =
        platform::workspace::pathOpening(real->real.string(), {real->real.parent_path()});
    if (!opening) {
        return {};
    }
    const LinkAction action{opening->action == platform::workspace::PathOpening::Action::open
                                ? LinkAction::Kind::openFile
                                : LinkAction::Kind::reveal,
                            QString::fromStdString(opening->real.string())};
    perform(action);
    return action;
}

LinkAction MessageLinks::reveal(const QString& path) {
    const auto real = platform::workspace::pathOpening(path.toStdString(), {});
    if (!real) {
        return {};
    }
    LinkAction action{LinkAction::Kind::reveal, QString::fromStdString(real->real.string())};
    perform(action);
    return action;
}

void MessageLinks::openConfirmed(const QString& target) {
    // Only what the rule leaves to the user opens this way.
    const auto action = linkAction(QUrl(target, QUrl::StrictMode), {});
    if (action.kind == LinkAction::Kind::confirm) {
        perform(action);
    }
}

void MessageLinks::perform(const LinkAction& action) {
    if (action.kind == LinkAction::Kind::none) {
        return;
    }
    // The task frees itself when it ends, and holds the workspace until then.
    run(workspace_, action);
}

} // namespace torvane::messages
