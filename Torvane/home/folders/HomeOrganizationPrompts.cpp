#include "Torvane/home/folders/HomeOrganizationPrompts.h"

#include "Torvane/home/folders/HomeFolderCopy.h"

namespace torvane::home {

using namespace organization;

namespace {
QString text(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
} // namespace

namespace HomeOrganizationPromptTexts {

std::int64_t chatsIn(const HomeOrganization& folders, const std::string& folderID) {
    std::int64_t n = 0;
    for (const auto& [chat, folder] : folders.folderOf()) {
        n += folder == folderID ? 1 : 0;
    }
    return n;
}

std::optional<Alert> alert(const HomeOrganization& folders, const std::optional<Prompt>& prompt) {
    if (!prompt || std::holds_alternative<DescribeFolderPrompt>(*prompt)) {
        return std::nullopt;
    }
    Alert a;
    if (std::holds_alternative<NewFolderPrompt>(*prompt)) {
        a.title = "New Folder";
        a.asksName = true;
        a.confirm = "Create";
    } else if (std::holds_alternative<RenameFolderPrompt>(*prompt)) {
        a.title = "Rename Folder";
        a.asksName = true;
        a.confirm = "Rename";
    } else {
        const auto& id = std::get<RemoveFolderPrompt>(*prompt).folderID;
        const auto* folder = folders.folder(id);
        a.title = HomeFolderCopy::RemoveFolder::title(folder ? folder->name : std::string());
        a.message = HomeFolderCopy::RemoveFolder::message(chatsIn(folders, id));
    }
    return a;
}

NameCheck checkName(const HomeOrganization& folders, const Prompt& prompt,
                    const std::string& name) {
    const auto* rename = std::get_if<RenameFolderPrompt>(&prompt);
    if (!rename && !std::holds_alternative<NewFolderPrompt>(prompt)) {
        return {};
    }
    const auto trimmed = QString::fromStdString(name).trimmed();
    if (trimmed.isEmpty()) {
        return {false, "Enter a name for the folder."};
    }
    if (QString::fromStdString(clip(name, nameLimit)) != trimmed) {
        return {false, "A folder name can have at most " + std::to_string(nameLimit) +
                           " characters; this one has " + std::to_string(trimmed.size()) + "."};
    }
    const auto lowered = trimmed.toLower();
    for (const auto& f : folders.folders()) {
        if (QString::fromStdString(f.name).toLower() != lowered ||
            (rename && f.id == rename->folderID)) {
            continue;
        }
        if (rename) {
            return {true, "Another folder is named \u201C" + f.name + "\u201D."};
        }
        const auto& p = std::get<NewFolderPrompt>(prompt);
        return {true, "\u201C" + f.name + "\u201D exists: " +
                          (p.forChat ? "the chat is filed there." : "it opens.")};
    }
    return {true, {}};
}

void commit(HomeOrganization& folders, const Prompt& prompt, const std::string& name) {
    std::visit(
        [&](const auto& p) {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, NewFolderPrompt>) {
                const auto made = folders.createFolder(name, p.forChat);
                if (made && !p.forChat) {
                    folders.setScope(InFolder{made->id});
                }
            } else if constexpr (std::is_same_v<P, RenameFolderPrompt>) {
                folders.rename(p.folderID, name);
            } else if constexpr (std::is_same_v<P, DescribeFolderPrompt>) {
                folders.describe(p.folderID, name);
            } else {
                folders.removeFolder(p.folderID);
            }
        },
        prompt);
}

} // namespace HomeOrganizationPromptTexts

HomeOrganizationPromptsState::HomeOrganizationPromptsState(QObject* parent)
    : QObject(parent) {}

void HomeOrganizationPromptsState::setOrganization(HomeOrganization* organization) {
    if (organization_ == organization) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    organization_ = organization;
    // The prompt held now is the one the question starts from; the name is left as it is.
    lastID_.reset();
    if (organization_ && organization_->prompt()) {
        lastID_ = organization::promptID(*organization_->prompt());
    }
    alert_ = organization_
                 ? HomeOrganizationPromptTexts::alert(*organization_, organization_->prompt())
                 : std::nullopt;
    dontAsk_ = organization_ && !organization_->asksBeforeRemovingFolder();
    if (organization_) {
        connections_.push_back(connect(organization_, &HomeOrganization::promptChanged, this,
                                       &HomeOrganizationPromptsState::promptMoved));
        connections_.push_back(
            connect(organization_, &HomeOrganization::settingsChanged, this, [this] {
                const bool dontAsk = organization_ && !organization_->asksBeforeRemovingFolder();
                if (dontAsk != dontAsk_) {
                    dontAsk_ = dontAsk;
                    emit dontAskChanged();
                }
            }));
    }
    recheckName();
    emit organizationChanged();
    emit promptChanged();
    emit dontAskChanged();
}

void HomeOrganizationPromptsState::promptMoved() {
    const auto& prompt = organization_ ? organization_->prompt() : std::optional<Prompt>();
    alert_ =
        organization_ ? HomeOrganizationPromptTexts::alert(*organization_, prompt) : std::nullopt;
    std::optional<std::string> id;
    if (prompt) {
        id = organization::promptID(*prompt);
    }
    if (id != lastID_) {
        lastID_ = id;
        const auto* rename = prompt ? std::get_if<RenameFolderPrompt>(&*prompt) : nullptr;
        const auto* folder = rename ? organization_->folder(rename->folderID) : nullptr;
        setName(folder ? QString::fromStdString(folder->name) : QString());
    }
    recheckName();
    emit promptChanged();
}

bool HomeOrganizationPromptsState::sheetShown() const {
    return organization_ && organization_->prompt() &&
           std::holds_alternative<DescribeFolderPrompt>(*organization_->prompt());
}

QString HomeOrganizationPromptsState::promptID() const {
    return organization_ && organization_->prompt()
               ? QString::fromStdString(organization::promptID(*organization_->prompt()))
               : QString();
}

QString HomeOrganizationPromptsState::title() const {
    return alert_ ? QString::fromStdString(alert_->title) : QString();
}

QString HomeOrganizationPromptsState::message() const {
    return alert_ ? QString::fromStdString(alert_->message) : QString();
}

QString HomeOrganizationPromptsState::confirmText() const {
    return alert_ ? QString::fromStdString(alert_->confirm) : QString();
}

QString HomeOrganizationPromptsState::removeText() const {
    return text(HomeFolderCopy::RemoveFolder::remove);
}

QString HomeOrganizationPromptsState::dontAskText() const {
    return text(HomeFolderCopy::RemoveFolder::dontAsk);
}

void HomeOrganizationPromptsState::setName(const QString& name) {
    if (name != name_) {
        name_ = name;
        emit nameChanged();
    }
    recheckName();
}

bool HomeOrganizationPromptsState::dontAsk() const {
    return dontAsk_;
}

void HomeOrganizationPromptsState::setDontAsk(bool dontAsk) {
    // Whatever the box says is stored, changed or not.
    if (organization_) {
        organization_->setAsksBeforeRemovingFolder(!dontAsk);
    }
}

QString HomeOrganizationPromptsState::describing() const {
    if (!sheetShown()) {
        return {};
    }
    return QString::fromStdString(
        std::get<DescribeFolderPrompt>(*organization_->prompt()).folderID);
}

QString HomeOrganizationPromptsState::description() const {
    if (!sheetShown()) {
        return {};
    }
    const auto* folder =
        organization_->folder(std::get<DescribeFolderPrompt>(*organization_->prompt()).folderID);
    return folder && folder->description ? QString::fromStdString(*folder->description) : QString();
}

QString HomeOrganizationPromptsState::describeTitle() const {
    return text(HomeFolderCopy::FolderRowMenu::describeTitle);
}

QString HomeOrganizationPromptsState::describePlaceholder() const {
    return text(HomeFolderCopy::FolderRowMenu::describePlaceholder);
}

QString HomeOrganizationPromptsState::describeSave() const {
    return text(HomeFolderCopy::FolderRowMenu::describeSave);
}

bool HomeOrganizationPromptsState::commit() {
    if (organization_ && organization_->prompt()) {
        const auto prompt = *organization_->prompt();
        if (!HomeOrganizationPromptTexts::checkName(*organization_, prompt, name_.toStdString())
                 .accepted) {
            return false;
        }
        HomeOrganizationPromptTexts::commit(*organization_, prompt, name_.toStdString());
    }
    setName({});
    return true;
}

void HomeOrganizationPromptsState::recheckName() {
    const auto& prompt = organization_ ? organization_->prompt() : std::optional<Prompt>();
    auto check = prompt ? HomeOrganizationPromptTexts::checkName(*organization_, *prompt,
                                                                 name_.toStdString())
                        : HomeOrganizationPromptTexts::NameCheck{};
    if (check != nameCheck_) {
        nameCheck_ = std::move(check);
        emit nameCheckChanged();
    }
}

void HomeOrganizationPromptsState::remove() {
    if (organization_ && organization_->prompt()) {
        if (const auto* p = std::get_if<RemoveFolderPrompt>(&*organization_->prompt())) {
            const auto id = p->folderID;
            organization_->removeFolder(id);
        }
    }
}

void HomeOrganizationPromptsState::saveDescription(const QString& text) {
    if (!sheetShown()) {
        return;
    }
    const auto id = std::get<DescribeFolderPrompt>(*organization_->prompt()).folderID;
    organization_->describe(id, text.toStdString());
}

void HomeOrganizationPromptsState::alertClosed() {
    if (organization_ && organization_->prompt() && !sheetShown()) {
        organization_->setPrompt(std::nullopt);
    }
}

void HomeOrganizationPromptsState::sheetClosed() {
    if (sheetShown()) {
        organization_->setPrompt(std::nullopt);
    }
}

} // namespace torvane::home

#include "moc_HomeOrganizationPrompts.cpp" // NOLINT(bugprone-suspicious-include)
