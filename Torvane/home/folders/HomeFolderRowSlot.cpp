#include "Torvane/home/folders/HomeFolderRowSlot.h"

namespace torvane::home {

namespace HomeFolderRowSlotRules {

Shows shows(const Input& in) {
    Shows out;
    if (!in.hasChat || !in.enabled) {
        return out;
    }
    out.suggestion = in.proposed && (in.active || !in.threadPaneShows);
    out.visible = in.justFiled || in.active || out.suggestion;
    out.collapsed = in.threadPaneShows && !in.hovered;
    return out;
}

std::string suggests(const std::string& folderName) {
    return "Torvane suggests " + folderName;
}

} // namespace HomeFolderRowSlotRules

HomeFolderRowSlot::HomeFolderRowSlot(QObject* parent)
    : QObject(parent) {}

void HomeFolderRowSlot::setOrganization(HomeOrganization* organization) {
    if (!followOrganization(
            organization_, organization, connections_, this, &HomeFolderRowSlot::update,
            {&HomeOrganization::booksChanged, &HomeOrganization::settingsChanged,
             &HomeOrganization::linkChanged, &HomeOrganization::justFiledChanged})) {
        return;
    }
    emit inputChanged();
    update();
}

void HomeFolderRowSlot::setChatID(const QString& chatID) {
    if (chatID != chatID_) {
        chatID_ = chatID;
        emit inputChanged();
        update();
    }
}

void HomeFolderRowSlot::setSuggestedFolderID(const QString& id) {
    if (id != suggestedFolderID_) {
        suggestedFolderID_ = id;
        emit inputChanged();
        update();
    }
}

void HomeFolderRowSlot::setActive(bool active) {
    if (active != input_.active) {
        input_.active = active;
        emit inputChanged();
        update();
    }
}

void HomeFolderRowSlot::setThreadPaneShows(bool shows) {
    if (shows != input_.threadPaneShows) {
        input_.threadPaneShows = shows;
        emit inputChanged();
        update();
    }
}

void HomeFolderRowSlot::setHovered(bool hovered) {
    if (hovered != input_.hovered) {
        input_.hovered = hovered;
        emit inputChanged();
        update();
    }
}

const organization::Folder* HomeFolderRowSlot::filed() const {
    if (!organization_ || chatID_.isEmpty()) {
        return nullptr;
    }
    const auto& folderOf = organization_->folderOf();
    const auto found = folderOf.find(chatID_.toStdString());
    return found == folderOf.end() ? nullptr : organization_->folderByID(found->second);
}

const organization::Folder* HomeFolderRowSlot::proposed() const {
    // The log's record may lag a change of the books by one refresh: a proposal for a chat that
    // is filed by now, declined there, or for a folder that has gone, is none.
    if (!organization_ || suggestedFolderID_.isEmpty() || chatID_.isEmpty()) {
        return nullptr;
    }
    const auto chat = chatID_.toStdString();
    const auto id = suggestedFolderID_.toStdString();
    const auto& book = organization_->book();
    if (book.folderOf.contains(chat)) {
        return nullptr;
    }
    if (const auto declined = book.declinedFolders.find(chat);
        declined != book.declinedFolders.end() && declined->second == id) {
        return nullptr;
    }
    return organization_->folderByID(id);
}

void HomeFolderRowSlot::update() {
    auto in = input_;
    in.hasChat = !chatID_.isEmpty();
    in.enabled = organization_ && organization_->enabled();
    in.proposed = proposed() != nullptr;
    in.justFiled = organization_ && organization_->justFiled() &&
                   *organization_->justFiled() == chatID_.toStdString();
    input_ = in;
    shows_ = HomeFolderRowSlotRules::shows(in);
    // Every output follows from the folder model as well as from the inputs; the views read a
    // handful of them, so one signal for all is enough.
    emit changed();
}

QString HomeFolderRowSlot::folderName() const {
    const auto* f = filed();
    return QString::fromStdString(f ? f->name : HomeFolderRowSlotRules::other);
}

int HomeFolderRowSlot::folderColor() const {
    const auto* f = filed();
    return f ? int(f->color) : -1;
}

QString HomeFolderRowSlot::suggestedName() const {
    const auto* f = proposed();
    return f ? QString::fromStdString(f->name) : QString();
}

int HomeFolderRowSlot::suggestedColor() const {
    const auto* f = proposed();
    return f ? int(f->color) : -1;
}

QString HomeFolderRowSlot::suggestionHelp() const {
    const auto* f = proposed();
    return f ? QString::fromStdString(HomeFolderRowSlotRules::suggests(f->name)) : QString();
}

QString HomeFolderRowSlot::palette() const {
    return organization_ ? organization_->folderPaletteName() : QStringLiteral("finder");
}

void HomeFolderRowSlot::accept() {
    const auto* f = proposed();
    if (!f || !canEdit()) {
        return;
    }
    const auto folder = *f;
    const auto chat = chatID_.toStdString();
    organization_->accept(folder, chat);
    organization_->flashFiled(chat);
}

void HomeFolderRowSlot::decline() {
    const auto* f = proposed();
    if (!f || !canEdit()) {
        return;
    }
    const auto folder = *f;
    const auto chat = chatID_.toStdString();
    organization_->decline(folder, chat);
    organization_->flashFiled(chat);
}

} // namespace torvane::home

#include "moc_HomeFolderRowSlot.cpp" // NOLINT(bugprone-suspicious-include)
