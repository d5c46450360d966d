#include "Torvane/home/window/HomeToolbarState.h"

#include "Torvane/runtime/JSONValue.h"

namespace torvane::home {

HomeToolbarBase::HomeToolbarBase(QObject* parent)
    : QObject(parent) {}

void HomeToolbarBase::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& c : modelConnections_) {
        disconnect(c);
    }
    modelConnections_.clear();
    model_ = model;
    if (model_) {
        for (auto signal : {&HomeModel::showsDockChanged, &HomeModel::showingChanged,
                            &HomeModel::selectedIDChanged, &HomeModel::showsThreadChanged,
                            &HomeModel::itemsChanged, &HomeModel::previewedChanged}) {
            modelConnections_.push_back(connect(model_, signal, this, &HomeToolbarBase::changed));
        }
    }
    emit modelChanged();
    emit changed();
}

void HomeToolbarBase::setOrganization(HomeOrganization* organization) {
    if (organization_ == organization) {
        return;
    }
    for (const auto& c : organizationConnections_) {
        disconnect(c);
    }
    organizationConnections_.clear();
    organization_ = organization;
    if (organization_) {
        for (auto signal : {&HomeOrganization::settingsChanged, &HomeOrganization::homeWidthChanged,
                            &HomeOrganization::scopeNameChanged, &HomeOrganization::scopeChanged,
                            &HomeOrganization::booksChanged}) {
            organizationConnections_.push_back(
                connect(organization_, signal, this, &HomeToolbarBase::changed));
        }
    }
    emit organizationChanged();
    emit changed();
}

void HomeToolbarBase::setZoom(double zoom) {
    if (zoom_ != zoom) {
        zoom_ = zoom;
        emit zoomChanged();
        emit changed();
    }
}

bool HomeToolbarBase::sidebarShows() const {
    return organization_ && organization_->enabled() && organization_->sidebarShown() &&
           organization_->roomForSidebar(zoom_);
}

std::optional<std::string> HomeToolbarBase::selectedChatKey() const {
    if (!model_) {
        return std::nullopt;
    }
    const auto selected = model_->selected();
    if (!selected) {
        return std::nullopt;
    }
    return selected->chatID.value_or(selected->id);
}

// ---- list toolbar ------------------------------------------------------------------------------

HomeListToolbarState::HomeListToolbarState(QObject* parent)
    : HomeToolbarBase(parent) {}

QString HomeListToolbarState::shownName() const {
    if (model_ && model_->showsDock() && foldersOn()) {
        return QStringLiteral("Home");
    }
    if (model_ && model_->showing() == HomeModel::List::saved) {
        return QStringLiteral("Saved");
    }
    if (model_ && model_->showing() == HomeModel::List::scheduled) {
        return QStringLiteral("Scheduled");
    }
    return organization_ ? organization_->scopeNameText() : QStringLiteral("All chats");
}

QString HomeListToolbarState::searchScopeName() const {
    if (model_ && model_->showsDock() && foldersOn()) {
        return QStringLiteral("All chats");
    }
    return shownName();
}

QString HomeListToolbarState::toggleTitle() const {
    return organization_ && organization_->sidebarShown() ? QStringLiteral("Hide Folders")
                                                          : QStringLiteral("Show Folders");
}

QString HomeListToolbarState::toggleTooltip() const {
    if (!roomForSidebar()) {
        return QStringLiteral("No room for folders at this zoom");
    }
    return organization_ && organization_->sidebarShown() ? QStringLiteral("Hide folders")
                                                          : QStringLiteral("Show folders");
}

std::optional<std::string> HomeListToolbarState::scopedFolderID() const {
    if (!foldersOn()) {
        return std::nullopt;
    }
    const auto* inFolder = std::get_if<organization::InFolder>(&organization_->scope());
    return inFolder ? std::optional(inFolder->id) : std::nullopt;
}

const HomeOrganization::Folder* HomeListToolbarState::scopedFolder() const {
    const auto id = scopedFolderID();
    return id ? organization_->folder(*id) : nullptr;
}

int HomeListToolbarState::folderColor() const {
    const auto* folder = scopedFolder();
    return folder ? int(folder->color) : 0;
}

QString HomeListToolbarState::folderDescription() const {
    const auto* folder = scopedFolder();
    return folder && folder->description ? QString::fromStdString(*folder->description) : QString();
}

void HomeListToolbarState::describeFolder() {
    if (const auto* folder = scopedFolder()) {
        organization_->setPrompt(organization::DescribeFolderPrompt{folder->id});
    }
}

void HomeListToolbarState::toggleSidebar() {
    // Not offered while there is no room for the sidebar, also not by its shortcut.
    if (!organization_ || !foldersOn() || !roomForSidebar()) {
        return;
    }
    organization_->setSidebarShown(!organization_->sidebarShown());
}

sharing::FeedbackRequest HomeListToolbarState::feedbackRequest() {
    using sharing::FeedbackRequest;
    const auto selected = model_ ? model_->selected() : std::nullopt;
    if (!selected) {
        return FeedbackRequest(FeedbackRequest::Trigger::toolbar, std::nullopt, std::nullopt,
                               std::nullopt, std::nullopt, "Home/HomeToolbarState.cpp", __LINE__);
    }
    std::optional<std::string> attemptID;
    for (auto entry = selected->entries.rbegin(); entry != selected->entries.rend(); ++entry) {
        if (entry->kind == contracts::FluffyKind::execution) {
            attemptID = entry->executionId;
            break;
        }
    }
    std::optional<std::string> json;
    if (selected->chatID) {
        if (const auto* chat = model_->chat().chat(*selected->chatID)) {
            try {
                json = runtime::JSONValue::encode(*chat).text();
            } catch (...) {
                // Sent with its text only.
            }
        }
    }
    FeedbackRequest::Attachment attachment(FeedbackRequest::Attachment::Kind::chat,
                                           model_->feedbackTranscript(*selected), std::move(json));
    return FeedbackRequest(FeedbackRequest::Trigger::toolbar, std::nullopt, selected->chatID,
                           std::move(attemptID), std::move(attachment), "Home/HomeToolbarState.cpp",
                           __LINE__);
}

void HomeListToolbarState::sendFeedback() {
    if (!model_) {
        return;
    }
    identity::Properties properties;
    if (const auto selected = model_->selected(); selected && selected->chatID) {
        properties["chatId"] = selected->chatID->str();
    }
    QPointer<HomeListToolbarState> self(this);
    model_->analytics().action("HomeView.feedback", "home", properties, [self] {
        if (!self) {
            return;
        }
        auto& store =
            self->feedbackStore_ ? *self->feedbackStore_ : sharing::FeedbackRequests::shared();
        store.open(self->feedbackRequest());
    });
}

void HomeListToolbarState::openSettings() {
    if (!model_) {
        emit settingsRequested();
        return;
    }
    QPointer<HomeListToolbarState> self(this);
    model_->analytics().action("HomeView.settings", "home", {}, [self] {
        if (self) {
            emit self->settingsRequested();
        }
    });
}

// ---- chat toolbar ------------------------------------------------------------------------------

HomeChatToolbarState::HomeChatToolbarState(QObject* parent)
    : HomeToolbarBase(parent) {
    connect(this, &HomeToolbarBase::changed, this, [this] {
        if (auto chat = chatIDText(); chat != chatID_) {
            chatID_ = std::move(chat);
            emit chatIDChanged();
        }
        if (auto item = itemIDText(); item != itemID_) {
            itemID_ = std::move(item);
            emit itemIDChanged();
        }
    });
}

void HomeChatToolbarState::setSplitWidth(double width) {
    if (splitWidth_ != width) {
        splitWidth_ = width;
        emit splitWidthChanged();
        emit changed();
    }
}

std::optional<std::string> HomeChatToolbarState::titleText() const {
    if (!model_) {
        return std::nullopt;
    }
    const auto selected = model_->selected();
    if (!selected) {
        if (const auto previewed = model_->justInTimeWatcher().previewed()) {
            return previewed->title;
        }
        return std::nullopt;
    }
    if (auto finished = model_->finishedTitle(*selected)) {
        return finished;
    }
    if (selected->suggestion) {
        const auto& revisions = selected->suggestion->revisions;
        for (auto r = revisions.rbegin(); r != revisions.rend(); ++r) {
            if (r->kind == contracts::FluffyKind::suggestion) {
                return r->title.value_or(selected->title);
            }
        }
    }
    return selected->title;
}

QString HomeChatToolbarState::author() const {
    return model_ ? QString::fromStdString(model_->firstName().value_or("")) : QString();
}

QString HomeChatToolbarState::chatIDText() const {
    if (!model_) {
        return {};
    }
    const auto selected = model_->selected();
    return selected && selected->chatID ? QString::fromStdString(*selected->chatID) : QString();
}

QString HomeChatToolbarState::itemIDText() const {
    if (!model_ || !model_->threadPaneShows()) {
        return {};
    }
    const auto selected = model_->selected();
    return selected ? QString::fromStdString(selected->id) : QString();
}

bool HomeChatToolbarState::isMeeting() const {
    if (!model_) {
        return false;
    }
    const auto selected = model_->selected();
    return selected && selected->meeting;
}

double HomeChatToolbarState::leadingInset() const {
    if (splitWidth_ >= zoom_ * logLeast + zoom_ * threadLeast + 1) {
        return 0;
    }
    return sidebarShows() ? 0 : homeWindowButtonsInset;
}

void HomeChatToolbarState::closeChat() {
    if (!model_) {
        return;
    }
    identity::Properties properties;
    if (const auto key = selectedChatKey()) {
        properties["chatId"] = *key;
    }
    QPointer<HomeModel> model = model_;
    model_->analytics().action("HomeView.close_chat", "home", properties, [model] {
        if (model) {
            model->closeThread();
        }
    });
}

} // namespace torvane::home

#include "moc_HomeToolbarState.cpp" // NOLINT(bugprone-suspicious-include)
