#pragma once
// Which chats each open folder of the sidebar lists: for every open folder (and "Other" when
// open) the Home's items in it, after the Home's filters and without scheduled items still to
// come, newest first by their latest revisit, cut to the number the folder shows, with the
// folder's whole count beside them. The Home's search plays no part.
//
// The Home's items are read only when some folder is open, and once for all open folders: one
// pass files each item under its folder's key. Only the shown chats are made into records.
//
// GUI thread only.

#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/home/folders/SidebarRecords.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

class HomeModel;

namespace HomeFolderSidebarFolders {

// What the computation reads of the Home.
struct Sources {
    // The Home's items in its order.
    std::function<const HomeItemList&()> items;
    // The item passes the Home's filters and is not a scheduled item still to come.
    std::function<bool(const HomeItem&)> shows;
    // The date the item is listed under: the later of its own and its latest revisit's.
    std::function<Instant(const HomeItem&)> date;
    // Its title line as the Home log shows it.
    std::function<std::string(const HomeItem&)> title;
};
// The Home model's, for one computation: the filters are read once, with the first item.
Sources of(HomeModel& model);

// Keyed by folder id, and by "unfiled" for "Other"; one entry per open folder.
std::map<std::string, SidebarFolderChats> openFolders(const HomeOrganization& folders,
                                                      const Sources& sources);
std::map<std::string, SidebarFolderChats> openFolders(const HomeOrganization& folders,
                                                      HomeModel& model);

// Newest first by `date`; items of equal dates keep their order.
std::vector<const HomeItem*> listed(std::vector<const HomeItem*> items,
                                    const std::function<Instant(const HomeItem&)>& date);

// The item open in the thread pane; none while the pane is closed.
std::optional<SidebarOpenThread> openThread(HomeModel& model);

} // namespace HomeFolderSidebarFolders

} // namespace torvane::home
