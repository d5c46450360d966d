// The folder rules that need no host: records and the book in force, the palette, the texts,
// the settings record, the actions as the host reads them and their local effect, clipping and
// the words of a sort run.

#include "Torvane/home/folders/FolderActions.h"
#include "Torvane/home/folders/FolderPalette.h"
#include "Torvane/home/folders/FolderRecords.h"
#include "Torvane/home/folders/FolderSettings.h"
#include "Torvane/home/folders/HomeFolderCopy.h"
#include "Torvane/home/folders/HomeOrganization.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace torvane::home::organization {
namespace {

namespace copy = HomeFolderCopy;

Folder folder(std::string id, std::string name, std::int64_t color = 5,
              std::optional<std::string> description = std::nullopt) {
    return Folder{std::move(id), std::move(name), color, std::move(description)};
}

std::vector<Folder> colored(std::vector<std::int64_t> colors) {
    std::vector<Folder> out;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        out.push_back(folder("f" + std::to_string(i), "F" + std::to_string(i), colors[i]));
    }
    return out;
}

boost::json::value json(const runtime::JSONValue& value) {
    return boost::json::parse(value.text());
}

// ---- records --------------------------------------------------------------------------------

TEST(FolderRecords, BookFromTheHostsRecord) {
    contracts::HomeFolderBook record;
    record.folders = {folder("a", "Work", 3, "tasks").shared(), folder("b", "Home").shared()};
    record.folderOf = {{"c1", "a"}, {"c2", "gone"}};
    record.sure = {"c1", "c1", "c2"};
    record.autoFiled = {"c3"};
    record.classifiedFor = "sig";
    const auto book = Book::from(record);
    ASSERT_EQ(book.folders.size(), 2u);
    EXPECT_EQ(book.folders[0], folder("a", "Work", 3, "tasks"));
    EXPECT_EQ(book.sure, (std::set<std::string>{"c1", "c2"}));
    EXPECT_EQ(book.autoFiled, (std::set<std::string>{"c3"}));
    EXPECT_EQ(book.classifiedFor, "sig");
    EXPECT_EQ(book.folderOfChat("c1")->id, "a");
    EXPECT_EQ(book.folderOfChat("c2"), nullptr) << "filed under a folder the book lacks";
    EXPECT_EQ(book.folderOfChat(std::nullopt), nullptr);
    EXPECT_EQ(book.folder(std::nullopt), nullptr);
    EXPECT_EQ(folder("a", "Work", 3).shared().id, "a");
}

TEST(FolderRecords, SharedIdsFindTheEarlierFolder) {
    Book book;
    book.folders = {folder("x", "First"), folder("x", "Second")};
    EXPECT_EQ(book.folder(std::string("x"))->name, "First");
}

TEST(FolderRecords, RanAtReadsWholeSecondsWithAZoneOnly) {
    const struct {
        std::optional<std::string> text;
        bool reads;
    } cases[] = {
        {"2024-05-01T10:00:00Z", true},
        {"2024-05-01T12:00:00+02:00", true},
        {"2024-05-01T10:00:00.250Z", false},
        {"2024-05-01T10:00:00", false},
        {"yesterday", false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readRanAt(c.text).has_value(), c.reads) << c.text.value_or("(none)");
    }
}

TEST(FolderRecords, EnumerationsKeepTheirWordsAndWireValues) {
    EXPECT_EQ(label(FolderMode::manual), "Manual");
    EXPECT_EQ(label(FolderMode::auto_), "Auto");
    EXPECT_EQ(title(Assignment::auto_), "Auto file");
    EXPECT_EQ(note(Assignment::manual), "You file each chat to a folder.");
    EXPECT_EQ(suggestionsNote(Assignment::auto_), "Torvane suggests a folder if unsure.");
    EXPECT_EQ(suggestionsNote(Assignment::manual),
              "Torvane suggests a folder only when it's confident.");
    EXPECT_EQ(wire(FolderMode::auto_), contracts::HomeFolderMode::auto_);
    EXPECT_EQ(assignmentOf(contracts::HomeFolderMode::manual), Assignment::manual);
    EXPECT_EQ(sortKindOf(contracts::HomeFolderSortKind::unfiled), SortKind::unfiled);
    EXPECT_EQ(contracts::enumValue<FolderMode>("Auto"), std::nullopt) << "letter case counts";
}

// ---- palette --------------------------------------------------------------------------------

TEST(FolderPalette, NextColorFollowsTheOrderThenCounts) {
    const struct {
        std::vector<std::int64_t> used;
        std::int64_t next;
    } cases[] = {
        {{}, 5},
        {{5, 3}, 1},
        {{3}, 5},
        {{5, 5, 3}, 1},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 8}, 1},
        {{5, 3, 1, 6, 0, 4, 7, 2}, 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextColor(colored(c.used)), c.next) << c.used.size() << " folders";
    }
}

TEST(FolderPalette, ColoursByAppearance) {
    const Appearance dark{true, {}};
    const Appearance light{false, {}};
    EXPECT_EQ(folderColor(FolderPalette::earth, 0, dark), hex("c8644b"));
    EXPECT_EQ(folderColor(FolderPalette::earth, 0, light), hex("a94e37"));
    EXPECT_EQ(folderColor(FolderPalette::nord, 8, dark), hex("9aa5b8"));
    EXPECT_EQ(hex("c8644b"), QColor(200, 100, 75));
    EXPECT_EQ(hex("zz"), QColor(0, 0, 0)) << "an unreadable text is opaque black";
    EXPECT_EQ(colors(FolderPalette::finder, light).size(), paletteSize);
    // Scheme colours lean toward the accent; without one they are the standard colours.
    const Appearance accented{false, QColor(255, 255, 255)};
    EXPECT_NE(folderColor(FolderPalette::scheme, 5, accented),
              folderColor(FolderPalette::finder, 5, light));
    EXPECT_EQ(folderColor(FolderPalette::scheme, 5, light),
              folderColor(FolderPalette::finder, 5, light));
    EXPECT_EQ(label(FolderPalette::scheme), "Scheme");
    EXPECT_EQ(colorNames[8], "Gray");
}

// The host may send any integer as a colour: outside 0 to 8 the folder draws gray instead of
// reading past the palette.
TEST(FolderPalette, AnIndexOutsideThePaletteDrawsGray) {
    for (const auto palette : {FolderPalette::finder, FolderPalette::earth, FolderPalette::nord,
                               FolderPalette::scheme}) {
        for (const std::int64_t index : {std::int64_t{-1}, std::int64_t{9}, std::int64_t{1000},
                                         std::numeric_limits<std::int64_t>::min()}) {
            for (const bool dark : {false, true}) {
                const Appearance appearance{dark, QColor(0, 128, 255)};
                EXPECT_EQ(folderColor(palette, index, appearance),
                          folderColor(palette, fallbackColor, appearance))
                    << contracts::jsonString(palette) << " " << index;
            }
        }
    }
}

// ---- texts ----------------------------------------------------------------------------------

TEST(HomeFolderCopy, CountedTexts) {
    const struct {
        std::string got;
        std::string want;
    } cases[] = {
        {copy::Status::sortedUnfiled(4, 1, 1),
         "Filed 3 chats from Other into 1 folder. 1 stays in Other."},
        {copy::Status::sortedUnfiled(5, 2, 5), "None of the 5 chats in Other fit a folder."},
        {copy::Status::sortedUnfiled(1, 1, 1), "The chat in Other didn't fit a folder."},
        {copy::Status::sortedUnfiled(2, 1, 1),
         "Filed 1 chat from Other into 1 folder. 1 stays in Other."},
        {copy::Status::sorted(1, 1, 0), "Sorted 1 chat into 1 folder."},
        {copy::Status::sorted(12, 3, 2), "Sorted 12 chats into 3 folders. 2 stay in Other."},
        {copy::Status::sorted(0, 0, 0), "Sorted 0 chats into 0 folders."},
        {copy::Status::sorted(12, 3, 1), "Sorted 12 chats into 3 folders. 1 stays in Other."},
        {copy::Status::sortedUnfiled(6, 2, 1),
         "Filed 5 chats from Other into 2 folders. 1 stays in Other."},
        // More chats left in Other than the run looked at: none was filed, never "-1 chats".
        {copy::Status::sortedUnfiled(1, 0, 2), "The chat in Other didn't fit a folder."},
        {copy::Status::sortedUnfiled(3, 1, 5), "None of the 3 chats in Other fit a folder."},
        {copy::Status::summary(SortKind::firstRun, {4, 1, 1}),
         "Sorted 4 chats into 1 folder. 1 stays in Other."},
        {copy::Status::summary(SortKind::unfiled, {4, 1, 1}),
         "Filed 3 chats from Other into 1 folder. 1 stays in Other."},
        {copy::Confirm::body(SortKind::unfiled, 1).substr(0, 39),
         "Torvane will try to file the 1 chat in "},
        {copy::Confirm::body(SortKind::unfiled, 0).substr(0, 40),
         "Torvane will try to file the 0 chats in "},
        {copy::Sorting::filing(1, 1), "Sorting 1 of 1 chats\u2026"},
        {copy::Sorting::proposing(42), "Proposing folders for 42 chats\u2026"},
        {copy::Sorting::filingUnfiled(2, 9), "Sorted 2 of 9 chats in Other\u2026"},
        {copy::RemoveFolder::message(0), "It has no chats in it."},
        {copy::RemoveFolder::message(1), "Its chat will move to the Other folder."},
        {copy::RemoveFolder::message(7), "Its 7 chats will move to the Other folder."},
        {copy::RemoveFolder::title("Work"), "Remove \u201CWork\u201D?"},
        {copy::FolderRowMenu::describe(true), "Edit Description\u2026"},
        {copy::FolderRowMenu::describe(false), "Add Description\u2026"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.got, c.want);
    }
}

TEST(HomeFolderCopy, KindTexts) {
    using K = SortKind;
    // firstRun reads like resortAll wherever only Other has its own text.
    EXPECT_EQ(copy::Confirm::title(K::firstRun), copy::Confirm::title(K::resortAll));
    EXPECT_EQ(copy::Confirm::title(K::unfiled), "Sort chats in Other?");
    EXPECT_EQ(copy::Confirm::start(K::firstRun), "Re-sort all chats");
    EXPECT_EQ(copy::Status::failed(K::firstRun), "Couldn't sort past chats");
    EXPECT_EQ(copy::Status::failed(K::unfiled), "Couldn't sort Other");
    const struct {
        K kind;
        std::string title, running, done, leave;
    } cases[] = {
        {K::firstRun, "Organizing your chats\u2026", "Sorting past chats\u2026",
         "Your chats are in folders", "Organize Manually"},
        {K::resortAll, "Re-sorting all chats\u2026", "Re-sorting all chats\u2026",
         "All chats re-sorted", "Keep Current Folders"},
        {K::unfiled, "Sorting chats in Other\u2026", "Sorting chats in Other\u2026",
         "Chats in Other sorted", "Close"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(copy::Sorting::title(c.kind), c.title);
        EXPECT_EQ(copy::Status::running(c.kind), c.running);
        EXPECT_EQ(copy::Status::done(c.kind), c.done);
        EXPECT_EQ(copy::Failed::leave(c.kind), c.leave);
    }
    EXPECT_EQ(copy::Failed::title, "Couldn\u2019t sort your chats");
    EXPECT_EQ(copy::Choice::manualButton, "I\u2019ll make my own");
}

// ---- settings -------------------------------------------------------------------------------

TEST(FolderSettings, ReadingTheStoredObject) {
    FolderSettings defaults;
    const auto with = [&](auto change) {
        auto s = defaults;
        change(s);
        return s;
    };
    const struct {
        std::optional<std::string> stored;
        FolderSettings want;
    } cases[] = {
        {std::nullopt, defaults},
        {R"({"sidebarWidth":100})", defaults},
        {R"({"sidebarWidth":500})", with([](auto& s) { s.sidebarWidth = 380; })},
        {R"({"sidebarWidth":301.5})", with([](auto& s) { s.sidebarWidth = 301.5; })},
        {R"({"palette":"nord"})", with([](auto& s) { s.palette = FolderPalette::nord; })},
        {R"({"palette":"Nord"})", defaults},
        {R"({"palette":"plaid"})", defaults},
        {R"({"firstRunThreshold":0})", with([](auto& s) { s.firstRunThreshold = 0; })},
        {R"({"firstRunThreshold":-3})", with([](auto& s) { s.firstRunThreshold = -3; })},
        {R"({"enabled":false,"sidebarWidth":"x"})", defaults},
        {R"({"firstRunThreshold":2.5,"enabled":false})", defaults},
        {R"({"enabled":null,"sidebarShown":false})", with([](auto& s) { s.sidebarShown = false; })},
        {R"({"other":1,"showsSuggestions":false})",
         with([](auto& s) { s.showsSuggestions = false; })},
        {R"([1,2])", defaults},
        {R"(not json)", defaults},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderSettings::read(c.stored), c.want) << c.stored.value_or("(none)");
    }
}

TEST(FolderSettings, WritingHoldsTheSevenKeys) {
    FolderSettings s;
    s.palette = FolderPalette::scheme;
    s.sidebarWidth = 301.5;
    const auto stored = boost::json::parse(s.write()).as_object();
    EXPECT_EQ(stored.size(), 7u);
    EXPECT_EQ(stored.at("palette"), "scheme");
    EXPECT_EQ(stored.at("sidebarWidth").as_double(), 301.5);
    EXPECT_EQ(FolderSettings::read(s.write()), s);
}

// ---- actions --------------------------------------------------------------------------------

TEST(FolderActions, EachActionAsTheHostReadsIt) {
    const auto work = folder("F1", "Work", 5).shared();
    const struct {
        Action action;
        const char* json;
    } cases[] = {
        {action::CreateFolder{work, "c1"},
         R"({"type":"createFolder","folder":{"color":5,"id":"F1","name":"Work"},"chatId":"c1"})"},
        {action::CreateFolder{folder("F2", "Notes", 0, "what").shared(), std::nullopt},
         R"({"type":"createFolder","folder":{"color":0,"description":"what","id":"F2","name":"Notes"}})"},
        {action::RenameFolder{"F1", "Job"},
         R"({"type":"renameFolder","folderId":"F1","name":"Job"})"},
        {action::DescribeFolder{"F1", "x"},
         R"({"type":"describeFolder","folderId":"F1","description":"x"})"},
        {action::DescribeFolder{"F1", std::nullopt},
         R"({"type":"describeFolder","folderId":"F1"})"},
        {action::RecolorFolder{"F1", 7}, R"({"type":"recolorFolder","folderId":"F1","color":7})"},
        {action::RemoveFolder{"F1"}, R"({"type":"removeFolder","folderId":"F1"})"},
        {action::OrderFolders{{"b", "a"}}, R"({"type":"orderFolders","folderIds":["b","a"]})"},
        {action::FileChat{"c1", "F1"}, R"({"type":"fileChat","chatId":"c1","folderId":"F1"})"},
        {action::FileChat{"c1", std::nullopt}, R"({"type":"fileChat","chatId":"c1"})"},
        {action::DeclineFolder{"c1", "F1"},
         R"({"type":"declineFolder","chatId":"c1","folderId":"F1"})"},
        {action::SetEnabled{false}, R"({"type":"setEnabled","enabled":false})"},
        {action::SetAssignment{Assignment::manual},
         R"({"type":"setAssignment","assignment":"manual"})"},
        {action::SetFolderMode{FolderMode::auto_},
         R"({"type":"setFolderMode","folderMode":"auto"})"},
        {action::StartSort{SortKind::resortAll}, R"({"type":"startSort","kind":"resortAll"})"},
        {action::UndoSort{}, R"({"type":"undoSort"})"},
        {action::DismissSort{}, R"({"type":"dismissSort"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json(encode(c.action)), boost::json::parse(c.json)) << c.json;
    }
    const auto params =
        contracts::encode(actParameters({action::UndoSort{}, action::DismissSort{}}));
    EXPECT_EQ(params,
              boost::json::parse(R"({"actions":[{"type":"undoSort"},{"type":"dismissSort"}]})"));
}

Book sample() {
    Book b;
    b.folders = {folder("a", "Work", 5), folder("b", "Home", 3), folder("c", "Play", 1)};
    b.folderOf = {{"c1", "a"}, {"c2", "b"}};
    b.declinedFolders = {{"c3", "a"}, {"c4", "b"}};
    return b;
}

TEST(FolderActions, LocalEffectOnTheBook) {
    const auto ids = [](const Book& b) {
        std::string out;
        for (const auto& f : b.folders) {
            out += f.id;
        }
        return out;
    };
    const struct {
        const char* name;
        Action action;
        bool changes;
        std::function<void(const Book&)> check;
    } cases[] = {
        {"create appends and files", action::CreateFolder{folder("d", "New", 6).shared(), "c9"},
         true,
         [&](const Book& b) {
             EXPECT_EQ(ids(b), "abcd");
             EXPECT_EQ(b.folderOf.at("c9"), "d");
         }},
        {"create with a taken id", action::CreateFolder{folder("a", "Other name").shared(), "c9"},
         false, nullptr},
        {"create with a name in other letters files into the existing folder",
         action::CreateFolder{folder("d", "wORK").shared(), "c9"}, true,
         [&](const Book& b) {
             EXPECT_EQ(ids(b), "abc");
             EXPECT_EQ(b.folderOf.at("c9"), "a");
         }},
        {"create of a same-named folder without a chat",
         action::CreateFolder{folder("d", "HOME").shared(), std::nullopt}, false, nullptr},
        {"create of a same-named folder for a chat already there",
         action::CreateFolder{folder("d", "Work").shared(), "c1"}, false, nullptr},
        {"rename", action::RenameFolder{"b", "House"}, true,
         [](const Book& b) { EXPECT_EQ(b.folders[1].name, "House"); }},
        {"rename to the same name", action::RenameFolder{"b", "Home"}, false, nullptr},
        {"rename of a missing folder", action::RenameFolder{"z", "X"}, false, nullptr},
        {"describe", action::DescribeFolder{"a", "jobs"}, true,
         [](const Book& b) { EXPECT_EQ(b.folders[0].description, "jobs"); }},
        {"recolor", action::RecolorFolder{"c", 42}, true,
         [](const Book& b) { EXPECT_EQ(b.folders[2].color, 42); }},
        {"remove drops its filings and declines", action::RemoveFolder{"a"}, true,
         [&](const Book& b) {
             EXPECT_EQ(ids(b), "bc");
             EXPECT_FALSE(b.folderOf.contains("c1"));
             EXPECT_FALSE(b.declinedFolders.contains("c3"));
             EXPECT_TRUE(b.declinedFolders.contains("c4"));
         }},
        {"remove of a missing folder", action::RemoveFolder{"z"}, false, nullptr},
        {"order some first, the rest after in their order", action::OrderFolders{{"c", "zz", "c"}},
         true, [&](const Book& b) { EXPECT_EQ(ids(b), "cab"); }},
        {"order as it is", action::OrderFolders{{"a", "b"}}, false, nullptr},
        {"file", action::FileChat{"c9", "c"}, true,
         [](const Book& b) { EXPECT_EQ(b.folderOf.at("c9"), "c"); }},
        {"file into a missing folder", action::FileChat{"c9", "z"}, false, nullptr},
        {"file where it is", action::FileChat{"c1", "a"}, false, nullptr},
        {"take out of its folder", action::FileChat{"c1", std::nullopt}, true,
         [](const Book& b) { EXPECT_FALSE(b.folderOf.contains("c1")); }},
        {"take out a chat filed nowhere", action::FileChat{"c9", std::nullopt}, false, nullptr},
        {"decline replaces", action::DeclineFolder{"c3", "b"}, true,
         [](const Book& b) { EXPECT_EQ(b.declinedFolders.at("c3"), "b"); }},
        {"decline again", action::DeclineFolder{"c3", "a"}, false, nullptr},
        {"a setting edits no book", action::SetEnabled{false}, false, nullptr},
    };
    for (const auto& c : cases) {
        auto book = sample();
        EXPECT_EQ(applyToBook(book, c.action), c.changes) << c.name;
        if (c.changes && c.check) {
            c.check(book);
        }
        if (!c.changes) {
            EXPECT_EQ(book, sample()) << c.name;
        }
    }
}

// ---- clipping and sort words ----------------------------------------------------------------

TEST(FolderClip, NamesAndDescriptions) {
    const std::string name250 = std::string(199, 'a') + " " + std::string(50, 'b');
    const auto surrogate = std::string(199, 'a') + "\U0001F600" + "z"; // the pair spans 200-201
    const struct {
        std::string text;
        std::size_t limit;
        std::string want;
    } cases[] = {
        {"  Work \n", 200, "Work"},
        {"     ", 200, ""},
        {std::string(250, 'x'), 200, std::string(200, 'x')},
        {name250, 200, std::string(199, 'a')},
        {surrogate, 200, std::string(199, 'a')},
        {std::string(301, 'd'), 300, std::string(300, 'd')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clip(c.text, c.limit), c.want) << c.text.size();
    }
}

TEST(FolderSortRun, WordsAndPhases) {
    using F = contracts::HomeFolderSortFailure;
    EXPECT_EQ(words(F::noChats, "x"), "There are no chats to sort yet.");
    EXPECT_EQ(words(F::noFolders, std::nullopt), "Torvane didn't propose any folders. Try again.");
    EXPECT_EQ(words(F::tooFewFiled, std::nullopt),
              "File at least 3 chats into folders first, so Torvane can learn what goes where.");
    EXPECT_EQ(words(F::failed, std::nullopt), "Couldn\u2019t sort your chats");
    EXPECT_EQ(words(F::failed, "Out of tokens."), "Out of tokens.");
    EXPECT_EQ(words(std::nullopt, "Busy."), "Busy.");

    EXPECT_EQ(sortRunOf(std::nullopt), std::nullopt);
    auto sort = starting(SortKind::unfiled);
    EXPECT_EQ(sort.progress, 0.03);
    EXPECT_EQ(sortStepOf(sort), "Starting\u2026");
    auto run = sortRunOf(sort);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->kind, SortKind::unfiled);
    EXPECT_TRUE(std::holds_alternative<SortRun::Running>(run->phase));
    sort.phase = contracts::HomeFolderSortPhase::done; // no summary: three zeros
    EXPECT_EQ(sortRunOf(sort)->phase, SortRun::Phase(SortRun::Done{SortSummary{}}));
    sort.phase = contracts::HomeFolderSortPhase::failed;
    sort.failure = F::noChats;
    EXPECT_EQ(sortRunOf(sort)->phase,
              SortRun::Phase(SortRun::Failed{"There are no chats to sort yet."}));
    sort.step = contracts::HomeFolderSortStep::proposing;
    sort.total = 42;
    EXPECT_EQ(sortStepOf(sort), "Proposing folders for 42 chats\u2026");
    sort.step = contracts::HomeFolderSortStep::filing;
    sort.done = 3;
    EXPECT_EQ(sortStepOf(sort), "Sorting 3 of 42 chats\u2026");
}

TEST(FolderPrompt, Ids) {
    EXPECT_EQ(promptID(NewFolderPrompt{"c1"}), "new-folder-c1");
    EXPECT_EQ(promptID(NewFolderPrompt{}), "new-folder-");
    EXPECT_EQ(promptID(RenameFolderPrompt{"a"}), "rename-a");
    EXPECT_EQ(promptID(DescribeFolderPrompt{"a"}), "describe-a");
    EXPECT_EQ(promptID(RemoveFolderPrompt{"a"}), "remove-a");
}

} // namespace
} // namespace torvane::home::organization
