#include "Torvane/home/folders/HomeFolderSidebarFolders.h"

#include "Torvane/home/data/HomeModel.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace torvane::home::HomeFolderSidebarFolders {

Sources of(HomeModel& model) {
    Sources s;
    s.items = [&model]() -> const HomeItemList& { return model.items(); };
    s.shows = [&model, passes = std::optional<std::function<bool(const HomeItem&)>>()](
                  const HomeItem& item) mutable {
        // Made on the first item, after the items were read.
        if (!passes) {
            passes = model.filterTest();
        }
        return (*passes)(item) && !model.isUpcoming(item);
    };
    s.date = [&model](const HomeItem& item) { return model.listedAt(item); };
    s.title = [&model](const HomeItem& item) { return model.logTitle(item); };
    return s;
}

std::vector<const HomeItem*> listed(std::vector<const HomeItem*> items,
                                    const std::function<Instant(const HomeItem&)>& date) {
    std::vector<std::pair<Instant, const HomeItem*>> dated;
    dated.reserve(items.size());
    for (const auto* item : items) {
        dated.emplace_back(date(*item), item);
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; i < dated.size(); ++i) {
        items[i] = dated[i].second;
    }
    return items;
}

std::map<std::string, SidebarFolderChats> openFolders(const HomeOrganization& folders,
                                                      const Sources& sources) {
    const auto& book = folders.book();
    // The open folders in the book's order, each a bucket; "Other" takes the last.
    std::unordered_map<std::string_view, std::size_t> bucketOf;
    std::unordered_set<std::string_view> held;
    std::vector<std::string> keys;
    for (const auto& f : book.folders) {
        held.insert(f.id);
        if (folders.isOpen(f.id) && !bucketOf.contains(f.id)) {
            bucketOf.emplace(f.id, keys.size());
            keys.push_back(f.id);
        }
    }
    const bool otherOpen = folders.isOpen(unfiledKey);
    const std::size_t other = keys.size();
    if (otherOpen) {
        keys.emplace_back(unfiledKey);
    }
    std::map<std::string, SidebarFolderChats> out;
    if (keys.empty()) {
        return out; // nothing open: the Home's items are not read
    }
    std::vector<std::vector<const HomeItem*>> buckets(keys.size());
    const auto& filed = book.folderOf;
    for (const auto& item : sources.items()) {
        // The folder first, which skips most items of a Home with few folders open; the
        // filters only for the items an open folder takes.
        std::size_t bucket = 0;
        const auto at = item.chatID ? filed.find(*item.chatID) : filed.end();
        if (at == filed.end()) {
            if (!otherOpen) {
                continue;
            }
            bucket = other;
        } else if (const auto open = bucketOf.find(at->second); open != bucketOf.end()) {
            bucket = open->second;
        } else if (otherOpen && !held.contains(at->second)) {
            bucket = other; // filed under a folder the book no longer holds
        } else {
            continue;
        }
        if (sources.shows(item)) {
            buckets[bucket].push_back(&item);
        }
    }
    for (std::size_t b = 0; b < keys.size(); ++b) {
        const auto ordered = listed(std::move(buckets[b]), sources.date);
        SidebarFolderChats chats;
        chats.count = static_cast<std::int64_t>(ordered.size());
        const auto shown = std::min<std::int64_t>(
            std::max<std::int64_t>(folders.shownLimit(keys[b]), 0), chats.count);
        chats.listed.reserve(static_cast<std::size_t>(shown));
        for (std::int64_t i = 0; i < shown; ++i) {
            const auto& item = *ordered[static_cast<std::size_t>(i)];
            chats.listed.push_back({item.id, item.chatID, sources.title(item)});
        }
        out.emplace(keys[b], std::move(chats));
    }
    return out;
}

std::map<std::string, SidebarFolderChats> openFolders(const HomeOrganization& folders,
                                                      HomeModel& model) {
    return openFolders(folders, of(model));
}

std::optional<SidebarOpenThread> openThread(HomeModel& model) {
    if (!model.showsThread()) {
        return std::nullopt;
    }
    const auto selected = model.selected();
    if (!selected) {
        return std::nullopt;
    }
    return SidebarOpenThread{selected->id, selected->chatID};
}

} // namespace torvane::home::HomeFolderSidebarFolders
