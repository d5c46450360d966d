#include "Torvane/home/folders/HomeFolderMenuItems.h"

#include "Torvane/kit/AppIcons.h"

#include <QUrl>
#include <QVariantMap>
#include <algorithm>
#include <iterator>

namespace torvane::home {

using namespace organization;

namespace HomeFolderMenu {

std::vector<Entry> entries(const HomeOrganization& folders, const std::string& chatID) {
    std::vector<Entry> out;
    const bool enabled = folders.canEdit();
    const auto& filed = folders.folderOf();
    const auto found = filed.find(chatID);
    const std::optional<std::string> current =
        found == filed.end() ? std::nullopt : std::optional<std::string>(found->second);
    for (const auto& f : folders.folders()) {
        Entry e;
        e.kind = Entry::Kind::folder;
        e.folderID = f.id;
        e.name = f.name;
        e.color = f.color;
        e.checked = current == f.id;
        e.enabled = enabled;
        out.push_back(std::move(e));
    }
    const auto plain = [](Entry::Kind kind, std::string name, bool checked, bool on) {
        Entry e;
        e.kind = kind;
        e.name = std::move(name);
        e.checked = checked;
        e.enabled = on;
        return e;
    };
    if (!folders.folders().empty()) {
        out.push_back(plain(Entry::Kind::divider, {}, false, false));
    }
    out.push_back(plain(Entry::Kind::other, other, !current.has_value(), enabled));
    out.push_back(plain(Entry::Kind::divider, {}, false, false));
    out.push_back(plain(Entry::Kind::newFolder, newFolder, false, enabled));
    return out;
}

} // namespace HomeFolderMenu

namespace {

QString kindName(HomeFolderMenu::Entry::Kind kind) {
    using K = HomeFolderMenu::Entry::Kind;
    switch (kind) {
    case K::folder:
        return QStringLiteral("folder");
    case K::divider:
        return QStringLiteral("divider");
    case K::other:
        return QStringLiteral("other");
    case K::newFolder:
        return QStringLiteral("newFolder");
    }
    return {};
}

QVariantMap entryMap(const HomeFolderMenu::Entry& e) {
    return QVariantMap{{QStringLiteral("kind"), kindName(e.kind)},
                       {QStringLiteral("folderID"), QString::fromStdString(e.folderID)},
                       {QStringLiteral("text"), QString::fromStdString(e.name)},
                       {QStringLiteral("colorIndex"), qint64(e.color)},
                       {QStringLiteral("checked"), e.checked},
                       {QStringLiteral("enabled"), e.enabled}};
}

} // namespace

HomeFolderMenuItemsState::HomeFolderMenuItemsState(QObject* parent)
    : QObject(parent) {
    refresh();
}

void HomeFolderMenuItemsState::setOrganization(HomeOrganization* organization) {
    if (!followOrganization(organization_, organization, connections_, this,
                            &HomeFolderMenuItemsState::refresh,
                            {&HomeOrganization::booksChanged, &HomeOrganization::linkChanged,
                             &HomeOrganization::settingsChanged})) {
        return;
    }
    emit organizationChanged();
    refresh();
}

void HomeFolderMenuItemsState::setChatID(const QString& chatID) {
    if (chatID != chatID_) {
        chatID_ = chatID;
        emit chatIDChanged();
        refresh();
    }
}

void HomeFolderMenuItemsState::setFlashes(bool flashes) {
    if (flashes != flashes_) {
        flashes_ = flashes;
        emit flashesChanged();
    }
}

void HomeFolderMenuItemsState::refresh() {
    auto next = organization_ ? HomeFolderMenu::entries(*organization_, chatID_.toStdString())
                              : std::vector<HomeFolderMenu::Entry>{};
    if (next != shown_) {
        shown_ = std::move(next);
        emit entriesChanged();
    }
}

QVariantList HomeFolderMenuItemsState::entries() const {
    QVariantList out;
    for (const auto& e : shown_) {
        out.push_back(entryMap(e));
    }
    return out;
}

QVariantList HomeFolderMenuItemsState::folderEntries() const {
    QVariantList out;
    for (const auto& e : shown_) {
        if (e.kind == HomeFolderMenu::Entry::Kind::folder) {
            out.push_back(entryMap(e));
        }
    }
    return out;
}

bool HomeFolderMenuItemsState::dividesFolders() const {
    using K = HomeFolderMenu::Entry::Kind;
    const auto other = std::find_if(shown_.begin(), shown_.end(),
                                    [](const auto& e) { return e.kind == K::other; });
    return other != shown_.begin() && other != shown_.end() && std::prev(other)->kind == K::divider;
}

bool HomeFolderMenuItemsState::otherChecked() const {
    for (const auto& e : shown_) {
        if (e.kind == HomeFolderMenu::Entry::Kind::other) {
            return e.checked;
        }
    }
    return false;
}

bool HomeFolderMenuItemsState::itemsEnabled() const {
    return !shown_.empty() && shown_.back().enabled;
}

QString HomeFolderMenuItemsState::otherIcon() const {
    const auto file = messages::AppIcons::file(QStringLiteral("folder.fill"));
    return file.isEmpty() ? QString() : QUrl::fromLocalFile(file).toString();
}

void HomeFolderMenuItemsState::choose(const QString& folderID) {
    if (!organization_ || chatID_.isEmpty() || !organization_->canEdit()) {
        return;
    }
    const auto chat = chatID_.toStdString();
    organization_->move(chat, folderID.isEmpty()
                                  ? std::nullopt
                                  : std::optional<std::string>(folderID.toStdString()));
    if (flashes_) {
        organization_->flashFiled(chat);
    }
}

void HomeFolderMenuItemsState::newFolder() {
    if (!organization_ || chatID_.isEmpty() || !organization_->canEdit()) {
        return;
    }
    organization_->setPrompt(NewFolderPrompt{chatID_.toStdString()});
}

} // namespace torvane::home

#include "moc_HomeFolderMenuItems.cpp" // NOLINT(bugprone-suspicious-include)
