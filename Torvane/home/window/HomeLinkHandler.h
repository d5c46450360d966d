#pragma once
// Opens the links of a chat's content. Chat text comes from the agent and from chats other
// people share, so a link may name anything and its text may hide its target: every link first
// passes the app's one link rule, and only what that rule lets open is sent to the runtime to
// open:
// - web and mail addresses (http, https, mailto) go to the runtime;
// - a file goes to the runtime only when it lies inside the app's data folders and is a
//   document; any other file is shown in the file manager here, never opened;
// - any other address is first shown to the user with its real target, and goes to the runtime
//   only once the user agrees;
// - a link that names nothing does nothing.
// Each link the user follows is reported ("chat_link_opened", "file" or "web").
//
// GUI thread only.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/kit/MessageLinks.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

// Where a link goes.
struct HomeLinkRoute {
    enum class Kind { runtime, reveal, confirm, none };
    Kind kind = Kind::none;
    // The address sent to the runtime or confirmed, or the real path revealed.
    QString target;
    friend bool operator==(const HomeLinkRoute&, const HomeLinkRoute&) = default;
};

class HomeLinkHandler : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The Home model, whose chat model sends the open request.
    Q_PROPERTY(torvane::home::HomeModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The chat the content belongs to; empty when there is none.
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY chatIDChanged)

public:
    explicit HomeLinkHandler(QObject* parent = nullptr);

    static HomeLinkRoute route(const QUrl& url,
                               const std::vector<std::filesystem::path>& openableFolders);

    // The app's data folders; the kit's folders unless a test sets others.
    std::function<std::vector<std::filesystem::path>()> openableFolders;
    // Shows a file in the file manager; the kit's workspace unless a test sets another.
    std::function<void(const QString& path)> reveal;

    HomeModel* model() const { return model_; }
    void setModel(HomeModel* model);
    QString chatID() const { return chatID_; }
    void setChatID(const QString& id);

    // Follows a link; "confirm" leaves it to the view to ask (confirmationRequested), then to
    // call openConfirmed. Always handled: the link is never opened a second way.
    Q_INVOKABLE QString open(const QString& url);
    // Sends an address the user agreed to, when the rule leaves it to the user.
    Q_INVOKABLE void openConfirmed(const QString& target);

signals:
    void modelChanged();
    void chatIDChanged();
    void confirmationRequested(const QString& target);

private:
    void send(const QString& target);

    QPointer<HomeModel> model_;
    QString chatID_;
};

} // namespace torvane::home
