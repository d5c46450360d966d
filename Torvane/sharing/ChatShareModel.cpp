#include "Torvane/sharing/ChatShareModel.h"

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/KitText.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <QPointer>
#include <QUrl>
#include <algorithm>

namespace torvane::sharing {

using contracts::ChatShare;

bool hasKeyFragment(const std::string& url) {
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    return parsed.isValid() && parsed.hasFragment();
}

ChatShareModel::ChatShareModel(runtime::RuntimeClient& runtime, std::string chatID,
                               std::optional<std::string> messageID,
                               std::optional<std::string> throughMessageID,
                               std::optional<std::string> author,
                               identity::NativeAnalytics* analytics, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , analytics_(analytics)
    , chatID_(std::move(chatID))
    , messageID_(std::move(messageID))
    , throughMessageID_(std::move(throughMessageID))
    , author_(std::move(author)) {
    shownSection_ = linkSection();
    for (auto signal :
         {&ChatShareModel::sharesChanged, &ChatShareModel::isLoadedChanged,
          &ChatShareModel::errorMessageChanged, &ChatShareModel::isUploadingChanged}) {
        connect(this, signal, this, &ChatShareModel::updateShown);
    }
}

void ChatShareModel::updateShown() {
    auto section = linkSection();
    auto note = uploadNote();
    if (section == shownSection_ && note == shownNote_) {
        return;
    }
    shownSection_ = std::move(section);
    shownNote_ = std::move(note);
    emit shownChanged();
}

ChatShareModel::~ChatShareModel() = default;

identity::NativeAnalytics& ChatShareModel::analytics() const {
    return analytics_ ? *analytics_ : identity::NativeAnalytics::shared();
}

std::optional<ChatShare> ChatShareModel::link() const {
    const auto found = std::find_if(shares_.rbegin(), shares_.rend(),
                                    [](const ChatShare& s) { return hasKeyFragment(s.url); });
    return found == shares_.rend() ? std::nullopt : std::optional(*found);
}

QString ChatShareModel::linkURL() const {
    const auto l = link();
    return l ? QString::fromStdString(l->url) : QString();
}

identity::AppTask<void> ChatShareModel::refresh() {
    QPointer<ChatShareModel> self(this);
    auto& runtime = runtime_;
    const contracts::ChatIDParameters params{chatID_};
    setIsWorking(true);
    auto call = runtime::modelCall<std::vector<ChatShare>>(
        [&] { return runtime::RuntimeCalls::chatSharesList(runtime, params); });
    auto [listed, failure] = co_await call;
    if (!self) {
        co_return; // the model went with its popover: the answer has nowhere to go
    }
    if (!failure) {
        std::vector<ChatShare> kept;
        for (auto& share : *listed) {
            if (share.messageId == self->messageID_) {
                kept.push_back(std::move(share));
            }
        }
        self->setShares(std::move(kept));
        self->setIsLoaded(true);
    }
    self->finish(std::move(failure));
}

identity::AppTask<void> ChatShareModel::create() {
    QPointer<ChatShareModel> self(this);
    auto& runtime = runtime_;
    const contracts::ChatShareCreateParameters params{author_, chatID_, messageID_,
                                                      throughMessageID_};
    setIsUploading(true);
    setIsWorking(true);
    auto call = runtime::modelCall<ChatShare>(
        [&] { return runtime::RuntimeCalls::chatSharesCreate(runtime, params); });
    auto [made, failure] = co_await call;
    if (!self) {
        co_return;
    }
    if (made) {
        auto next = self->shares_;
        std::erase_if(next, [&id = made->shareId](const ChatShare& s) { return s.shareId == id; });
        next.push_back(std::move(*made));
        self->setShares(std::move(next));
    }
    self->finish(std::move(failure));
    self->setIsUploading(false);
}

identity::AppTask<void> ChatShareModel::stopAll() {
    QPointer<ChatShareModel> self(this);
    auto& runtime = runtime_;
    setIsWorking(true);
    const auto revoking = shares_;
    std::optional<std::string> failure;
    for (const auto& share : revoking) {
        const contracts::ShareIDParameters params{share.shareId};
        auto call = runtime::modelCall<void>(
            [&] { return runtime::RuntimeCalls::chatSharesRevoke(runtime, params); });
        failure = (co_await call).failure;
        if (!self) {
            co_return;
        }
        if (failure) {
            break;
        }
        auto next = self->shares_;
        std::erase_if(next, [&](const ChatShare& s) { return s.shareId == share.shareId; });
        self->setShares(std::move(next));
    }
    self->finish(std::move(failure));
}

void ChatShareModel::finish(std::optional<std::string> failure) {
    setErrorMessage(std::move(failure));
    setIsWorking(false);
}

// ---- the popover ----------------------------------------------------------------------------

QString ChatShareModel::title() const {
    if (!messageID_) {
        return QStringLiteral("Share this chat");
    }
    return throughMessageID_ ? QStringLiteral("Share these messages")
                             : QStringLiteral("Share this message");
}

QString ChatShareModel::explanation() const {
    if (!messageID_) {
        return QStringLiteral(
            "Anyone with the link sees its messages and the steps Torvane took, and can carry it "
            "on in their own Torvane. Its artifacts get links too, as does any message you share "
            "alone. Those stay until you stop them from each one.");
    }
    const QString these =
        throughMessageID_ ? QStringLiteral("these messages") : QStringLiteral("this message");
    return QStringLiteral("Anyone with the link sees ") + these +
           QStringLiteral(" alone, with the steps Torvane took and what it made, and can carry "
                          "on from it in their own Torvane. An artifact in it gets a link too, "
                          "which stays until you stop it from the artifact.");
}

QString ChatShareModel::linkSection() const {
    if (link()) {
        return QStringLiteral("link");
    }
    if (isLoaded_) {
        return QStringLiteral("create");
    }
    if (!errorMessage_) {
        return QStringLiteral("progress");
    }
    return QStringLiteral("none");
}

QString ChatShareModel::uploadNote() const {
    if (!isUploading_) {
        return {};
    }
    if (link()) {
        return QStringLiteral("Updating the link\u2026");
    }
    if (!messageID_) {
        return QStringLiteral("Uploading the chat\u2026");
    }
    return throughMessageID_ ? QStringLiteral("Uploading these messages\u2026")
                             : QStringLiteral("Uploading this message\u2026");
}

QString ChatShareModel::stopTitle() const {
    if (shares_.empty()) {
        return {};
    }
    if (shares_.size() == 1) {
        return QStringLiteral("Stop sharing");
    }
    return QStringLiteral("Stop all %1 links").arg(shares_.size());
}

void ChatShareModel::appeared() {
    if (isLoaded_) {
        return;
    }
    QPointer<ChatShareModel> self(this);
    // Not a user action of its own: the popover's opening is one already.
    analytics().task([self]() -> identity::AppTask<void> {
        if (self) {
            co_await self->refresh();
        }
    });
}

void ChatShareModel::press(Press which) {
    QPointer<ChatShareModel> self(this);
    auto& analytics = this->analytics();
    const char* control = which == Press::create   ? "ChatSharePopover.oncreate"
                          : which == Press::update ? "ChatSharePopover.onupdate"
                                                   : "ChatSharePopover.onstop";
    analytics.action(control, "home", {{"chatId", chatID_}}, [&analytics, self, which] {
        analytics.task([self, which]() -> identity::AppTask<void> {
            if (!self) {
                co_return;
            }
            if (which == Press::stop) {
                co_await self->stopAll();
                co_return;
            }
            co_await self->create();
            // A new link goes to the clipboard; a renewed one is already where the user put it.
            if (!self || which != Press::create) {
                co_return;
            }
            if (const auto l = self->link()) {
                messages::MessageKit::copy(QString::fromStdString(l->url));
                emit self->linkCopied();
            }
        });
    });
}

void ChatShareModel::pressCreate() {
    press(Press::create);
}

void ChatShareModel::pressUpdate() {
    press(Press::update);
}

void ChatShareModel::pressStop() {
    press(Press::stop);
}

void ChatShareModel::openRefused() {
    setErrorMessage(std::string(refusedLinkText));
}

// ---- observable fields ----------------------------------------------------------------------

void ChatShareModel::setShares(std::vector<ChatShare> shares) {
    if (shares == shares_) {
        return;
    }
    shares_ = std::move(shares);
    emit sharesChanged();
}

void ChatShareModel::setIsLoaded(bool loaded) {
    if (loaded == isLoaded_) {
        return;
    }
    isLoaded_ = loaded;
    emit isLoadedChanged();
}

void ChatShareModel::setIsWorking(bool working) {
    if (working == isWorking_) {
        return;
    }
    isWorking_ = working;
    emit isWorkingChanged();
}

void ChatShareModel::setIsUploading(bool uploading) {
    if (uploading == isUploading_) {
        return;
    }
    isUploading_ = uploading;
    emit isUploadingChanged();
}

void ChatShareModel::setErrorMessage(std::optional<std::string> message) {
    if (message == errorMessage_) {
        return;
    }
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

} // namespace torvane::sharing

#include "moc_ChatShareModel.cpp" // NOLINT(bugprone-suspicious-include)
