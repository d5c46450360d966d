#include "Torvane/home/folders/HomeFolderSortSheet.h"

#include "Torvane/home/data/HomeModel.h"

#include <algorithm>
#include <unordered_map>

namespace torvane::home::HomeFolderSortSheet {

using organization::Folder;

std::vector<Entry> entries(const HomeOrganization& folders, const HomeItemList& items,
                           const std::function<std::string(const HomeItem&)>& title,
                           const std::function<bool(const HomeItem&)>& isHidden) {
    std::vector<Entry> out;
    if (!folders.enabled()) {
        return out;
    }
    // The proposals in the items' order, each chat once. A chat's first item titles and dates
    // its row, also when only a later item of the chat is new enough to be proposed: the other
    // conditions of a proposal are the chat's, so the first item of every chat that would be
    // proposed at any date is kept.
    const auto now = folders.now();
    struct Proposal {
        const HomeItem* first = nullptr;
        const Folder* folder = nullptr;
    };
    std::unordered_map<std::string_view, std::size_t> proposed;
    std::vector<Proposal> proposals;
    for (const auto& item : items) {
        if (!item.chatID || isHidden(item)) {
            continue;
        }
        const auto* ever = folders.proposedFolder(*item.chatID, now, now);
        if (!ever) {
            continue;
        }
        const auto [at, isNew] = proposed.try_emplace(item.chatID->str(), proposals.size());
        if (isNew) {
            proposals.push_back({&item, nullptr});
        }
        auto& p = proposals[at->second];
        if (!p.folder &&
            HomeOrganization::isRecent(
                std::chrono::time_point_cast<identity::TimePoint::duration>(item.historyDate),
                now)) {
            p.folder = ever;
        }
    }
    for (const auto& p : proposals) {
        if (p.folder) {
            out.push_back({*p.first->chatID, title(*p.first), p.first->historyDate, *p.folder});
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Entry& a, const Entry& b) { return a.date > b.date; });
    return out;
}

void Choices::setOn(const std::string& chatID, bool on) {
    if (on) {
        skipped_.erase(chatID);
    } else {
        skipped_.insert(chatID);
    }
}

void Choices::choose(const std::string& chatID, const std::string& folderID) {
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.id == chatID; });
    if (entry == entries_.end()) {
        return;
    }
    if (folderID == entry->suggested.id) {
        chosen_.erase(chatID);
    } else {
        chosen_[chatID] = folderID;
    }
}

Folder Choices::shown(const HomeOrganization& folders, const Entry& entry) const {
    if (const auto picked = chosen_.find(entry.id); picked != chosen_.end()) {
        if (const auto* folder = folders.folder(picked->second)) {
            return *folder;
        }
    }
    return entry.suggested;
}

bool Choices::held(const HomeOrganization& folders, const Entry& entry) const {
    return folders.folder(entry.suggested.id) != nullptr;
}

std::vector<Group> Choices::groups(const HomeOrganization& folders) const {
    std::vector<Group> out;
    for (const auto& folder : folders.folders()) {
        // A folder listed twice under one id groups its entries once.
        if (std::any_of(out.begin(), out.end(),
                        [&](const Group& g) { return g.folder.id == folder.id; })) {
            continue;
        }
        Group group{folder, {}};
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].suggested.id == folder.id) {
                group.entries.push_back(i);
            }
        }
        if (!group.entries.empty()) {
            out.push_back(std::move(group));
        }
    }
    return out;
}

bool Choices::allOn(const Group& group) const {
    return std::all_of(group.entries.begin(), group.entries.end(),
                       [&](std::size_t i) { return isOn(entries_[i].id); });
}

void Choices::setAllOn(const Group& group, bool on) {
    for (const auto i : group.entries) {
        setOn(entries_[i].id, on);
    }
}

std::size_t Choices::counted(const HomeOrganization& folders) const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& e) { return held(folders, e); }));
}

std::size_t Choices::checked(const HomeOrganization& folders) const {
    return std::size_t(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return held(folders, e) && isOn(e.id);
    }));
}

Confirm Choices::confirm(const HomeOrganization& folders) const {
    Confirm out;
    for (const auto& entry : entries_) {
        // Shown in no group: neither filed nor declined, its proposal stays open.
        if (!held(folders, entry)) {
            continue;
        }
        if (!isOn(entry.id)) {
            out.declining[entry.id] = entry.suggested.id;
            continue;
        }
        const auto picked = chosen_.find(entry.id);
        // A pick of a folder that has gone counts as no pick, as its chip shows.
        if (picked != chosen_.end() && folders.folder(picked->second)) {
            out.filing[entry.id] = picked->second;
            continue;
        }
        out.filing[entry.id] = entry.suggested.id;
        out.accepted.insert(entry.id);
    }
    return out;
}

std::string header(std::size_t count) {
    return "Torvane has a folder in mind for " + std::to_string(count) +
           (count == 1 ? " chat" : " chats") +
           " in Other. Uncheck any to leave in Other, or pick another folder.";
}

std::string confirmTitle(std::size_t checked) {
    if (checked == 1) {
        return "Move 1 Chat";
    }
    return "Move " + std::to_string(checked) + " Chats";
}

} // namespace torvane::home::HomeFolderSortSheet

namespace torvane::home {

namespace {
QString text(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

HomeFolderSortSheetState::HomeFolderSortSheetState(QObject* parent)
    : QObject(parent) {}

void HomeFolderSortSheetState::setModel(HomeModel* model) {
    if (model_ == model) {
        return;
    }
    model_ = model;
    emit modelChanged();
}

void HomeFolderSortSheetState::setOrganization(HomeOrganization* organization) {
    if (organization_ == organization) {
        return;
    }
    disconnect(booksConnection_);
    disconnect(linkConnection_);
    organization_ = organization;
    if (organization_) {
        // The groups, names and chips follow the folders while the sheet is open.
        booksConnection_ = connect(organization_, &HomeOrganization::booksChanged, this,
                                   &HomeFolderSortSheetState::refresh);
        linkConnection_ = connect(organization_, &HomeOrganization::linkChanged, this,
                                  &HomeFolderSortSheetState::touch);
    }
    emit organizationChanged();
    refresh();
}

void HomeFolderSortSheetState::take() {
    if (taken_ || !model_ || !organization_) {
        return;
    }
    taken_ = true;
    auto* model = model_.data();
    choices_ = HomeFolderSortSheet::Choices(HomeFolderSortSheet::entries(
        *organization_, model->items(),
        [model](const HomeItem& item) { return model->logTitle(item); },
        [model](const HomeItem& item) { return model->isHidden(item); }));
    refresh();
}

void HomeFolderSortSheetState::refresh() {
    QVariantList groups;
    if (organization_) {
        for (const auto& group : choices_.groups(*organization_)) {
            QStringList rows;
            for (const auto i : group.entries) {
                rows.push_back(text(choices_.entries()[i].id));
            }
            groups.push_back(QVariantMap{
                {"folderID", text(group.folder.id)},
                {"name", text(group.folder.name)},
                {"color", qint64(group.folder.color)},
                {"count", int(group.entries.size())},
                {"rows", rows},
            });
        }
    }
    if (groups != groups_) {
        groups_ = std::move(groups);
        emit groupsChanged();
    }
    touch();
}

void HomeFolderSortSheetState::touch() {
    ++revision_;
    emit changed();
}

QVariantList HomeFolderSortSheetState::folders() const {
    QVariantList out;
    if (!organization_) {
        return out;
    }
    for (const auto& f : organization_->folders()) {
        out.push_back(QVariantMap{
            {"folderID", text(f.id)}, {"name", text(f.name)}, {"color", qint64(f.color)}});
    }
    return out;
}

QString HomeFolderSortSheetState::header() const {
    return text(HomeFolderSortSheet::header(organization_ ? choices_.counted(*organization_)
                                                          : choices_.entries().size()));
}

int HomeFolderSortSheetState::checkedCount() const {
    return organization_ ? int(choices_.checked(*organization_)) : 0;
}

QString HomeFolderSortSheetState::confirmText() const {
    return text(HomeFolderSortSheet::confirmTitle(std::size_t(checkedCount())));
}

bool HomeFolderSortSheetState::canConfirm() const {
    return organization_ && organization_->connected() && organization_->loaded() &&
           choices_.counted(*organization_) > 0;
}

QVariantMap HomeFolderSortSheetState::row(const QString& chatID, int /*revision*/) const {
    const auto id = chatID.toStdString();
    const auto& all = choices_.entries();
    const auto entry =
        std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.id == id; });
    if (entry == all.end() || !organization_) {
        return {};
    }
    const auto folder = choices_.shown(*organization_, *entry);
    // The folder model's "now", by which its proposals are recent.
    const auto at =
        now ? now() : std::chrono::time_point_cast<Instant::duration>(organization_->now());
    return {
        {"title", text(entry->title)}, {"date", text(relativeDate(entry->date, at))},
        {"on", choices_.isOn(id)},     {"folderID", text(folder.id)},
        {"name", text(folder.name)},   {"color", qint64(folder.color)},
    };
}

void HomeFolderSortSheetState::setOn(const QString& chatID, bool on) {
    const auto id = chatID.toStdString();
    if (choices_.isOn(id) != on) {
        choices_.setOn(id, on);
        touch();
    }
}

void HomeFolderSortSheetState::toggle(const QString& chatID) {
    setOn(chatID, !choices_.isOn(chatID.toStdString()));
}

void HomeFolderSortSheetState::choose(const QString& chatID, const QString& folderID) {
    choices_.choose(chatID.toStdString(), folderID.toStdString());
    touch();
}

bool HomeFolderSortSheetState::groupAllOn(const QString& folderID, int /*revision*/) const {
    if (!organization_) {
        return true;
    }
    const auto id = folderID.toStdString();
    for (const auto& group : choices_.groups(*organization_)) {
        if (group.folder.id == id) {
            return choices_.allOn(group);
        }
    }
    return true;
}

void HomeFolderSortSheetState::flipGroup(const QString& folderID) {
    if (!organization_) {
        return;
    }
    const auto id = folderID.toStdString();
    for (const auto& group : choices_.groups(*organization_)) {
        if (group.folder.id == id) {
            choices_.setAllOn(group, !choices_.allOn(group));
            touch();
            return;
        }
    }
}

bool HomeFolderSortSheetState::confirm() {
    if (!canConfirm()) {
        return false;
    }
    const auto c = choices_.confirm(*organization_);
    organization_->applySuggestions(c.filing, c.accepted, c.declining);
    return true;
}

} // namespace torvane::home

#include "moc_HomeFolderSortSheet.cpp" // NOLINT(bugprone-suspicious-include)
