// Links of the app's scheme, run results opened in their windows, shared chats imported into
// the user's workspace, and the time-back ideas of the settings.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/SessionLog.h"
#include "Torvane/session/SessionSupport.h"
#include "Torvane/session/WindowCoordinator.h"

#include <QPointer>
#include <algorithm>

namespace torvane::session {

void AppSession::openExecutionResult(const contracts::Execution& run) {
    QPointer<AppSession> self(this);
    analytics_.task([self, run]() -> identity::AppTask<void> {
        if (self) {
            auto opened = self->windows_->openExecutionResult(run);
            co_await opened;
        }
    });
}

bool AppSession::openURL(const QUrl& url) {
    return std::visit(Overloaded{
                          [](std::monostate) { return false; },
                          [&](const InviteCodeLink& invite) {
                              // Filled in only: the user redeems it from the invite gate.
                              setInviteCode(invite.code);
                              return true;
                          },
                          [&](const SharedChatLink& chat) {
                              openSharedChat(chat.shareID, chat.key);
                              return true;
                          },
                      },
                      AppLinks::parse(url));
}

void AppSession::openSharedChat(const std::string& shareID, const std::string& key) {
    // Any web page can open such a link: only well-formed ones are kept, never too many, and
    // none is imported before the user confirms it.
    if (!AppLinks::isShareID(shareID) || !AppLinks::isShareKey(key)) {
        qCInfo(lcSession, "[session] ignored a malformed shared-chat link");
        return;
    }
    SharedChatLink link{shareID, key};
    const bool queued = std::find(pendingSharedChats_.begin(), pendingSharedChats_.end(), link) !=
                            pendingSharedChats_.end() ||
                        sharedChatOffer_ == link;
    if (!queued) {
        if (pendingSharedChats_.size() >= pendingSharedChatLimit) {
            qCInfo(lcSession, "[session] ignored a shared-chat link: %zu already wait",
                   pendingSharedChats_.size());
            return;
        }
        pendingSharedChats_.push_back(std::move(link));
    }
    openPendingSharedChat();
}

void AppSession::openPendingSharedChat() {
    if (phase_ != AppPhase::ready || !runtimeConnected_ || !hasCompletedOnboarding_ ||
        shuttingDown_ || openingSharedChat_ || !activeUserID_ || pendingSharedChats_.empty()) {
        return;
    }
    openingSharedChat_ = true;
    auto next = std::move(pendingSharedChats_.front());
    pendingSharedChats_.pop_front();
    setSharedChatOffer(std::move(next));
}

void AppSession::confirmSharedChat() {
    if (!sharedChatOffer_ || !activeUserID_) {
        return;
    }
    auto link = std::move(*sharedChatOffer_);
    setSharedChatOffer(std::nullopt);
    importSharedChat(std::move(link), *activeUserID_);
}

void AppSession::declineSharedChat() {
    if (!sharedChatOffer_) {
        return;
    }
    setSharedChatOffer(std::nullopt);
    openingSharedChat_ = false;
    openPendingSharedChat();
}

void AppSession::dismissSharedChatFailure() {
    setSharedChatFailure(std::nullopt);
}

identity::AppTask<void> AppSession::importSharedChat(SharedChatLink link, std::string user) {
    QPointer<AppSession> self(this);
    auto importing = attempt(runtime::RuntimeCalls::chatSharesImport(
        *runtime_, contracts::ChatShareImportParameters{link.key, link.shareID}));
    const auto imported = co_await importing;
    if (!self) {
        co_return;
    }
    if (imported.error && activeUserID_ == user && !shuttingDown_) {
        setSharedChatFailure(runtime::describe(imported.error));
    }
    if (!imported.error && activeUserID_ == user) {
        // The imported chat opens in the Home once the Home lists it; one that does not show up
        // within the wait opens nothing.
        openHome();
        const std::string chatID = imported.value->chatId;
        auto waiting = home_->waitForItem(chatID);
        const auto item = co_await waiting;
        if (!self) {
            co_return;
        }
        if (item && activeUserID_ == user) {
            home_->navigate(*item);
        }
    }
    openingSharedChat_ = false;
    openPendingSharedChat();
}

void AppSession::requestHome() {
    ++homeRequests_;
    emit homeRequestsChanged();
}

identity::AppTask<void> AppSession::loadTimeBackIdeas() {
    QPointer<AppSession> self(this);
    const auto user = activeUserID_;
    auto asked = attempt(runtime::RuntimeCalls::timeBackIdeas(*runtime_));
    auto ideas = co_await asked;
    // A failure or no answer leaves the list as it was.
    if (self && !ideas.error && *ideas.value && activeUserID_ == user) {
        setTimeBackIdeas(std::move((*ideas.value)->ideas));
    }
}

} // namespace torvane::session
