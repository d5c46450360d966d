// The Home log's pure rules as tables: the hover icons of a card, the folder slot and the title's
// fade, a card's per-draw values, the log's type and row layout, the day picker's calendar, the
// day log's headings and groups, the saved and scheduled lists, the narrowing and empty-state
// words, the message tools' menu and texts, the suggestion status line, the dock's dismissal map,
// and the log's list model applying a new list row by row.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/log/HomeLogCalendar.h"
#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/home/log/HomeLogEntries.h"
#include "Torvane/home/log/HomeLogLayout.h"
#include "Torvane/home/log/HomeLogListModel.h"
#include "Torvane/home/log/HomeLogTools.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;

namespace {

using contracts::SuggestionClose;
using contracts::SuggestionPhase;
using State = SuggestionActionState;

Instant at(const char* text) {
    return homeDate(text);
}

contracts::Suggestion suggestion(bool canRun, std::optional<SuggestionClose> close,
                                 SuggestionPhase phase = SuggestionPhase::shown) {
    contracts::Suggestion s;
    s.id = "s";
    s.title = "Book the table";
    s.state.canRun = canRun;
    s.state.close = close;
    s.state.phase = phase;
    return s;
}

HomeLogRow row(const char* id, const char* start) {
    HomeItem item;
    item.id = id;
    item.chatID = id;
    return {std::make_shared<const HomeItem>(std::move(item)), at(start), std::nullopt};
}

std::vector<std::string> ids(const std::vector<HomeLogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) {
        out.push_back(e.id());
    }
    return out;
}

std::vector<std::string> symbols(const std::vector<HomeActionIcons::IconShows>& icons) {
    std::vector<std::string> out;
    for (const auto& i : icons) {
        out.push_back(i.symbol + (i.enabled ? "" : " (off)"));
    }
    return out;
}

HomeLogEntries::DayLog dayLog(const char* now, bool narrowing = false) {
    return {at(now), QTimeZone::utc(), narrowing, {}, {}};
}

} // namespace

// ---- action icons ------------------------------------------------------------------------------

TEST(HomeLogRulesTest, IconCountAndRowWidth) {
    EXPECT_EQ(HomeActionIcons::count(std::nullopt), 3);
    EXPECT_EQ(HomeActionIcons::count(suggestion(false, SuggestionClose::reject)), 2);
    EXPECT_EQ(HomeActionIcons::count(suggestion(true, SuggestionClose::reject)), 3);
    EXPECT_EQ(HomeActionIcons::count(suggestion(false, std::nullopt)), 3);
    struct Case {
        int count;
        double zoom;
        double width;
    };
    for (const auto& c : {Case{3, 1, 77}, Case{3, 1.5, 104}, Case{2, 1, 47}, Case{1, 2, 35}}) {
        EXPECT_DOUBLE_EQ(HomeActionIcons::width(c.count, c.zoom), c.width)
            << c.count << " at " << c.zoom;
    }
}

TEST(HomeLogRulesTest, WhichIconsACardOrAMessageShows) {
    using Input = HomeActionIcons::RowInput;
    struct Case {
        const char* name;
        Input input;
        std::vector<std::string> shown;
    };
    Input chatCard{.saves = true, .card = true, .hasChat = true};
    Input archived = chatCard;
    archived.isHidden = true;
    Input running = chatCard;
    running.isRunning = true;
    Input saved = chatCard;
    saved.isSaved = true;
    Input dock = chatCard;
    dock.hasDock = true;
    dock.railDismissalVersion = "v2";
    Input dockNoVersion = dock;
    dockNoVersion.railDismissalVersion.reset();
    Input noChatDock{.saves = true, .card = true, .hasDock = true, .railDismissalVersion = "v1"};
    Input noChat{.saves = true, .card = true};
    Input canRun = chatCard;
    canRun.suggestion = suggestion(true, SuggestionClose::reject);
    canRun.actionState = State::execute;
    Input cannotRun = chatCard;
    cannotRun.suggestion = suggestion(false, SuggestionClose::reject);
    Input checking = canRun;
    checking.actionState = State::checkingAccess;
    Input walkthrough = checking;
    walkthrough.walkthrough = true;
    Input dismissing = canRun;
    dismissing.isDismissing = true;
    Input message{.hasChat = true, .hasShareID = true, .sharesChat = true};
    Input messageNoShare{.hasChat = true};
    const std::vector<Case> cases = {
        {"a chat card in the log", chatCard, {"ellipsis", "archivebox", "bookmark"}},
        {"an archived chat", archived, {"ellipsis", "tray.and.arrow.up", "bookmark"}},
        {"a running chat", running, {"ellipsis", "archivebox (off)", "bookmark"}},
        {"a saved chat", saved, {"ellipsis", "archivebox", "bookmark.fill"}},
        {"beside a dock", dock, {"ellipsis", "xmark", "bookmark"}},
        {"beside a dock, no version", dockNoVersion, {"ellipsis", "xmark (off)", "bookmark"}},
        {"no chat beside a dock", noChatDock, {"ellipsis", "xmark"}},
        {"no chat, no dock", noChat, {"ellipsis"}},
        {"an open suggestion that runs", canRun, {"ellipsis", "checkmark", "xmark"}},
        {"one that cannot run", cannotRun, {"ellipsis", "xmark"}},
        {"checking access", checking, {"ellipsis", "checkmark (off)", "xmark (off)"}},
        {"the walkthrough's, checking", walkthrough, {"ellipsis", "checkmark", "xmark"}},
        {"while dismissing", dismissing, {"ellipsis", "checkmark (off)", "xmark (off)"}},
        {"a message sharing the chat",
         message,
         {"ellipsis", "square.and.arrow.up", "exclamationmark.bubble"}},
        {"a message without a share", messageNoShare, {"ellipsis", "exclamationmark.bubble"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(symbols(HomeActionIcons::icons(c.input)), c.shown) << c.name;
    }
    const auto share = HomeActionIcons::icons(message)[1];
    EXPECT_EQ(share.tooltip, "Share chat");
    const auto feedback = HomeActionIcons::icons(message)[2];
    EXPECT_EQ(feedback.accessibleName, "Send feedback about this message");
    const auto dismiss = HomeActionIcons::icons(canRun)[2];
    EXPECT_EQ(dismiss.tooltip, "Dismiss");
    EXPECT_EQ(dismiss.accessibleName, "Dismiss suggestion");
}

TEST(HomeLogRulesTest, IconColour) {
    struct Case {
        bool isOn, tints, enabled, hovered;
        const char* role;
    };
    for (const auto& c :
         {Case{true, true, true, false, "accent"}, Case{true, false, true, false, "primary"},
          Case{false, false, true, true, "primary"}, Case{false, false, true, false, "secondary"},
          Case{false, false, false, true, "tertiary"}}) {
        EXPECT_EQ(HomeActionIcons::colorRole(c.isOn, c.tints, c.enabled, c.hovered), c.role);
    }
}

// ---- folder slot, fade and card ----------------------------------------------------------------

TEST(HomeLogRulesTest, FolderSlotPlacesTheChip) {
    struct Case {
        double after, before, chip, x;
    };
    for (const auto& c : {Case{100, 300, 80, 100}, Case{250, 300, 80, 220}, Case{50, 60, 80, 0}}) {
        EXPECT_DOUBLE_EQ(HomeFolderSlot::offset(c.after, c.before, c.chip), c.x)
            << c.after << "/" << c.before;
    }
    EXPECT_EQ(HomeFolderSlot::size(std::nullopt, 100, std::pair{80.0, 20.0}),
              (std::pair{180.0, 20.0}));
    EXPECT_EQ(HomeFolderSlot::size(400, 100, std::pair{80.0, 20.0}), (std::pair{400.0, 20.0}));
    EXPECT_EQ(HomeFolderSlot::size(std::nullopt, 100, std::nullopt), (std::pair{100.0, 0.0}));
}

TEST(HomeLogRulesTest, CoverFadeStops) {
    EXPECT_EQ(HomeCoverFade::stops(300, 0), (HomeCoverFade::Stops{300, 0, 0}));
    EXPECT_EQ(HomeCoverFade::stops(300, 40), (HomeCoverFade::Stops{236, 24, 40}));
}

TEST(HomeLogRulesTest, CardLayout) {
    using In = HomeLogCardLayout::Input;
    // A 400-wide title line with three icons (77 wide) at zoom 1: icons start at 323.
    const In rest{.titleLineWidth = 400, .titleTextWidth = 350, .iconsWidth = 77};
    {
        const auto out = HomeLogCardLayout::layout(rest);
        EXPECT_FALSE(out.active);
        EXPECT_DOUBLE_EQ(out.covered, 0);
        EXPECT_EQ(out.titleWidth, 350);
        EXPECT_DOUBLE_EQ(out.titleInset, 42);
    }
    {
        auto in = rest;
        in.hovered = true;
        const auto out = HomeLogCardLayout::layout(in);
        EXPECT_TRUE(out.active);
        // min(350, 400) − (323 − 12)
        EXPECT_DOUBLE_EQ(out.covered, 39);
    }
    {
        // Scrolling: no icons, no cover.
        auto in = rest;
        in.rowHovered = true;
        in.scrolling = true;
        EXPECT_DOUBLE_EQ(HomeLogCardLayout::layout(in).covered, 0);
    }
    {
        // A short title is not faded.
        auto in = rest;
        in.hovered = true;
        in.titleTextWidth = 200;
        EXPECT_DOUBLE_EQ(HomeLogCardLayout::layout(in).covered, 0);
    }
    {
        // Pane closed with a proposed folder: the title ends a gap before it, uncovered.
        auto in = rest;
        in.folderCase = true;
        in.hasProposal = true;
        in.folderWidth = 100;
        const auto out = HomeLogCardLayout::layout(in);
        EXPECT_TRUE(out.slotVisible);
        EXPECT_EQ(out.titleWidth, 311 - 100 - 8);
        EXPECT_DOUBLE_EQ(out.covered, 0);
        EXPECT_TRUE(out.rises);
    }
    {
        // Pane open: the proposal shows only under the pointer, collapsed unless on it.
        auto in = rest;
        in.folderCase = true;
        in.hasProposal = true;
        in.threadPaneShows = true;
        EXPECT_FALSE(HomeLogCardLayout::layout(in).slotVisible);
        EXPECT_TRUE(HomeLogCardLayout::layout(in).collapsed);
        in.hovered = true;
        in.folderHovered = true;
        EXPECT_TRUE(HomeLogCardLayout::layout(in).slotVisible);
        EXPECT_FALSE(HomeLogCardLayout::layout(in).collapsed);
    }
    {
        // Just filed: visible, and the morning-brief mark rises.
        auto in = rest;
        in.folderCase = true;
        in.justFiled = true;
        const auto out = HomeLogCardLayout::layout(in);
        EXPECT_TRUE(out.slotVisible);
        EXPECT_TRUE(out.rises);
    }
    {
        // Not measured yet: no limit.
        auto in = rest;
        in.titleLineWidth = 0;
        EXPECT_FALSE(HomeLogCardLayout::layout(in).titleWidth);
    }
}

// ---- type and rows -----------------------------------------------------------------------------

TEST(HomeLogRulesTest, HalfLeadingDimmingAndTitleColour) {
    EXPECT_DOUBLE_EQ(HomeLogType::halfLeading(13, 16), 1.0); // ceil(17.94) = 18
    EXPECT_DOUBLE_EQ(HomeLogType::halfLeading(13, 20), 0.0);
    Meeting ended;
    ended.endedAt = at("2026-03-01T10:00:00Z");
    Meeting offer;
    offer.isOffer = true;
    offer.endedAt = ended.endedAt;
    const Meeting live;
    struct Case {
        bool unread;
        std::optional<Meeting> meeting;
        double opacity;
    };
    for (const auto& c :
         {Case{true, std::nullopt, 1.0}, Case{false, std::nullopt, 0.65}, Case{false, offer, 1.0},
          Case{false, live, 1.0}, Case{false, ended, 0.65}, Case{true, ended, 1.0}}) {
        EXPECT_DOUBLE_EQ(HomeLogType::readDimming(c.unread, c.meeting), c.opacity);
    }
    EXPECT_EQ(HomeLogType::titleColor(true), QColor::fromRgbF(1, 1, 1, 0.88f));
    EXPECT_EQ(HomeLogType::titleColor(false), QColor::fromRgbF(0, 0, 0, 0.86f));
}

TEST(HomeLogRulesTest, RowLayout) {
    // The card's first baseline is 10 lower than the time's: the time drops by 10.
    int measured = 0;
    const auto measure = [&](std::size_t i, double) {
        ++measured;
        return i == 0 ? HomeRowLayout::Child{40, 22} : HomeRowLayout::Child{16, 12};
    };
    const auto placed = HomeRowLayout::place(400, 1, 17, 3, measure);
    EXPECT_EQ(placed.widths, (std::vector<double>{323, 57}));
    EXPECT_EQ(placed.drops, (std::vector<double>{0, 10}));
    EXPECT_DOUBLE_EQ(placed.height, 57); // max(40 + 17, 10 + 16)
    EXPECT_EQ(measured, 2) << "a third child is never measured";
    EXPECT_EQ(HomeRowLayout::place(60, 1, 17, 2, measure).widths, (std::vector<double>{0, 57}));
    EXPECT_EQ(HomeRowLayout::place(400, 2, 34, 2, measure).widths,
              (std::vector<double>{400 - 114 - 40, 114}));
}

// ---- calendar ----------------------------------------------------------------------------------

TEST(HomeLogRulesTest, CalendarWeeks) {
    struct Case {
        QDate month;
        Qt::DayOfWeek first;
        std::size_t rows;
        int lead;
    };
    // February 2026 starts on a Sunday: four rows from Sunday, five from Monday.
    for (const auto& c :
         {Case{QDate(2026, 2, 1), Qt::Sunday, 4, 0}, Case{QDate(2026, 2, 1), Qt::Monday, 5, 6},
          Case{QDate(2026, 8, 1), Qt::Sunday, 6, 6}, Case{QDate(2026, 12, 18), Qt::Monday, 5, 1}}) {
        const auto weeks = HomeLogCalendar::weeks(c.month, c.first);
        ASSERT_EQ(weeks.size(), c.rows) << c.month.toString().toStdString();
        int lead = 0;
        while (!weeks[0][std::size_t(lead)]) {
            ++lead;
        }
        EXPECT_EQ(lead, c.lead);
        EXPECT_EQ(*weeks[0][std::size_t(lead)], HomeLogCalendar::monthStart(c.month));
        for (const auto& w : weeks) {
            EXPECT_EQ(w.size(), 7u);
        }
    }
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto monday = HomeLogCalendar::weekdaySymbols(english, Qt::Monday);
    EXPECT_EQ(monday.front(), english.standaloneDayName(1, QLocale::NarrowFormat));
    EXPECT_EQ(monday.back(), english.standaloneDayName(7, QLocale::NarrowFormat));
}

TEST(HomeLogRulesTest, CalendarModelMonthsAndToday) {
    HomeLogCalendarModel calendar;
    calendar.setToday(QDate(2026, 12, 18));
    calendar.setSelected(QDate(2026, 12, 18));
    EXPECT_FALSE(calendar.canGoNext());
    EXPECT_FALSE(calendar.todayEnabled());
    calendar.shift(-1);
    EXPECT_EQ(calendar.month(), QDate(2026, 11, 1));
    EXPECT_TRUE(calendar.canGoNext());
    EXPECT_EQ(calendar.selected(), QDate(2026, 12, 18)) << "moving months keeps the day";
    calendar.setSelected(QDate(2026, 3, 9));
    EXPECT_EQ(calendar.month(), QDate(2026, 3, 1));
    EXPECT_TRUE(calendar.todayEnabled());
    EXPECT_TRUE(calendar.isFuture(QDate(2026, 12, 19)));
    EXPECT_FALSE(calendar.isFuture(QDate(2026, 12, 18)));
}

// ---- the day log -------------------------------------------------------------------------------

TEST(HomeLogRulesTest, DayIDs) {
    EXPECT_EQ(HomeLogEntries::dayID(at("1970-01-01T00:00:00Z")), "day-0");
    EXPECT_EQ(HomeLogEntries::dayID(at("2026-12-18T00:00:00Z")), "day-1797552000");
    EXPECT_EQ(HomeLogEntries::dayID(at("1969-12-31T00:00:00Z")), "day--86400");
    EXPECT_EQ(HomeLogEntries::dayID(
                  HomeLogEntries::startOfDay(at("2026-12-18T15:30:00Z"), QTimeZone::utc())),
              "day-1797552000");
}

TEST(HomeLogRulesTest, DayLogHeadingsAndGroups) {
    const auto utc = QTimeZone::utc();
    const auto today = at("2026-12-18T00:00:00Z");
    const auto yesterday = at("2026-12-17T00:00:00Z");
    {
        // No rows: only today, with the long date as detail.
        const auto e = HomeLogEntries::entries({}, dayLog("2026-12-18T15:00:00Z"));
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].heading()->title, "Today");
        EXPECT_EQ(e[0].heading()->detail, HomeLogEntries::longDate(today, utc));
    }
    {
        // Rows only yesterday: "Yesterday" then an empty "Today".
        const auto e = HomeLogEntries::entries({row("a", "2026-12-17T09:00:00Z")},
                                               dayLog("2026-12-18T15:00:00Z"));
        EXPECT_EQ(ids(e), (std::vector<std::string>{HomeLogEntries::dayID(yesterday), "a",
                                                    HomeLogEntries::dayID(today)}));
        EXPECT_EQ(e[0].heading()->title, "Yesterday");
        EXPECT_EQ(e[0].heading()->detail, HomeLogEntries::longDate(yesterday, utc));
    }
    {
        // A later day comes after today, titled by its date with no detail; equal starts keep
        // their order; the waiting chat goes last under "Needs you".
        auto log = dayLog("2026-12-18T15:00:00Z");
        log.waitsOnPerson = [](const HomeItem& i) { return i.id == "w"; };
        log.isUpcoming = [](const HomeItem& i) { return i.id == "u"; };
        const auto e = HomeLogEntries::entries(
            {row("later", "2026-12-20T09:00:00Z"), row("b", "2026-12-16T09:00:00Z"),
             row("w", "2026-12-10T09:00:00Z"), row("a", "2026-12-16T09:00:00Z"),
             row("u", "2026-12-19T09:00:00Z")},
            log);
        const auto later = at("2026-12-20T00:00:00Z");
        EXPECT_EQ(ids(e), (std::vector<std::string>{
                              HomeLogEntries::dayID(at("2026-12-16T00:00:00Z")), "b", "a",
                              HomeLogEntries::dayID(today), HomeLogEntries::dayID(later), "later",
                              "needs-you", "w"}));
        EXPECT_EQ(e[4].heading()->title, HomeLogEntries::longDate(later, utc));
        EXPECT_FALSE(e[4].heading()->detail);
        EXPECT_EQ(e[6].heading()->title, "Needs you");
        EXPECT_FALSE(e[6].heading()->day);
    }
    {
        // Narrowed with rows: only the days that have rows.
        const auto e = HomeLogEntries::entries({row("a", "2026-12-17T09:00:00Z")},
                                               dayLog("2026-12-18T15:00:00Z", true));
        EXPECT_EQ(ids(e), (std::vector<std::string>{HomeLogEntries::dayID(yesterday), "a"}));
        // Narrowed without rows: today stays.
        EXPECT_EQ(HomeLogEntries::entries({}, dayLog("2026-12-18T15:00:00Z", true)).size(), 1u);
    }
}

TEST(HomeLogRulesTest, SavedAndScheduledLists) {
    const auto savedAt = [](const HomeItem& i) -> std::optional<Instant> {
        if (i.id == "late") {
            return at("2026-12-10T00:00:00Z");
        }
        if (i.id == "early") {
            return at("2026-12-01T00:00:00Z");
        }
        return std::nullopt;
    };
    const auto saved = HomeLogEntries::savedEntries({row("unknown", "2026-12-01T00:00:00Z"),
                                                     row("late", "2026-12-01T00:00:00Z"),
                                                     row("early", "2026-12-01T00:00:00Z")},
                                                    savedAt);
    EXPECT_EQ(ids(saved), (std::vector<std::string>{"saved", "early", "late", "unknown"}));
    EXPECT_EQ(saved[0].heading()->detail, "3 threads");
    EXPECT_EQ(HomeLogEntries::savedEntries({row("a", "2026-12-01T00:00:00Z")}, savedAt)[0]
                  .heading()
                  ->detail,
              "1 thread");
    EXPECT_FALSE(HomeLogEntries::savedEntries({}, savedAt)[0].heading()->detail);

    const auto scheduled = HomeLogEntries::scheduledEntries(
        {row("second", "2026-12-20T00:00:00Z"), row("first", "2026-12-19T00:00:00Z")});
    EXPECT_EQ(ids(scheduled), (std::vector<std::string>{"schedule", "first", "second"}));
    EXPECT_EQ(scheduled[0].heading()->detail, "2 upcoming");
    EXPECT_EQ(
        HomeLogEntries::scheduledEntries({row("a", "2026-12-20T00:00:00Z")})[0].heading()->detail,
        "1 upcoming");
}

TEST(HomeLogRulesTest, NarrowingAndEmptyStateWords) {
    EXPECT_FALSE(HomeLogEntries::narrowing(false, "tea", "", 0));
    EXPECT_EQ(HomeLogEntries::narrowing(true, "tea", "", 0), "Matching \u201ctea\u201d");
    EXPECT_EQ(HomeLogEntries::narrowing(true, "tea", "Including archived", 1),
              "Matching \u201ctea\u201d \u00b7 Including archived");
    EXPECT_FALSE(HomeLogEntries::narrowing(true, "", "", 0));
    EXPECT_EQ(HomeLogEntries::detailLine("Friday, December 18", "Matching \u201ctea\u201d"),
              "Friday, December 18 \u00b7 Matching \u201ctea\u201d");
    EXPECT_EQ(HomeLogEntries::detailLine(std::nullopt, std::nullopt), "");

    using In = HomeLogEntries::EmptyInput;
    const int saved = int(HomeModel::List::saved);
    const int scheduled = int(HomeModel::List::scheduled);
    struct Case {
        In input;
        HomeLogEmpty empty;
    };
    const std::vector<Case> cases = {
        {{"tea"}, {"No matches", "Try different words or filters"}},
        {{"", true}, {"No matches", "Try different words or filters"}},
        {{"", false, saved}, {"Nothing saved yet", "Chats you save for later show up here"}},
        {{"", false, scheduled},
         {"Nothing scheduled", "Your reminders and routines show up here before they run"}},
        {{"", false, 0, true},
         {"Nothing in this folder", "Move chats here, or let Torvane file them"}},
        {{"", false, 0, false, true}, {"Nothing yet today", "Turn on Torvane for suggestions"}},
        {{"", false, 0, false, false},
         {"Nothing yet today", "Your chats and Torvane's suggestions show up here"}},
        {{}, {"Nothing yet today", "Your chats and Torvane's suggestions show up here"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeLogEntries::empty(c.input), c.empty) << c.empty.detail;
    }
}

TEST(HomeLogRulesTest, NeighbourAndNearestDays) {
    const std::vector<Instant> days = {at("2026-12-10T00:00:00Z"), at("2026-12-12T00:00:00Z"),
                                       at("2026-12-18T00:00:00Z")};
    EXPECT_EQ(HomeLogEntries::nearestDay(days, at("2026-12-11T00:00:00Z")), days[0])
        << "the earlier of two as near";
    EXPECT_EQ(HomeLogEntries::nearestDay(days, at("2026-12-16T00:00:00Z")), days[2]);
    EXPECT_FALSE(HomeLogEntries::nearestDay({}, days[0]));
    EXPECT_FALSE(HomeLogEntries::previousDay(days, days[0]));
    EXPECT_EQ(HomeLogEntries::previousDay(days, days[2]), days[1]);
    EXPECT_FALSE(HomeLogEntries::nextDay(days, days[2]));
    EXPECT_EQ(HomeLogEntries::nextDay(days, days[0]), days[1]);
}

TEST(HomeLogRulesTest, SpokenTime) {
    const auto utc = QTimeZone::utc();
    const auto now = at("2026-12-18T10:00:00Z");
    EXPECT_EQ(spokenTime(at("2026-12-19T09:05:00Z"), now, utc).rfind("Tomorrow at 9:05", 0), 0u);
    EXPECT_EQ(spokenTime(at("2026-12-18T21:00:00Z"), now, utc).rfind("Today at 9:00", 0), 0u);
    EXPECT_EQ(
        spokenTime(at("2027-01-08T09:05:00Z"), now, utc).rfind("Friday, January 8, 2027 at", 0),
        0u);
}

// ---- message tools -----------------------------------------------------------------------------

TEST(HomeLogRulesTest, MessageToolsMenu) {
    using In = MessageToolsRules::MenuInput;
    const auto labels = [](const In& in) {
        std::vector<std::string> out;
        for (const auto& m : MessageToolsRules::menu(in)) {
            out.push_back(m.divider ? "—" : m.label + (m.enabled ? "" : " (off)"));
        }
        return out;
    };
    struct Case {
        const char* name;
        In input;
        std::vector<std::string> items;
    };
    In card{.suggestion = suggestion(true, SuggestionClose::reject),
            .besideIcons = true,
            .hasChat = true};
    In plainCard{.besideIcons = true, .hasChat = true};
    In row{.suggestion = suggestion(true, std::nullopt),
           .hides = true,
           .besideIcons = true,
           .hasChat = true,
           .actionState = State::execute};
    In strip{.suggestion = suggestion(true, SuggestionClose::reject),
             .hides = true,
             .hasChat = true,
             .hasEditID = true,
             .hasShareID = true,
             .actionState = State::checkingAccess};
    In noChat{.hides = true, .hasEditID = true};
    In runningCard = plainCard;
    runningCard.archives = true;
    runningCard.isRunning = true;
    const std::vector<Case> cases = {
        {"a card with a closable suggestion",
         card,
         {"Copy message", "Save for later", "Archive thread", "Delete thread\u2026", "—",
          "Send feedback\u2026"}},
        {"a plain card",
         plainCard,
         {"Copy message", "Delete thread\u2026", "—", "Send feedback\u2026"}},
        {"a plain row, a suggestion that is not closable",
         row,
         {"Run suggestion", "—", "Copy message", "Archive thread", "Delete thread\u2026"}},
        {"the strip",
         strip,
         {"Run suggestion (off)", "Dismiss suggestion (off)", "—", "Copy message", "Edit message",
          "Delete message\u2026", "Archive thread", "Delete thread\u2026", "—",
          "Send feedback\u2026", "Share message\u2026"}},
        {"no chat",
         noChat,
         {"Copy message", "Edit message", "Delete message\u2026", "—", "Send feedback\u2026"}},
        {"a running card beside a dock",
         runningCard,
         {"Copy message", "Archive thread (off)", "Delete thread\u2026", "—",
          "Send feedback\u2026"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labels(c.input), c.items) << c.name;
    }
    In group = noChat;
    group.copiesGroup = true;
    EXPECT_EQ(labels(group)[0], "Copy messages");
    EXPECT_EQ(MessageToolsRules::shareLabel(true, true), "Share chat");
    EXPECT_EQ(MessageToolsRules::shareLabel(false, true), "Share messages");
    EXPECT_EQ(MessageToolsRules::shareLabel(false, false), "Share message");
}

TEST(HomeLogRulesTest, DeletionsLabelsAndAttempts) {
    const MessageDeletion message{MessageDeletion::Message{"m1"}};
    const MessageDeletion thread{MessageDeletion::Thread{}};
    EXPECT_EQ(message.title(), "Delete this message?");
    EXPECT_EQ(thread.title(), "Delete this thread?");
    EXPECT_EQ(thread.detail(), "What it made goes with it, and its share links stop working. "
                               "This can\u2019t be undone.");
    contracts::RevisionEntry run1;
    run1.kind = contracts::FluffyKind::execution;
    run1.executionId = "e1";
    contracts::RevisionEntry run2 = run1;
    run2.executionId = "e2";
    contracts::RevisionEntry revision;
    revision.kind = contracts::FluffyKind::suggestion;
    EXPECT_EQ(MessageToolsRules::attemptID({run1, run2, revision}), "e2");
    EXPECT_FALSE(MessageToolsRules::attemptID({revision}));
    EXPECT_EQ(MessageToolsRules::runLabel(State::checkingAccess), "Check access to run suggestion");
    EXPECT_EQ(MessageToolsRules::runLabel(State::grantAccess), "Grant access to run suggestion");
    EXPECT_EQ(MessageToolsRules::runLabel(State::executing), "Run suggestion");
    for (const auto& [phase, label] :
         std::vector<std::pair<SuggestionPhase, std::optional<std::string>>>{
             {SuggestionPhase::rejected, "Dismissed"},
             {SuggestionPhase::expired, "Expired"},
             {SuggestionPhase::accepted, std::nullopt},
             {SuggestionPhase::hidden, std::nullopt},
             {SuggestionPhase::ran, std::nullopt},
             {SuggestionPhase::shown, std::nullopt}}) {
        EXPECT_EQ(MessageToolsRules::inactiveLabel(suggestion(false, std::nullopt, phase)), label);
    }
    EXPECT_TRUE(MessageToolsRules::stripVisible(true, false, false, false));
    EXPECT_FALSE(MessageToolsRules::stripVisible(true, true, false, false));
    EXPECT_FALSE(MessageToolsRules::stripVisible(true, false, true, false));
    EXPECT_FALSE(MessageToolsRules::stripVisible(true, false, false, true));
}

TEST(HomeLogRulesTest, SuggestionStatusLine) {
    using S = MessageToolsRules::Status;
    const std::optional<std::string> access = "Torvane needs your calendar";
    contracts::RevisionEntry run;
    run.kind = contracts::FluffyKind::execution;
    struct Case {
        SuggestionPhase phase;
        std::optional<std::string> access;
        std::vector<contracts::RevisionEntry> entries;
        S status;
    };
    const std::vector<Case> cases = {
        {SuggestionPhase::rejected, std::nullopt, {}, {"Dismissed", "xmark", std::nullopt}},
        {SuggestionPhase::ran, access, {}, {"Accepted", "checkmark", access}},
        {SuggestionPhase::expired, std::nullopt, {}, {"Expired", "", std::nullopt}},
        {SuggestionPhase::shown, access, {}, {std::nullopt, "", access}},
        {SuggestionPhase::shown, std::nullopt, {}, {}},
        {SuggestionPhase::shown, access, {run}, {}},
    };
    for (const auto& c : cases) {
        const auto s = MessageToolsRules::status(suggestion(false, std::nullopt, c.phase),
                                                 c.entries, c.access);
        EXPECT_EQ(s, c.status);
    }
    EXPECT_TRUE(
        MessageToolsRules::status(suggestion(false, std::nullopt), {}, std::nullopt).empty());
}

// ---- the dock's dismissal map ------------------------------------------------------------------

TEST(HomeLogRulesTest, DismissalsAreWrittenWholeAndPruned) {
    QTemporaryDir dir;
    identity::UserDefaults defaults(dir.filePath("defaults.ini"));
    // Any other shape than a map of texts reads as no dismissal at all.
    for (const char* stored : {R"({"gone":"v1","kept":"v3","odd":7})", R"(["v1"])", "not json"}) {
        defaults.set(HomeLogDismissals::key, stored);
        EXPECT_TRUE(HomeLogDismissals(defaults).versions().empty()) << stored;
    }
    defaults.set(HomeLogDismissals::key, R"({"gone":"v1","kept":"v3"})");
    HomeLogDismissals map(defaults);
    EXPECT_EQ(map.versions().size(), 2u);

    map.dismiss("a", "v1", {"a", "kept"});
    EXPECT_EQ(map.versions(), (std::map<std::string, std::string>{{"a", "v1"}, {"kept", "v3"}}));
    map.dismiss("a", "v2", {"a", "kept"});
    EXPECT_EQ(map.versions().at("a"), "v2") << "a second dismissal overwrites";
    EXPECT_EQ(map.versions().at("kept"), "v3");

    HomeLogDismissals reread(defaults);
    EXPECT_EQ(reread.versions(), map.versions());
    EXPECT_FALSE(reread.prune({"a", "kept"}));
    EXPECT_TRUE(reread.prune({"kept"}));
    EXPECT_EQ(HomeLogDismissals(defaults).versions(),
              (std::map<std::string, std::string>{{"kept", "v3"}}));
}

// ---- the list model ----------------------------------------------------------------------------

TEST(HomeLogRulesTest, ListModelAppliesChangesByRow) {
    const auto drawn = [](const char* id, const char* title) {
        HomeLogDrawn d{{row(id, "2026-12-18T09:00:00Z")}, {}, false, {}, false, false};
        d.shows.title = title;
        return d;
    };
    const auto heading = [](const char* id) {
        return HomeLogDrawn{
            {HomeLogHeading{id, id, std::nullopt, std::nullopt}}, {}, false, {}, false, false};
    };
    HomeLogListModel list;
    list.setEntries({heading("h"), drawn("a", "A"), drawn("b", "B"), drawn("c", "C")});
    EXPECT_EQ(list.lastChanges().inserted, 4);

    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    // The same list: nothing is told.
    EXPECT_FALSE(
        list.setEntries({heading("h"), drawn("a", "A"), drawn("b", "B"), drawn("c", "C")}));
    EXPECT_EQ(changed.count(), 0);
    // A row whose item changed in a way the row does not draw is not told either.
    auto quiet = drawn("b", "B");
    quiet.entry = {[] {
        auto r = row("b", "2026-12-18T09:00:00Z");
        auto changed = *r.item;
        changed.text = "other text";
        r.item = std::make_shared<const HomeItem>(std::move(changed));
        return r;
    }()};
    EXPECT_FALSE(list.setEntries({heading("h"), drawn("a", "A"), quiet, drawn("c", "C")}));
    // One title: one row changed. A move, a removal and an insertion.
    list.setEntries({heading("h"), drawn("a", "A"), drawn("b", "B2"), drawn("c", "C")});
    EXPECT_EQ(list.lastChanges().changed, 1);
    EXPECT_EQ(list.lastChanges().measured(), 1);
    list.setEntries({heading("h"), drawn("c", "C"), drawn("a", "A"), drawn("d", "D")});
    const auto c = list.lastChanges();
    EXPECT_EQ(c.removed, 1);
    EXPECT_EQ(c.moved, 1);
    EXPECT_EQ(c.inserted, 1);
    EXPECT_EQ(c.changed, 0);
    EXPECT_EQ(reset.count(), 0) << "never rebuilt whole";
    std::vector<QString> order;
    for (int i = 0; i < list.rowCount(); ++i) {
        order.push_back(list.data(list.index(i), HomeLogListModel::EntryIdRole).toString());
    }
    EXPECT_EQ(order, (std::vector<QString>{"h", "c", "a", "d"}));
    EXPECT_EQ(list.indexOf("d"), 3);
}
