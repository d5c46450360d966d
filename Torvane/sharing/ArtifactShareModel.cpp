#include "Torvane/sharing/ArtifactShareModel.h"

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/KitText.h"
#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "Torvane/sharing/ChatShareModel.h"

#include <QPointer>
#include <algorithm>

namespace torvane::sharing {

using contracts::ArtifactShare;

ArtifactShareModel::ArtifactShareModel(runtime::RuntimeClient& runtime, std::string chatID,
                                       identity::NativeAnalytics* analytics, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , analytics_(analytics)
    , chatID_(std::move(chatID)) {}

ArtifactShareModel::~ArtifactShareModel() = default;

identity::NativeAnalytics& ArtifactShareModel::analytics() const {
    return analytics_ ? *analytics_ : identity::NativeAnalytics::shared();
}

identity::Properties ArtifactShareModel::idsOf(std::int64_t revision) const {
    if (ids) {
        return ids(revision);
    }
    return {{"chatId", chatID_}, {"revision", revision}};
}

std::optional<ArtifactShare> ArtifactShareModel::share(std::int64_t revision) const {
    const auto found = std::find_if(shares_.begin(), shares_.end(),
                                    [&](const ArtifactShare& s) { return s.revision == revision; });
    return found == shares_.end() ? std::nullopt : std::optional(*found);
}

identity::AppTask<void> ArtifactShareModel::refresh() {
    QPointer<ArtifactShareModel> self(this);
    auto& runtime = runtime_;
    const contracts::SharesListParameters params{chatID_};
    setIsWorking(true);
    auto call = runtime::modelCall<std::vector<ArtifactShare>>(
        [&] { return runtime::RuntimeCalls::sharesList(runtime, params); });
    auto [listed, failure] = co_await call;
    if (!self) {
        co_return; // the artifact window went: the answer has nowhere to go
    }
    if (!failure) {
        self->setShares(std::move(*listed));
        self->setIsLoaded(true);
    }
    self->finish(std::move(failure));
}

identity::AppTask<void> ArtifactShareModel::create(std::int64_t revision) {
    QPointer<ArtifactShareModel> self(this);
    auto& runtime = runtime_;
    const contracts::ArtifactPathParameters params{chatID_, revision};
    setIsWorking(true);
    auto call = runtime::modelCall<ArtifactShare>(
        [&] { return runtime::RuntimeCalls::sharesCreate(runtime, params); });
    auto [made, failure] = co_await call;
    if (!self) {
        co_return;
    }
    if (made) {
        auto next = self->shares_;
        std::erase_if(next,
                      [&id = made->shareId](const ArtifactShare& s) { return s.shareId == id; });
        next.push_back(std::move(*made));
        self->setShares(std::move(next));
    }
    self->finish(std::move(failure));
}

identity::AppTask<void> ArtifactShareModel::stop(ArtifactShare share) {
    QPointer<ArtifactShareModel> self(this);
    auto& runtime = runtime_;
    const contracts::ShareIDParameters params{share.shareId};
    setIsWorking(true);
    auto call = runtime::modelCall<void>(
        [&] { return runtime::RuntimeCalls::sharesRevoke(runtime, params); });
    auto [failure] = co_await call;
    if (!self) {
        co_return;
    }
    if (!failure) {
        auto next = self->shares_;
        std::erase_if(next, [&](const ArtifactShare& s) { return s.shareId == share.shareId; });
        self->setShares(std::move(next));
    }
    self->finish(std::move(failure));
}

void ArtifactShareModel::finish(std::optional<std::string> failure) {
    setErrorMessage(std::move(failure));
    setIsWorking(false);
}

// ---- the popover ----------------------------------------------------------------------------

QVariantMap ArtifactShareModel::shareFor(int revision) const {
    const auto s = share(revision);
    if (!s) {
        return {};
    }
    return {{QStringLiteral("url"), QString::fromStdString(s->url)},
            {QStringLiteral("shareId"), QString::fromStdString(s->shareId)}};
}

QString ArtifactShareModel::linkSection(int revision) const {
    if (share(revision)) {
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

void ArtifactShareModel::appeared() {
    QPointer<ArtifactShareModel> self(this);
    analytics().task([self]() -> identity::AppTask<void> {
        if (self) {
            co_await self->refresh();
        }
    });
}

void ArtifactShareModel::pressCreate(int revision) {
    QPointer<ArtifactShareModel> self(this);
    auto& analytics = this->analytics();
    analytics.action("ArtifactSharePopover.oncreate", "artifact", idsOf(revision),
                     [&analytics, self, revision] {
                         analytics.task([self, revision]() -> identity::AppTask<void> {
                             if (!self) {
                                 co_return;
                             }
                             co_await self->create(revision);
                             if (!self) {
                                 co_return;
                             }
                             if (const auto s = self->share(revision)) {
                                 messages::MessageKit::copy(QString::fromStdString(s->url));
                                 emit self->linkCopied();
                             }
                         });
                     });
}

void ArtifactShareModel::pressStop(int revision) {
    const auto shown = share(revision);
    if (!shown) {
        return;
    }
    QPointer<ArtifactShareModel> self(this);
    auto& analytics = this->analytics();
    analytics.action("ArtifactSharePopover.onstop", "artifact", idsOf(revision),
                     [&analytics, self, shown] {
                         analytics.task([self, shown]() -> identity::AppTask<void> {
                             if (self) {
                                 co_await self->stop(*shown);
                             }
                         });
                     });
}

void ArtifactShareModel::openRefused() {
    setErrorMessage(std::string(ChatShareModel::refusedLinkText));
}

// ---- observable fields ----------------------------------------------------------------------

void ArtifactShareModel::setShares(std::vector<ArtifactShare> shares) {
    if (shares == shares_) {
        return;
    }
    shares_ = std::move(shares);
    ++changes_;
    emit sharesChanged();
}

void ArtifactShareModel::setIsLoaded(bool loaded) {
    if (loaded == isLoaded_) {
        return;
    }
    isLoaded_ = loaded;
    ++changes_;
    emit isLoadedChanged();
    emit sharesChanged();
}

void ArtifactShareModel::setIsWorking(bool working) {
    if (working == isWorking_) {
        return;
    }
    isWorking_ = working;
    emit isWorkingChanged();
}

void ArtifactShareModel::setErrorMessage(std::optional<std::string> message) {
    if (message == errorMessage_) {
        return;
    }
    errorMessage_ = std::move(message);
    ++changes_;
    emit errorMessageChanged();
    emit sharesChanged();
}

} // namespace torvane::sharing

#include "moc_ArtifactShareModel.cpp" // NOLINT(bugprone-suspicious-include)
