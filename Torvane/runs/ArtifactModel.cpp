#include "Torvane/runs/ArtifactModel.h"

#include "Torvane/runtime/ModelCall.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/runtime/RuntimeErrors.h"

#include <QDir>
#include <QPointer>
#include <algorithm>
#include <iterator>

namespace torvane::runs {

using contracts::ChatEntry;
using contracts::Execution;
using contracts::ExecutionStatus;
using contracts::ResultKindEnum;

bool isArtifactRevision(const ChatEntry& entry) {
    return entry.kind == contracts::PurpleKind::execution &&
           entry.status == ExecutionStatus::succeeded &&
           (entry.resultKind == ResultKindEnum::artifact ||
            entry.resultKind == ResultKindEnum::text);
}

ArtifactModel::ArtifactModel(runtime::RuntimeClient& runtime, identity::NativeAnalytics& analytics,
                             Execution execution, QObject* parent)
    : QObject(parent)
    , runtime_(runtime)
    , analytics_(analytics)
    , chatID_(execution.chatId)
    , title_(execution.title())
    , selectedRevision_(execution.revision)
    , execution_(std::move(execution))
    , shares_(new sharing::ArtifactShareModel(runtime, chatID_, &analytics, this)) {
    // The share popover's actions carry the window's properties of the revision.
    shares_->ids = [this](std::optional<std::int64_t> revision) {
        return analyticsProperties(revision);
    };
}

ArtifactModel::~ArtifactModel() = default;

bool ArtifactModel::isBuilding() const {
    return execution_ && contracts::isActive(execution_->status);
}

bool ArtifactModel::isLoading() const {
    return selectedRevision_ && !fileURL_ && !textResult_ && !errorMessage_ && !isBuilding();
}

identity::AppTask<void> ArtifactModel::load() {
    QPointer<ArtifactModel> self(this);
    if (revisions_.empty()) {
        auto listed = runtime::modelCall<bool>([&] { return refreshRevisions(false); });
        auto [applied, failure] = co_await listed;
        if (!self) {
            co_return;
        }
        if (failure) {
            self->setErrorMessage(failure);
            co_return;
        }
        if (!*applied) {
            co_return; // a later listing has loaded its own content
        }
    }
    auto loaded = self->loadArtifact();
    co_await loaded;
}

identity::AppTask<void> ArtifactModel::select(std::int64_t revision) {
    const bool known = std::any_of(revisions_.begin(), revisions_.end(),
                                   [&](const ChatEntry& e) { return e.revision == revision; });
    if (!known) {
        co_return;
    }
    followLatest_ = false;
    setSelectedRevision(revision);
    auto loaded = loadArtifact();
    co_await loaded;
}

void ArtifactModel::apply(const runtime::RuntimeEvent& event) {
    const auto* updated = std::get_if<runtime::RuntimeEvent::ExecutionsUpdated>(&event.payload());
    if (!updated) {
        return;
    }
    const auto& runs = updated->snapshot.executions;
    const auto run = std::find_if(runs.begin(), runs.end(),
                                  [&](const Execution& e) { return e.chatId == chatID_; });
    if (run == runs.end()) {
        return;
    }
    if (execution_ && execution_->updatedAt == run->updatedAt) {
        return;
    }
    setExecution(*run);
    switch (run->status) {
    case ExecutionStatus::succeeded:
        refreshAfterBuild();
        break;
    case ExecutionStatus::running:
    case ExecutionStatus::pending:
        break;
    case ExecutionStatus::failed:
    case ExecutionStatus::cancelled:
        setErrorMessage(run->error.value_or(buildFailedText));
        break;
    }
}

identity::AppTask<void> ArtifactModel::refreshAfterBuild() {
    QPointer<ArtifactModel> self(this);
    auto listed = runtime::modelCall<bool>([&] { return refreshRevisions(followLatest_); });
    auto [applied, failure] = co_await listed;
    if (!self) {
        co_return;
    }
    if (failure) {
        self->setErrorMessage(failure);
        co_return;
    }
    if (*applied) {
        auto loaded = self->loadArtifact();
        co_await loaded;
    }
}

identity::AppTask<bool> ArtifactModel::refreshRevisions(bool selectLatest) {
    QPointer<ArtifactModel> self(this);
    const auto request = ++listingRequests_;
    auto call =
        runtime::RuntimeCalls::chatGetForArtifact(runtime_, contracts::ChatIDParameters{chatID_});
    const auto chat = co_await call;
    if (!self || request < self->appliedListing_) {
        co_return false;
    }
    self->appliedListing_ = request;
    self->show(chat ? chat->entries : std::vector<ChatEntry>{}, selectLatest);
    co_return true;
}

void ArtifactModel::show(const std::vector<ChatEntry>& entries, bool selectLatest) {
    std::vector<ChatEntry> revisions;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(revisions), isArtifactRevision);
    setRevisions(std::move(revisions));
    const bool selectionListed =
        std::any_of(revisions_.begin(), revisions_.end(),
                    [&](const ChatEntry& e) { return e.revision == selectedRevision_; });
    if (!selectLatest && selectionListed) {
        return;
    }
    setSelectedRevision(revisions_.empty() ? std::nullopt : revisions_.back().revision);
}

identity::AppTask<void> ArtifactModel::loadArtifact() {
    // Every load is numbered: a reply for an older one is dropped.
    const auto request = ++contentRequests_;
    setTextResult(std::nullopt);
    if (!selectedRevision_) {
        setFileURL(std::nullopt);
        co_return;
    }
    const auto selected = *selectedRevision_;
    const auto revision = std::find_if(revisions_.begin(), revisions_.end(),
                                       [&](const ChatEntry& e) { return e.revision == selected; });
    if (revision != revisions_.end() && revision->resultKind == ResultKindEnum::text &&
        revision->text) {
        setTextResult(*revision->text);
        setFileURL(std::nullopt);
        setErrorMessage(std::nullopt);
        co_return;
    }
    QPointer<ArtifactModel> self(this);
    auto call = runtime::modelCall<runtime::ArtifactPathResponse>([&] {
        return runtime::RuntimeCalls::executionsArtifactPath(
            runtime_, contracts::ArtifactPathParameters{chatID_, selected});
    });
    auto [answer, failure] = co_await call;
    const std::optional<std::string> path = answer ? std::optional(answer->path) : std::nullopt;
    if (!self || request != self->contentRequests_) {
        co_return; // a later load owns the content now
    }
    if (path) {
        self->setFileURL(QUrl::fromLocalFile(QDir::cleanPath(QString::fromStdString(*path))));
        self->setErrorMessage(std::nullopt);
        co_return;
    }
    self->setFileURL(std::nullopt);
    if (!self->isBuilding()) {
        self->setErrorMessage(failure);
    }
}

identity::Properties
ArtifactModel::analyticsProperties(std::optional<std::int64_t> revision) const {
    identity::Properties properties{{"chatId", chatID_}};
    if (revision) {
        properties["revision"] = *revision;
    }
    const auto match = std::find_if(revisions_.begin(), revisions_.end(),
                                    [&](const ChatEntry& e) { return e.revision == revision; });
    if (match != revisions_.end() && match->executionId) {
        properties["attemptId"] = *match->executionId;
    }
    return properties;
}

QVariantList ArtifactModel::revisionNumbers() const {
    QVariantList numbers;
    for (const auto& r : revisions_) {
        if (r.revision) {
            numbers.append(static_cast<int>(*r.revision));
        }
    }
    return numbers;
}

void ArtifactModel::appeared() {
    QPointer<ArtifactModel> self(this);
    analytics_.task([self]() -> identity::AppTask<void> {
        if (self) {
            auto loaded = self->load();
            co_await loaded;
        }
    });
}

void ArtifactModel::pickRevision(int revision) {
    analytics_.action("select_revision", "artifact", analyticsProperties(revision));
    QPointer<ArtifactModel> self(this);
    analytics_.task([self, revision]() -> identity::AppTask<void> {
        if (self) {
            auto selected = self->select(revision);
            co_await selected;
        }
    });
}

void ArtifactModel::openChat() {
    analytics_.action("ArtifactView.onopenchat", "artifact", analyticsProperties(selectedRevision_),
                      [this] {
                          if (onOpenChat) {
                              onOpenChat();
                          }
                      });
}

void ArtifactModel::setRevisions(std::vector<ChatEntry> revisions) {
    if (revisions_ != revisions) {
        revisions_ = std::move(revisions);
        emit revisionsChanged();
    }
}

void ArtifactModel::setSelectedRevision(std::optional<std::int64_t> revision) {
    if (selectedRevision_ == revision) {
        return;
    }
    const bool wasBuilding = isBuilding();
    const bool wasLoading = isLoading();
    selectedRevision_ = revision;
    emit selectedRevisionChanged();
    notifyDerived(wasBuilding, wasLoading);
}

void ArtifactModel::setFileURL(std::optional<QUrl> url) {
    if (fileURL_ == url) {
        return;
    }
    const bool wasBuilding = isBuilding();
    const bool wasLoading = isLoading();
    fileURL_ = std::move(url);
    emit fileURLChanged();
    notifyDerived(wasBuilding, wasLoading);
}

void ArtifactModel::setTextResult(std::optional<std::string> text) {
    if (textResult_ == text) {
        return;
    }
    const bool wasBuilding = isBuilding();
    const bool wasLoading = isLoading();
    textResult_ = std::move(text);
    emit textResultChanged();
    notifyDerived(wasBuilding, wasLoading);
}

void ArtifactModel::setErrorMessage(std::optional<std::string> message) {
    if (errorMessage_ == message) {
        return;
    }
    const bool wasBuilding = isBuilding();
    const bool wasLoading = isLoading();
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
    notifyDerived(wasBuilding, wasLoading);
}

void ArtifactModel::setExecution(std::optional<Execution> execution) {
    if (execution_ == execution) {
        return;
    }
    const bool wasBuilding = isBuilding();
    const bool wasLoading = isLoading();
    execution_ = std::move(execution);
    emit executionChanged();
    notifyDerived(wasBuilding, wasLoading);
}

void ArtifactModel::notifyDerived(bool wasBuilding, bool wasLoading) {
    if (wasBuilding != isBuilding()) {
        emit isBuildingChanged();
    }
    if (wasLoading != isLoading()) {
        emit isLoadingChanged();
    }
}

} // namespace torvane::runs

#include "moc_ArtifactModel.cpp" // NOLINT(bugprone-suspicious-include)
