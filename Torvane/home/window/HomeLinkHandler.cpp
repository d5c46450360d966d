#include "Torvane/home/window/HomeLinkHandler.h"

#include "Torvane/core/AppTask.h"
#include "Torvane/identity/NativeAnalytics.h"

namespace torvane::home {

using messages::LinkAction;

HomeLinkHandler::HomeLinkHandler(QObject* parent)
    : QObject(parent) {
    openableFolders = [] { return messages::MessageLinks::shared().openableFolders(); };
    reveal = [](const QString& path) {
        // The task frees itself when it ends.
        [](std::string target) -> identity::AppTask<void> {
            auto shown = messages::MessageLinks::shared().workspace().reveal(std::move(target));
            co_await shown;
        }(path.toStdString());
    };
}

HomeLinkRoute HomeLinkHandler::route(const QUrl& url,
                                     const std::vector<std::filesystem::path>& openableFolders) {
    const auto action = messages::linkAction(url, openableFolders);
    switch (action.kind) {
    case LinkAction::Kind::openURL:
        return {HomeLinkRoute::Kind::runtime, action.target};
    case LinkAction::Kind::openFile:
        return {HomeLinkRoute::Kind::runtime,
                QUrl::fromLocalFile(action.target).toString(QUrl::FullyEncoded)};
    case LinkAction::Kind::reveal:
        return {HomeLinkRoute::Kind::reveal, action.target};
    case LinkAction::Kind::confirm:
        return {HomeLinkRoute::Kind::confirm, action.target};
    case LinkAction::Kind::none:
    case LinkAction::Kind::showPage:
        break;
    }
    return {};
}

void HomeLinkHandler::setModel(HomeModel* model) {
    if (model_ != model) {
        model_ = model;
        emit modelChanged();
    }
}

void HomeLinkHandler::setChatID(const QString& id) {
    if (chatID_ != id) {
        chatID_ = id;
        emit chatIDChanged();
    }
}

QString HomeLinkHandler::open(const QString& text) {
    const QUrl url(text);
    const auto where =
        route(url, openableFolders ? openableFolders() : std::vector<std::filesystem::path>{});
    if (where.kind == HomeLinkRoute::Kind::none) {
        return QStringLiteral("none");
    }
    if (model_) {
        identity::Properties properties;
        properties["value"] = url.isLocalFile() ? "file" : "web";
        if (!chatID_.isEmpty()) {
            properties["chatId"] = chatID_.toStdString();
        }
        model_->analytics().capture("chat_link_opened", properties);
    }
    switch (where.kind) {
    case HomeLinkRoute::Kind::runtime:
        send(where.target);
        return QStringLiteral("runtime");
    case HomeLinkRoute::Kind::reveal:
        if (reveal) {
            reveal(where.target);
        }
        return QStringLiteral("reveal");
    case HomeLinkRoute::Kind::confirm:
        emit confirmationRequested(where.target);
        return QStringLiteral("confirm");
    case HomeLinkRoute::Kind::none:
        break;
    }
    return QStringLiteral("none");
}

void HomeLinkHandler::openConfirmed(const QString& target) {
    // Only what the rule leaves to the user goes out this way.
    if (route(QUrl(target, QUrl::StrictMode), {}).kind == HomeLinkRoute::Kind::confirm) {
        send(target);
    }
}

void HomeLinkHandler::send(const QString& target) {
    if (!model_) {
        return;
    }
    QPointer<HomeModel> model = model_;
    const auto address = target.toStdString();
    // Counted by the user action in progress; a failure is the runtime call's own to report.
    model_->analytics().task([model, address]() -> identity::AppTask<void> {
        if (model) {
            co_await model->chat().openLink(address);
        }
    });
}

} // namespace torvane::home

#include "moc_HomeLinkHandler.cpp" // NOLINT(bugprone-suspicious-include)
