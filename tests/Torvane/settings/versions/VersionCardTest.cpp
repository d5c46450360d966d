// The version card, its keys, header and rows, the versions list with its "Copy as code" entry
// and the new-version sheet's rule, as tables over decoded statuses; then the card's commands on
// the pane's model through the real link to the stand-in host.

#include "Torvane/settings/versions/VersionCard.h"

#include "Torvane/contracts/RecordCoding.h"
#include "Torvane/settings/versions/VersionsList.h"
#include "Torvane/settings/versions/VersionsPaneModel.h"
#include "tests/Torvane/settings/versions/VersionsHarness.h"

#include <QSignalSpy>
#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace torvane::settings::versions;
using namespace torvane::settings::versions::testing;
namespace json = boost::json;

namespace {

// A status of one running version "run" (of `version`'s members) over the modules `roruz` and
// `suggestions` (worker lists), with `extra` members of the status.
VersionsStatus make(const std::string& roruz, const std::string& version = "",
                    const std::string& extra = "", const std::string& suggestions = "[]") {
    auto text = R"({"version":"run","source":"default","assigned":{},
        "versions":[{"name":"run","description":"d","roruz":{},"suggestions":{},"meetings":{},
                     "mine":true,"problems":[])" +
                (version.empty() ? "" : "," + version) + R"(}],
        "modules":{"roruz":{"summary":"r","workers":)" +
                roruz + R"(},"suggestions":{"summary":"s","workers":)" + suggestions +
                R"(},"meetings":{"summary":"m","workers":[]}},
        "problems":[],"removable":[])" +
                (extra.empty() ? "" : "," + extra) + "}";
    return torvane::contracts::decodeText<VersionsStatus>(text);
}

std::string worker(const std::string& name, const std::string& settings = "") {
    return R"({"name":")" + name + R"(","description":"Does )" + name +
           R"(. Then more.","settings":[)" + settings + "]}";
}

std::string setting(const std::string& name, const std::string& values) {
    return R"({"name":")" + name + R"(","description":"Sets )" + name +
           R"(. Then more.","values":)" + values + "}";
}

const char* const stateJSON = R"("state":{"active":"main","saved":[],"holds":[],"owned":[]})";

const CardLine* lineOf(const std::vector<CardLine>& lines, const std::string& key) {
    for (const auto& l : lines) {
        if (l.key == key) {
            return &l;
        }
    }
    return nullptr;
}

std::vector<CardLine> linesOf(const VersionsStatus& status,
                              const std::optional<Editing>& draft = std::nullopt) {
    const auto& version = *status.running();
    return cardLines(status, version, editedCopy(draft, version, status), std::nullopt);
}

} // namespace

TEST(VersionCardTest, TheNameColumnAndTheDataSectionFollowTheStatus) {
    struct Case {
        const char* name;
        VersionsStatus status;
        int width;
    };
    const std::vector<Case> cases = {
        {"nothing at all", make("[]", "", stateJSON), 0},
        {"workers and a choice",
         make("[" + worker("alpha", setting("mode", R"(["a"])")) + "," + worker("beta") + "]"), 6},
        {"a part setting with one value",
         make("[" + worker("w", setting("wiki", R"(["read"])")) + "]", "",
              R"("parts":[{"name":"wiki","about":"","files":[],"writers":""}])"),
         4},
        {"a part setting with two values",
         make("[" + worker("w", setting("wiki", R"(["read","write"])")) + "]", "",
              R"("parts":[{"name":"wiki","about":"","files":[],"writers":""}])"),
         6},
        {"a long flag name",
         make("[]", "",
              R"("flagInfo":[{"name":"justInTimeShows","description":"","values":["a"]}])"),
         15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameWidth(c.status), c.width) << c.name;
    }
    // Without state there is no Data section; with it the state line reads "data" in N + 4.
    EXPECT_EQ(lineOf(linesOf(cases[1].status), "state"), nullptr);
    EXPECT_EQ(lineOf(linesOf(cases[1].status), "heading:data"), nullptr);
    const auto bare = linesOf(cases[0].status);
    ASSERT_NE(lineOf(bare, "state"), nullptr);
    EXPECT_EQ(lineOf(bare, "state")->first, "data");
    EXPECT_EQ(lineOf(bare, "about:data")->first, "    ");
    const auto six = make("[" + worker("alpha", setting("mode", R"(["a"])")) + "]", "", stateJSON);
    EXPECT_EQ(lineOf(linesOf(six), "state")->first, "data      ");
    // A name longer than the column is never cut; names count grapheme clusters.
    EXPECT_EQ(pad("e\u0301t\u00e9", 4), "e\u0301t\u00e9 ");
    EXPECT_EQ(pad("longer", 3), "longer");
}

TEST(VersionCardTest, TheStateLineShowsTheStartChoiceAndItsDescription) {
    struct Case {
        const char* state; // null: absent
        bool owned;
        const char* label;
        CardLine::Style style;
        const char* about;
    };
    const Case cases[] = {
        {nullptr, false, "\u2039 main data \u203a", CardLine::Style::primary,
         "Your main data. Changes stay in it."},
        {nullptr, true, "\u2039 main data \u203a", CardLine::Style::primary,
         "Your main data. Changes stay in it."},
        {"saved:monday", false, "\u2039 its own copy of \u201cmonday\u201d \u203a",
         CardLine::Style::tint,
         "Its own data, copied from \u201cmonday\u201d at its first run. Main data is untouched."},
        {"saved:monday", true, "\u2039 its own copy of \u201cmonday\u201d \u203a",
         CardLine::Style::tint, "Its own data, which it already has."},
        {"fresh", false, "\u2039 its own, empty \u203a", CardLine::Style::tint,
         "Its own data, empty at its first run. Main data is untouched."},
        {"current", false, "\u2039 its own copy of the current data \u203a", CardLine::Style::tint,
         "Its own data, copied from the data in use at its first run. Main data is untouched."},
    };
    for (const auto& c : cases) {
        const auto status = make(
            "[]", c.state ? std::string(R"("state":")") + c.state + "\"" : "",
            std::string(R"("state":{"active":"main","saved":["monday"],"holds":[],"owned":[)") +
                (c.owned ? R"("run")" : "") + "]}");
        const auto lines = linesOf(status);
        const auto* state = lineOf(lines, "state");
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->value, c.label) << (c.state ? c.state : "absent");
        EXPECT_EQ(state->valueStyle, c.style);
        EXPECT_EQ(lineOf(lines, "about:data")->about, c.about);
    }
}

TEST(VersionCardTest, ThePopoverListsWritersBeforeReadersAndTheOtherFiles) {
    const auto parts =
        R"("parts":[{"name":"wiki","about":"The pages.","files":["wiki/","w.db"],"writers":"one at a time"},
                    {"name":"cache","about":"Caches.","files":[],"writers":"any"}],
           "ownFiles":[{"about":"Other.","paths":[]}])";
    const auto status =
        make("[" + worker("reader", setting("wiki", R"(["read","write"])")) + "]",
             R"("roruz":{"reader":{}},"suggestions":{"writer":{"wiki":"write"}})", parts,
             "[" + worker("writer", setting("wiki", R"(["read","write"])")) + "]");
    const auto rows = stored(status, Editing::from(*status.running(), status));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "wiki       ");
    EXPECT_EQ(rows[0].lines, (std::vector<std::string>{"read + write: writer", "read only: reader",
                                                       "files: wiki/, w.db"}));
    EXPECT_EQ(rows[0].help,
              "Agents edit its files directly, so its writers never run at the same time.");
    EXPECT_EQ(rows[1].lines, std::vector<std::string>{"no worker that's on uses it"});
    EXPECT_EQ(rows[1].help, "");
    EXPECT_EQ(rows[2].name, "other files");
    EXPECT_EQ(rows[2].lines, std::vector<std::string>{"files: "});
    EXPECT_TRUE(stored(make("[]"), Editing{}).empty());
}

TEST(VersionCardTest, KeysMoveTheSelectionAndEditTheDraft) {
    const auto status = make("[" + worker("w", setting("mode", R"(["a","b","c"])")) + "," +
                                 worker("off", setting("x", R"(["1","2"])")) + "]",
                             R"("roruz":{"w":{}})",
                             R"("flagInfo":[{"name":"f","description":"","values":["p","q"]}])");
    const auto& version = *status.running();
    const Row w = WorkerRow{Module::roruz, "w"};
    const Row mode = SettingRow{Module::roruz, "w", "mode", {"a", "b", "c"}};
    const Row off = WorkerRow{Module::roruz, "off"};
    const Row flag = FlagRow{"f", {"p", "q"}};
    EXPECT_EQ(rows(status, Editing::from(version, status)), (std::vector<Row>{w, mode, off, flag}));

    CardEdit edit;
    // Nothing selected: Down selects the first row; at the ends the selection stays.
    EXPECT_TRUE(key(CardKey::down, edit, status, version));
    EXPECT_EQ(edit.selected, w);
    EXPECT_TRUE(key(CardKey::up, edit, status, version));
    EXPECT_EQ(edit.selected, w);
    // Left and Right on a worker pass on.
    EXPECT_FALSE(key(CardKey::right, edit, status, version));
    EXPECT_FALSE(key(CardKey::left, edit, status, version));
    EXPECT_FALSE(edit.draft);
    // a, b, c at a: Right stores b, then c, then removes; Left from a stores c.
    edit.selected = mode;
    const auto modeValue = [&] {
        const auto& m = edit.draft->roruz.at("w");
        return m.contains("mode") ? m.at("mode") : std::string("-");
    };
    EXPECT_TRUE(key(CardKey::right, edit, status, version));
    EXPECT_EQ(modeValue(), "b");
    EXPECT_TRUE(key(CardKey::right, edit, status, version));
    EXPECT_EQ(modeValue(), "c");
    EXPECT_TRUE(key(CardKey::right, edit, status, version));
    EXPECT_EQ(modeValue(), "-");
    EXPECT_TRUE(key(CardKey::left, edit, status, version));
    EXPECT_EQ(modeValue(), "c");
    // Space switches a worker on with its choices below it, and off with its values gone.
    edit.selected = off;
    EXPECT_TRUE(key(CardKey::space, edit, status, version));
    EXPECT_EQ(
        rows(status, *edit.draft),
        (std::vector<Row>{w, mode, off, SettingRow{Module::roruz, "off", "x", {"1", "2"}}, flag}));
    edit.draft->roruz["off"]["x"] = "2";
    EXPECT_TRUE(key(CardKey::space, edit, status, version));
    EXPECT_FALSE(edit.draft->roruz.contains("off"));
    // Down at the last row keeps it.
    edit.selected = flag;
    EXPECT_TRUE(key(CardKey::down, edit, status, version));
    EXPECT_EQ(edit.selected, flag);
    // A selection no longer listed: Space and the arrows pass until Up or Down.
    edit.selected = SettingRow{Module::roruz, "off", "x", {"1", "2"}};
    EXPECT_FALSE(key(CardKey::space, edit, status, version));
    EXPECT_FALSE(key(CardKey::right, edit, status, version));
    EXPECT_TRUE(key(CardKey::up, edit, status, version));
    EXPECT_EQ(edit.selected, w);
    // With no rows, Up and Down pass.
    CardEdit none;
    const auto empty = make("[]");
    EXPECT_FALSE(key(CardKey::down, none, empty, *empty.running()));
    EXPECT_FALSE(key(CardKey::up, none, empty, *empty.running()));
}

TEST(VersionCardTest, StepsWrapAndTheStateRunsThroughItsSnapshots) {
    struct Case {
        std::vector<std::string> values;
        std::string current;
        int delta;
        std::optional<std::string> next;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, "a", +1, "b"},  {{"a", "b", "c"}, "c", +1, "a"},
        {{"a", "b", "c"}, "a", -1, "c"},  {{"a", "b", "c"}, "zz", +1, "b"},
        {{"a", "b", "c"}, "zz", -1, "c"}, {{}, "a", +1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(step(c.values, c.current, c.delta), c.next) << c.current << c.delta;
    }
    const auto status =
        make("[]", "", R"("state":{"active":"main","saved":["s1","s2"],"holds":[],"owned":[]})");
    auto copy = Editing::from(*status.running(), status);
    std::vector<std::optional<std::string>> seen;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(cycle(copy, StateRow{}, +1, status));
        seen.push_back(copy.state);
    }
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"fresh", "current", "saved:s1",
                                                             "saved:s2", std::nullopt}));
    EXPECT_TRUE(cycle(copy, StateRow{}, -1, status));
    EXPECT_EQ(copy.state, "saved:s2");
    // A snapshot no longer saved counts as main data.
    copy.state = "saved:gone";
    EXPECT_TRUE(cycle(copy, StateRow{}, +1, status));
    EXPECT_EQ(copy.state, "fresh");
}

TEST(VersionCardTest, ASettingOrFlagWithoutValuesChangesAndStoresNothing) {
    const auto status = make("[" + worker("w", setting("free", "[]")) + "]", R"("roruz":{"w":{}})",
                             R"("flagInfo":[{"name":"open","description":"","values":[]}])");
    const auto& version = *status.running();
    for (const Row& row :
         {Row(SettingRow{Module::roruz, "w", "free", {}}), Row(FlagRow{"open", {}})}) {
        for (const auto pressed : {CardKey::space, CardKey::left, CardKey::right}) {
            CardEdit edit{row, std::nullopt};
            EXPECT_FALSE(key(pressed, edit, status, version)) << rowKey(row);
            EXPECT_FALSE(edit.draft) << rowKey(row);
        }
    }
    // Its line still shows, with nothing between the quotes.
    const auto lines = linesOf(status);
    EXPECT_EQ(lineOf(lines, rowKey(SettingRow{Module::roruz, "w", "free", {}}))->value,
              "\u2039  \u203a");
}

TEST(VersionCardTest, WorkersAndFlagsTheStatusDoesNotListKeepTheirValuesThroughEdits) {
    const auto status = make("[" + worker("w", setting("mode", R"(["a","b"])")) + "]",
                             R"("roruz":{"w":{},"ghost":{"k":"v"}},"flags":{"gone":"x"})",
                             R"("flagInfo":[{"name":"f","description":"","values":["p","q"]}])");
    const auto& version = *status.running();
    CardEdit edit{Row(SettingRow{Module::roruz, "w", "mode", {"a", "b"}}), std::nullopt};
    EXPECT_TRUE(key(CardKey::right, edit, status, version));
    const auto saved = edit.draft->saved("d");
    EXPECT_EQ(saved.roruz.at("ghost"), (SettingMap{{"k", "v"}}));
    EXPECT_EQ(saved.roruz.at("w"), (SettingMap{{"mode", "b"}}));
    EXPECT_EQ(saved.flags, (FlagMap{{"gone", "x"}}));
    // Only what the status lists has a line.
    EXPECT_EQ(rows(status, *edit.draft).size(), 3u);
}

TEST(VersionCardTest, TheHeaderSaysWhoChoseTheVersionAndWhatTheServiceAssigns) {
    struct Case {
        const char* name;
        std::string source;
        std::string assignedJSON;
        bool assignedMine;
        const char* pill;
        const char* help;
        std::optional<std::string> follow;
        const char* answer;
    };
    const auto now =
        std::chrono::sys_days{std::chrono::year{2026} / 3 / 2} + std::chrono::hours(12);
    const std::vector<Case> cases = {
        {"the user's pick", "developer", R"({"version":"b","syncedAt":"2026-03-02T11:00:00Z"})",
         false, "Your pick", "", "Run PostHog\u2019s version (b)", "PostHog: b, 1 hour ago"},
        {"the user's pick of a name only the user saved", "developer",
         R"({"version":"b","syncedAt":"2026-03-02T11:59:00.250Z"})", true, "Your pick", "",
         "Run PostHog\u2019s version (default)", "PostHog: b, now"},
        {"the service's pick", "posthog", R"({"version":"b"})", false, "Set by PostHog", "",
         std::nullopt, "PostHog hasn\u2019t answered yet"},
        {"no version assigned", "default", R"({"syncedAt":"2026-03-02T11:30:00Z"})", false,
         "Default", "PostHog sets no version for you, so default runs.", std::nullopt,
         "PostHog: no version, 30 minutes ago"},
        {"an unreadable time", "default", R"({"syncedAt":"soon"})", false, "Default",
         "PostHog sets no version for you, so default runs.", std::nullopt,
         "PostHog hasn\u2019t answered yet"},
        {"another word", "Default", R"({"syncedAt":"2026-03-02T11:30:00Z"})", false, "Default", "",
         std::nullopt, "PostHog: no version, 30 minutes ago"},
    };
    for (const auto& c : cases) {
        auto status = make("[]", "", R"("unused":0)");
        status.source = c.source;
        status.assigned = torvane::contracts::decodeText<VersionsStatus::Assigned>(c.assignedJSON);
        auto other = *status.running();
        other.name = "b";
        other.mine = c.assignedMine;
        status.versions.push_back(other);
        const auto texts = headerTexts(status);
        EXPECT_EQ(texts.pill, c.pill) << c.name;
        EXPECT_EQ(texts.pillHelp, c.help) << c.name;
        EXPECT_EQ(texts.follow, c.follow) << c.name;
        EXPECT_EQ(answerLine(status, now), c.answer) << c.name;
    }
}

TEST(VersionCardTest, RowsShowOnOffWorkersPartSettingsAndEmptyChoices) {
    const auto parts = R"("parts":[{"name":"wiki","about":"","files":[],"writers":""}])";
    const auto status = make("[" + worker("off", setting("mode", R"(["a","b"])")) + "," +
                                 worker("part", setting("wiki", R"(["read","write"])")) + "," +
                                 worker("fixed", setting("wiki", R"(["read"])")) + "]",
                             R"("roruz":{"part":{},"fixed":{}})", parts);
    const auto& version = *status.running();
    auto lines = linesOf(status);
    const auto* off = lineOf(lines, rowKey(WorkerRow{Module::roruz, "off"}));
    EXPECT_EQ(off->first, "[ ] off   ");
    EXPECT_EQ(off->firstStyle, CardLine::Style::secondary);
    EXPECT_EQ(off->about, "Does off. Then more.");
    EXPECT_EQ(off->help, "Does off. Then more.");
    const Row wiki = SettingRow{Module::roruz, "part", "wiki", {"read", "write"}};
    EXPECT_EQ(lineOf(lines, rowKey(wiki))->value, "\u2039 read only \u203a");
    EXPECT_EQ(lineOf(lines, rowKey(wiki))->about, "Sets wiki.");
    EXPECT_EQ(lineOf(lines, rowKey(wiki))->first, "      wiki");
    // The single-value part setting has no line; its worker shows the empty-choice line.
    EXPECT_EQ(lineOf(lines, rowKey(SettingRow{Module::roruz, "fixed", "wiki", {"read"}})), nullptr);
    const auto* empty = lineOf(lines, "empty\x1froruz\x1f"
                                      "fixed");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->first, "          ");
    EXPECT_EQ(empty->about,
              "Nothing to choose. \u24d8 next to Data shows what it reads and writes.");
    // A click on the worker shows "[x]" with its settings; the part setting goes read + write in
    // the tint and back, its entry gone.
    auto copy = Editing::from(version, status);
    toggle(copy, WorkerRow{Module::roruz, "off"}, status);
    lines = cardLines(status, version, copy, std::nullopt);
    EXPECT_EQ(lineOf(lines, rowKey(WorkerRow{Module::roruz, "off"}))->first, "[x] off   ");
    EXPECT_EQ(lineOf(lines, rowKey(SettingRow{Module::roruz, "off", "mode", {"a", "b"}}))->value,
              "\u2039 a \u203a");
    toggle(copy, wiki, status);
    lines = cardLines(status, version, copy, std::nullopt);
    EXPECT_EQ(lineOf(lines, rowKey(wiki))->value, "\u2039 read + write \u203a");
    EXPECT_EQ(lineOf(lines, rowKey(wiki))->valueStyle, CardLine::Style::tint);
    toggle(copy, wiki, status);
    EXPECT_FALSE(copy.roruz.at("part").contains("wiki"));
    // First sentences.
    EXPECT_EQ(firstSentence("One. Two."), "One.");
    EXPECT_EQ(firstSentence("Version 1.2.3"), "Version 1.2.3");
    EXPECT_EQ(firstSentence("Ends here."), "Ends here.");
}

TEST(VersionCardTest, TheListSaysWhatCanRunAndHowEachVersionIsDeleted) {
    auto status =
        make("[]", "", R"("state":{"active":"main","saved":["s"],"holds":[],"owned":["x"]})");
    auto broken = *status.running();
    broken.name = "broken";
    broken.mine = false;
    broken.problems = {"First.", "Second."};
    auto x = *status.running();
    x.name = "x";
    auto plain = x;
    plain.name = "plain";
    plain.description = "";
    status.versions.insert(status.versions.end(), {broken, x, plain});
    const auto rows = listed(status, false);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].running);
    EXPECT_EQ(rows[1].problem, "Can\u2019t run: First.");
    EXPECT_EQ(rows[1].problemHelp, "First. Second.");
    EXPECT_FALSE(rows[1].runEnabled);
    EXPECT_EQ(rows[1].runHelp, "It can\u2019t run as the code is now.");
    EXPECT_EQ(rows[1].origin, "In the code");
    EXPECT_FALSE(rows[1].mine);
    EXPECT_EQ(rows[2].deleteLabel, "Delete, with its data\u2026");
    EXPECT_TRUE(rows[2].asks);
    EXPECT_EQ(rows[3].deleteLabel, "Delete");
    EXPECT_FALSE(rows[3].asks);
    EXPECT_TRUE(rows[3].runEnabled);
    EXPECT_EQ(rows[3].runHelp, "");
    EXPECT_EQ(rows[3].origin, "Yours");
    const auto withEdits = listed(status, true);
    EXPECT_EQ(withEdits[3].runHelp, "Save or discard your changes first.");
    EXPECT_FALSE(withEdits[3].runEnabled);
    EXPECT_FALSE(withEdits[3].deleteEnabled);
    EXPECT_TRUE(withEdits[3].note);
    EXPECT_EQ(withEdits[1].runHelp, "It can\u2019t run as the code is now.");
    EXPECT_EQ(deleteVersionTitle("x"), "Delete \u201cx\u201d and its separate data?");
    EXPECT_EQ(deleteSnapshotTitle("s"), "Delete the snapshot \u201cs\u201d?");
}

TEST(VersionCardTest, CopyAsCodeSortsKeysAtEveryDepthAndFillsTheDefaults) {
    const auto status = make(
        "[" + worker("zeta", setting("mode", R"(["a","b"])") + "," + setting("free", "[]")) + "," +
            worker("alpha", setting("y", R"(["1"])") + "," + setting("b", R"(["2"])")) + "]",
        R"("description":"Say \"hi\" / bye","roruz":{"zeta":{"own":"v"},"alpha":{},"unlisted":{"k":"v"}},
           "state":"fresh","flags":{"f":"q","extra":"x"})",
        R"("flagInfo":[{"name":"g","description":"","values":[]},{"name":"f","description":"","values":["p","q"]},
                       {"name":"e","description":"","values":["d"]}])");
    EXPECT_EQ(
        codeEntry(*status.running(), status),
        R"('run': {"description":"Say \"hi\" \/ bye","flags":{"e":"d","f":"q"},"meetings":{},)"
        R"("roruz":{"alpha":{"b":"2","y":"1"},"unlisted":{"k":"v"},"zeta":{"mode":"a","own":"v"}},)"
        R"("suggestions":{}},)");
    auto demo = make("[]");
    demo.versions[0].name = "demo";
    demo.versions[0].description = "";
    demo.version = "demo";
    EXPECT_EQ(
        codeEntry(demo.versions[0], demo),
        R"('demo': {"description":"","flags":{},"meetings":{},"roruz":{},"suggestions":{}},)");
    EXPECT_EQ(jsonString("a\nb\x01\xc3\xa9"), "\"a\\nb\\u0001\xc3\xa9\"");
    demo.versions[0].description = "\xff";
    EXPECT_EQ(codeEntry(demo.versions[0], demo), std::nullopt);
}

TEST(VersionCardTest, TheSheetsNameRuleWinsOverTheTakenNameAndTheDescription) {
    const std::vector<std::string> taken = {"mine", "old"};
    const QString long301(301, u'x');
    struct Case {
        QString name;
        QString description;
        const char* problem; // null: none
    };
    const Case cases[] = {
        {"", "", nameRuleBroken},
        {QString(41, u'a'), "", nullptr},
        {QString(42, u'a'), "", nameRuleBroken},
        {"-a", "", nameRuleBroken},
        {"_a", "", nameRuleBroken},
        {"a b", "", nameRuleBroken},
        {"a.b", "", nameRuleBroken},
        {"\u00e9t\u00e9", "", nameRuleBroken},
        {" a", "", nameRuleBroken},
        {"mine", "", nameTaken},
        {"old", "", nameTaken},
        {"Mine", "", nullptr},
        {"a b", long301, nameRuleBroken},
        {"new", QString(300, u'x'), nullptr},
        {"new", long301, descriptionTooLong},
        {"new", QString(298, u'x') + "   ", descriptionTooLong},
        {"new", QString(300, u'e').replace(QStringLiteral("e"), QString::fromUtf8("e\u0301")),
         nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sheetProblem(c.name, c.description, taken),
                  c.problem ? std::optional<std::string>(c.problem) : std::nullopt)
            << c.name.toStdString();
    }
}

// ---- on the pane, through the stand-in host ---------------------------------------------------

namespace {

std::string cardScenario(const std::string& extra = "") {
    return std::string(R"({"versions": {
        "version": "mine", "source": "developer", "assigned": {"version": "default"},
        "versions": [
          {"name": "mine", "description": "My own.", "roruz": {"w": {}}, "suggestions": {},
           "meetings": {}, "mine": true, "problems": []},
          {"name": "default", "description": "", "roruz": {}, "suggestions": {}, "meetings": {},
           "mine": false, "problems": []},
          {"name": "kept", "description": "", "roruz": {}, "suggestions": {}, "meetings": {},
           "state": "fresh", "mine": true, "problems": []},
          {"name": "loose", "description": "", "roruz": {}, "suggestions": {}, "meetings": {},
           "mine": true, "problems": []}],
        "modules": {"roruz": {"summary": "", "workers": [{"name": "w", "description": "",
                      "settings": [{"name": "mode", "description": "", "values": ["a", "b"]}]},
                      {"name": "w2", "description": "", "settings": []}]},
                    "suggestions": {"summary": "", "workers": []},
                    "meetings": {"summary": "", "workers": []}},
        "state": {"active": "main", "saved": ["snap"], "holds": [], "owned": ["kept"]},
        "removable": [], "problems": [])") +
           (extra.empty() ? "" : "," + extra) + "}}";
}

} // namespace

TEST(VersionCardTest, KeysEditTheRunningVersionAndSaveOverIt) {
    VersionsHarness h(cardScenario());
    auto& pane = *h.pane;
    h.load();
    auto* lines = pane.lines();
    QSignalSpy changed(lines, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(lines, &QAbstractItemModel::rowsInserted);
    EXPECT_TRUE(pane.key(Qt::Key_Down)); // the state line
    EXPECT_EQ(pane.selectedIndex(), 1);
    EXPECT_TRUE(pane.key(Qt::Key_Down)); // w
    EXPECT_TRUE(pane.key(Qt::Key_Down)); // w's mode
    // Each move redraws only the two lines whose selection changed.
    EXPECT_EQ(changed.count(), 1 + 2 + 2);
    EXPECT_FALSE(pane.key(Qt::Key_A));
    EXPECT_TRUE(pane.key(Qt::Key_Right));
    EXPECT_TRUE(pane.edited());
    EXPECT_EQ(inserted.count(), 0);
    h.settle();
    pane.saveShortcut();
    h.settle();
    EXPECT_EQ(h.sent("versions.save"),
              std::vector<std::string>{
                  R"({"name":"mine","version":{"description":"My own.","roruz":{"w":{"mode":"b"}},)"
                  R"("suggestions":{},"meetings":{},"flags":{}}})"});
    EXPECT_FALSE(pane.draft());
    EXPECT_EQ(h.actions(), std::vector<std::string>{"VersionsView.save"});
    // While busy every key passes and nothing changes.
    pane.press(QString::fromStdString(rowKey(WorkerRow{Module::roruz, "w2"})));
    EXPECT_EQ(pane.draft()->roruz.count("w2"), 1u);
    pane.saveShortcut();
    EXPECT_TRUE(pane.busy());
    const auto draft = pane.draft();
    EXPECT_FALSE(pane.key(Qt::Key_Space));
    EXPECT_FALSE(pane.key(Qt::Key_Down));
    EXPECT_EQ(pane.draft(), draft);
    h.settle();
}

TEST(VersionCardTest, ASaveTheHostRefusesKeepsTheDraftAndShowsItsText) {
    VersionsHarness h(R"({"versions": {"version": "bad name", "source": "developer",
        "assigned": {}, "versions": [{"name": "bad name", "description": "", "roruz": {},
        "suggestions": {}, "meetings": {}, "mine": true, "problems": []}],
        "modules": {"roruz": {"summary": "", "workers": [{"name": "w", "description": "",
            "settings": []}]}, "suggestions": {"summary": "", "workers": []},
            "meetings": {"summary": "", "workers": []}}, "removable": [], "problems": []}})");
    auto& pane = *h.pane;
    h.load();
    EXPECT_TRUE(pane.key(Qt::Key_Down));
    EXPECT_TRUE(pane.key(Qt::Key_Space));
    h.settle();
    pane.save();
    h.settle();
    EXPECT_EQ(h.received("versions.save"), 1u);
    EXPECT_EQ(pane.errorText(), "A version name is a letter or digit, then up to 40 letters, "
                                "digits, dashes or underscores.");
    ASSERT_TRUE(pane.draft());
    EXPECT_TRUE(pane.edited());
}

TEST(VersionCardTest, ABuiltInVersionOffersOnlySavingAsNewAndObjectionsBlockBoth) {
    VersionsHarness h(cardScenario(R"("version": "default", "source": "default",
        "checks": [{"module": "roruz", "worker": "w2", "problem": "w2 needs a key."}])"));
    auto& pane = *h.pane;
    h.load();
    EXPECT_FALSE(pane.runningMine());
    pane.press(QString::fromStdString(rowKey(WorkerRow{Module::roruz, "w"})));
    EXPECT_TRUE(pane.focused());
    EXPECT_TRUE(pane.edited());
    // Ctrl+S asks for a new name.
    pane.saveShortcut();
    EXPECT_TRUE(pane.naming());
    pane.setNaming(false);
    // An objection disables both saves; discarding still works.
    pane.press(QString::fromStdString(rowKey(WorkerRow{Module::roruz, "w2"})));
    EXPECT_TRUE(spinUntil([&] { return !pane.canSave(); }));
    EXPECT_EQ(pane.refused(), QStringList{"w2 needs a key."});
    pane.saveShortcut();
    EXPECT_FALSE(pane.naming());
    pane.discard();
    EXPECT_FALSE(pane.edited());
    EXPECT_TRUE(spinUntil([&] { return pane.canSave(); }));
}

TEST(VersionCardTest, DeletingAsksOnlyForOwnedDataAndSnapshots) {
    VersionsHarness h(cardScenario());
    auto& pane = *h.pane;
    h.load();
    pane.deleteVersion("loose");
    h.settle();
    EXPECT_EQ(h.sent("versions.delete"), std::vector<std::string>{R"({"name":"loose"})"});
    EXPECT_FALSE(pane.confirming());
    pane.deleteVersion("kept");
    EXPECT_EQ(pane.confirmTitle(), "Delete \u201ckept\u201d and its separate data?");
    EXPECT_EQ(pane.confirmButton(), "Delete");
    EXPECT_EQ(h.received("versions.delete"), 1u);
    pane.confirm();
    h.settle();
    EXPECT_EQ(h.received("versions.delete"), 2u);
    pane.deleteSnapshot("snap");
    EXPECT_EQ(pane.confirmTitle(), "Delete the snapshot \u201csnap\u201d?");
    pane.confirm();
    h.settle();
    EXPECT_EQ(h.sent("versions.deleteState"), std::vector<std::string>{R"({"name":"snap"})"});
    EXPECT_EQ(pane.snapshots()->count(), 0);
    EXPECT_EQ(h.actions(), (std::vector<std::string>{"VersionsView.delete", "VersionsView.delete",
                                                     "VersionsView.delete_state"}));
    // With edits, deleting does nothing.
    pane.press(QString::fromStdString(rowKey(WorkerRow{Module::roruz, "w2"})));
    pane.deleteVersion("mine");
    EXPECT_FALSE(pane.confirming());
}

TEST(VersionCardTest, ACopyTheClipboardRefusesSaysSoAndLosesNothing) {
    VersionsHarness h(cardScenario());
    auto& pane = *h.pane;
    h.load();
    QString copied;
    pane.setClipboardWriter([&](const QString& text) {
        copied = text;
        return true;
    });
    EXPECT_TRUE(pane.copyAsCode("mine"));
    EXPECT_EQ(
        copied.toStdString(),
        R"('mine': {"description":"My own.","flags":{"justInTimeShows":"list"},"meetings":{},"roruz":{"w":{"mode":"a"}},"suggestions":{}},)");
    pane.press(QString::fromStdString(rowKey(WorkerRow{Module::roruz, "w2"})));
    const auto draft = pane.draft();
    pane.setClipboardWriter([](const QString&) { return false; });
    EXPECT_FALSE(pane.copyAsCode("mine"));
    EXPECT_EQ(pane.errorText(),
              "The code could not be put on the clipboard: no clipboard answers on this display.");
    EXPECT_EQ(pane.draft(), draft);
    EXPECT_TRUE(pane.status());
}
