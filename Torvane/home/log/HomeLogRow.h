#pragma once
// One row of the Home log: the item, the moment it is filed under (which decides its day and its
// place in the day) and the one line shown under its title; and the phrase an upcoming item's
// row gives its show time.
//
// GUI thread only.

#include "Torvane/home/data/HomeItem.h"
#include "Torvane/home/data/HomeLogWords.h"

#include <QTimeZone>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

class HomeModel;

struct HomeLogRow {
    // Shared with the Home's items: the log's rows keep no copies of them.
    std::shared_ptr<const HomeItem> item;
    Instant start{};
    std::optional<std::string> preview;

    // The row of one item: an upcoming item is filed under its show time with that time spoken;
    // any other under its latest line, with that line's preview (or the person's own message).
    static HomeLogRow row(std::shared_ptr<const HomeItem> item, const HomeModel& model,
                          Instant now = std::chrono::time_point_cast<Instant::duration>(
                              std::chrono::system_clock::now()),
                          const QTimeZone& zone = QTimeZone::systemTimeZone());
    static HomeLogRow row(HomeItem item, const HomeModel& model,
                          Instant now = std::chrono::time_point_cast<Instant::duration>(
                              std::chrono::system_clock::now()),
                          const QTimeZone& zone = QTimeZone::systemTimeZone());
    // The later of the item's date and its latest line's date.
    static Instant startOf(const HomeItem& item, const std::optional<HomeRevisit>& latest);
    // The rows of the model's items that pass the filters, in the model's order.
    static std::vector<HomeLogRow> rows(HomeModel& model);
};

// A show time as a sentence starts it: "Today at 9:05 AM", "Tomorrow at 9:05 AM",
// "Yesterday at …", else the full date: "Friday, January 8, 2027 at 9:05 AM".
std::string spokenTime(Instant date, Instant now,
                       const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace torvane::home
