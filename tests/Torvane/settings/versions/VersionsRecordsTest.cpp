// The versions status as the runtime sends it and the draft the pane sends back: what decodes
// and what fails (with its kind and path), what the draft writes, when two drafts or edit
// records are equal, the edit record's normal form and edit test, the problems list's entries,
// the name rule, the restart line and the guide's address.

#include "Torvane/contracts/VersionsRecords.h"

#include "Torvane/settings/versions/VersionEditing.h"
#include "Torvane/settings/versions/VersionNames.h"
#include "Torvane/settings/versions/VersionsPaneModel.h"
#include "Torvane/settings/versions/VersionsProblems.h"
#include "tests/Torvane/settings/versions/VersionsHarness.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace torvane::settings::versions;
using torvane::contracts::DecodingError;
using torvane::settings::versions::testing::statusJSON;
using Kind = DecodingError::Kind;

namespace {

// `json` with its one `from` replaced by `to`.
std::string replaced(std::string json, const std::string& from, const std::string& to) {
    const auto at = json.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? json : json.replace(at, from.size(), to);
}

VersionsStatus decoded(const std::string& json) {
    return torvane::contracts::decodeText<VersionsStatus>(json);
}

std::string written(const Draft& draft) {
    return torvane::contracts::encodeText(draft);
}

// One module with a worker "w" whose settings are "mode" (a, b, c), "free" (no values) and a
// flag "shows" (list, window).
VersionsStatus described() {
    return decoded(replaced(
        statusJSON(R"("flagInfo":[{"name":"shows","description":"","values":["list","window"]},
            {"name":"open","description":"","values":[]}])"),
        R"("roruz":{"summary":"r","workers":[]})",
        R"("roruz":{"summary":"r","workers":[{"name":"w","description":"",
            "settings":[{"name":"mode","description":"","values":["a","b","c"]},
                        {"name":"free","description":"","values":[]}]}]})"));
}

VersionsStatus::Version version(const std::string& name, WorkerMap roruz,
                                std::optional<FlagMap> flags = std::nullopt) {
    VersionsStatus::Version v;
    v.name = name;
    v.roruz = std::move(roruz);
    v.flags = std::move(flags);
    return v;
}

} // namespace

TEST(VersionsRecordsTest, ARepliesOptionalPartsStayAbsentAndNothingIsFilledIn) {
    const auto bare = decoded(statusJSON());
    EXPECT_FALSE(bare.state);
    EXPECT_FALSE(bare.work);
    EXPECT_FALSE(bare.flagInfo);
    EXPECT_FALSE(bare.file);
    const auto states = bare.states();
    EXPECT_EQ(states.active, "main");
    EXPECT_TRUE(states.saved.empty() && states.holds.empty() && states.owned.empty());
    EXPECT_FALSE(states.restarting);
    EXPECT_FALSE(bare.isRestarting());
    ASSERT_NE(bare.running(), nullptr);
    EXPECT_EQ(bare.running()->name, "main-line");

    const auto idle =
        decoded(statusJSON(R"("state":{"active":"main","saved":[],"holds":[],"owned":[]})"));
    ASSERT_TRUE(idle.state);
    EXPECT_FALSE(idle.state->restarting);
    EXPECT_FALSE(idle.isRestarting());
    EXPECT_TRUE(decoded(statusJSON(R"("state":{"active":"version/x","saved":["s"],"holds":[],
        "owned":[],"restarting":true})"))
                    .isRestarting());

    // "parts": null, missing and [] give absent, absent and empty.
    EXPECT_FALSE(decoded(statusJSON(R"("parts":null)")).parts);
    EXPECT_FALSE(decoded(statusJSON()).parts);
    const auto none = decoded(statusJSON(R"("parts":[])"));
    ASSERT_TRUE(none.parts);
    EXPECT_TRUE(none.parts->empty());

    // A version that names no listed entry: no running version.
    EXPECT_EQ(decoded(replaced(statusJSON(), R"("version":"main-line")", R"("version":"gone")"))
                  .running(),
              nullptr);

    // Keys it does not name are ignored; everything it names is kept as sent.
    const auto full = decoded(statusJSON(R"("work":[{"chatId":"c","token":"t1","label":"Sorting"}],
        "arm":"b","revision":7,"pick":{"name":"p","problem":"Gone."},"file":"Broken file.",
        "flags":{"justInTimeShows":"window"},"ownFiles":[{"about":"a","paths":["x"]}],
        "unknown":{"deep":[1,2]})"));
    ASSERT_TRUE(full.work);
    EXPECT_EQ((*full.work)[0].token, "t1");
    EXPECT_EQ(full.revision, 7);
    EXPECT_EQ(full.pick->problem, "Gone.");
    EXPECT_EQ(full.flags->justInTimeShows, torvane::contracts::JustInTimeShows::window);
}

TEST(VersionsRecordsTest, AMissingOrMistypedRequiredMemberFailsTheWholeReplyWhereItIs) {
    struct Case {
        const char* name;
        std::string json;
        Kind kind;
        std::string path;
    };
    const auto base = statusJSON();
    const Case cases[] = {
        {"problems null",
         replaced(base, R"("problems":[],"removable":[])", R"("problems":null,"removable":[])"),
         Kind::valueNotFound, "problems"},
        {"no problems", replaced(base, R"("problems":[],"removable":[])", R"("removable":[])"),
         Kind::keyNotFound, ""},
        {"no removable", replaced(base, R"("problems":[],"removable":[])", R"("problems":[])"),
         Kind::keyNotFound, ""},
        {"flags without justInTimeShows", statusJSON(R"("flags":{})"), Kind::keyNotFound, "flags"},
        {"flags of another value", statusJSON(R"("flags":{"justInTimeShows":"popup"})"),
         Kind::dataCorrupted, "flags.justInTimeShows"},
        {"a version without mine", replaced(base, R"("mine":false,)", ""), Kind::keyNotFound,
         "versions[0]"},
        {"revision as text", statusJSON(R"("revision":"3")"), Kind::typeMismatch, "revision"},
        {"a worker map of texts", replaced(base, R"("roruz":{},)", R"("roruz":{"w":"on"},)"),
         Kind::typeMismatch, "versions[0].roruz.w"},
        {"state without owned", statusJSON(R"("state":{"active":"main","saved":[],"holds":[]})"),
         Kind::keyNotFound, "state"},
        {"a list element null",
         replaced(base, R"("problems":[],"removable":[])", R"("problems":[null],"removable":[])"),
         Kind::valueNotFound, "problems[0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decoded(c.json);
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.pathText(), c.path) << e.what();
        }
    }
}

TEST(VersionsRecordsTest, MapsSentInAnyKeyOrderAreFoundByNameAndKeptInKeyOrder) {
    // The host sends workers in the order it runs them, not sorted: "w10" sorts before "w2".
    const auto status = decoded(
        replaced(statusJSON(), R"("roruz":{},)",
                 R"("roruz":{"w2":{"pace":"eager","depth":"3"},"w10":{},"w1":{"wiki":"read"},
                    "w0":{"pace":"calm"}},"flags":{"zoom":"2","justInTimeShows":"list"},)"));
    const auto& roruz = status.versions.at(0).roruz;
    const WorkerMap expected{{"w0", {{"pace", "calm"}}},
                             {"w1", {{"wiki", "read"}}},
                             {"w10", {}},
                             {"w2", {{"depth", "3"}, {"pace", "eager"}}}};
    EXPECT_EQ(roruz, expected);
    for (const auto& [worker, settings] : expected) {
        const auto found = roruz.find(worker);
        ASSERT_NE(found, roruz.end()) << worker;
        for (const auto& [setting, value] : settings) {
            const auto set = found->second.find(setting);
            ASSERT_NE(set, found->second.end()) << worker << "." << setting;
            EXPECT_EQ(set->second, value);
        }
    }
    EXPECT_EQ(roruz.find("w3"), roruz.end());
    ASSERT_TRUE(status.versions.at(0).flags);
    EXPECT_EQ(status.versions.at(0).flags->at("justInTimeShows"), "list");

    // What the pane sends back is written in key order, whatever order it arrived in.
    Draft draft;
    draft.roruz = roruz;
    draft.flags = *status.versions.at(0).flags;
    EXPECT_EQ(written(draft), R"({"description":"","roruz":{"w0":{"pace":"calm"},"w1":)"
                              R"({"wiki":"read"},"w10":{},"w2":{"depth":"3","pace":"eager"}},)"
                              R"("suggestions":{},"meetings":{},)"
                              R"("flags":{"justInTimeShows":"list","zoom":"2"}})");
}

TEST(VersionsRecordsTest, TheDraftWritesEveryMapAndTheStateOnlyWhenThereIsOne) {
    Draft draft;
    EXPECT_EQ(written(draft),
              R"({"description":"","roruz":{},"suggestions":{},"meetings":{},"flags":{}})");
    draft.description = "Eager";
    draft.roruz = {{"planner", {{"depth", "3"}}}, {"gardener", {}}};
    draft.state = "saved:monday";
    draft.flags = {{"justInTimeShows", "window"}};
    EXPECT_EQ(written(draft), R"({"description":"Eager","roruz":{"gardener":{},"planner":)"
                              R"({"depth":"3"}},"suggestions":{},"meetings":{},)"
                              R"("state":"saved:monday","flags":{"justInTimeShows":"window"}})");
    draft.state = "";
    EXPECT_NE(written(draft).find(R"("state":"")"), std::string::npos);
}

TEST(VersionsRecordsTest, DraftsAndEditRecordsAreEqualByContentAndHashAlike) {
    const std::string composed = "caf\xc3\xa9";    // é as one character
    const std::string decomposed = "cafe\xcc\x81"; // e and a combining acute
    Draft a;
    a.roruz = {{composed, {{"mode", "b"}}}, {"plain", {}}};
    a.flags = {{"shows", composed}};
    Draft b;
    b.flags = {{"shows", decomposed}};
    b.roruz = {{"plain", {}}, {decomposed, {{"mode", "b"}}}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Draft>{}(a), std::hash<Draft>{}(b));

    auto absent = a;
    auto empty = a;
    empty.state = "";
    EXPECT_FALSE(absent == empty);
    EXPECT_NE(std::hash<Draft>{}(absent), std::hash<Draft>{}(empty));
    auto other = a;
    other.meetings = {{"notes", {}}};
    EXPECT_FALSE(a == other);

    Editing e{.of = "x", .roruz = a.roruz, .flags = a.flags};
    Editing f{.of = "x", .roruz = b.roruz, .flags = b.flags};
    EXPECT_EQ(e, f);
    EXPECT_EQ(std::hash<Editing>{}(e), std::hash<Editing>{}(f));
    f.of = "y";
    EXPECT_FALSE(e == f);
}

TEST(VersionsRecordsTest, AnEditRecordKeepsOnlyWhatDiffersFromItsDefaultOrHasNone) {
    const auto status = described();
    struct Case {
        const char* name;
        WorkerMap roruz;
        std::optional<FlagMap> flags;
        WorkerMap wantRoruz;
        FlagMap wantFlags;
    };
    const Case cases[] = {
        {"all defaults", {{"w", {{"mode", "a"}}}}, FlagMap{{"shows", "list"}}, {{"w", {}}}, {}},
        {"no flags at all", {{"w", {}}}, std::nullopt, {{"w", {}}}, {}},
        {"a value off its default",
         {{"w", {{"mode", "c"}}}},
         FlagMap{{"shows", "window"}},
         {{"w", {{"mode", "c"}}}},
         {{"shows", "window"}}},
        {"an unlisted setting, one without values and an unlisted flag",
         {{"w", {{"other", "1"}, {"free", "x"}}}},
         FlagMap{{"open", "yes"}, {"extra", "1"}},
         {{"w", {{"other", "1"}, {"free", "x"}}}},
         {{"open", "yes"}, {"extra", "1"}}},
        {"an unlisted worker keeps every value",
         {{"ghost", {{"mode", "a"}}}},
         std::nullopt,
         {{"ghost", {{"mode", "a"}}}},
         {}},
        {"a value that differs only in case",
         {{"w", {{"mode", "A"}}}},
         std::nullopt,
         {{"w", {{"mode", "A"}}}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = Editing::from(version("v", c.roruz, c.flags), status);
        EXPECT_EQ(record.of, "v");
        EXPECT_EQ(record.roruz, c.wantRoruz);
        EXPECT_EQ(record.flags, c.wantFlags);
        EXPECT_TRUE(record.suggestions.empty() && record.meetings.empty());
    }
    // The flags without any flagInfo all stay.
    auto bare = status;
    bare.flagInfo.reset();
    EXPECT_EQ(Editing::from(version("v", {}, FlagMap{{"shows", "list"}}), bare).flags,
              (FlagMap{{"shows", "list"}}));

    auto saved = Editing::from(version("v", {{"w", {{"mode", "b"}}}}), status);
    saved.state = "fresh";
    const auto draft = saved.saved("A note");
    EXPECT_EQ(draft.description, "A note");
    EXPECT_EQ(draft.roruz, saved.roruz);
    EXPECT_EQ(draft.state, "fresh");
}

TEST(VersionsRecordsTest, TheEditTestNeedsADraftARunningVersionAndADifference) {
    auto status = described();
    status.versions = {version("main-line", {{"w", {{"mode", "a"}}}})};
    const auto own = Editing::from(status.versions[0], status);
    EXPECT_FALSE(edited(std::nullopt, status));
    EXPECT_FALSE(edited(own, status));
    auto changed = own;
    changed.roruz["w"]["mode"] = "b";
    EXPECT_TRUE(edited(changed, status));
    auto elsewhere = own;
    elsewhere.of = "other";
    EXPECT_TRUE(edited(elsewhere, status));
    status.version = "gone";
    EXPECT_FALSE(edited(changed, status));
}

TEST(VersionsRecordsTest, TheProblemsListShowsItsEntriesInOrderAndTakesNoRoomWithoutAny) {
    EXPECT_TRUE(problemEntries(described(), std::nullopt, false).empty());

    const auto onlyError = problemEntries(described(), std::string("Link down."), false);
    ASSERT_EQ(onlyError.size(), 1u);
    EXPECT_EQ(onlyError[0].kind, ProblemEntry::Kind::error);
    EXPECT_EQ(onlyError[0].text, "Link down.");
    EXPECT_TRUE(onlyError[0].command.empty());

    auto json = statusJSON(R"("file":"Unreadable.","pick":{"name":"mine",
        "problem":"It needs a worker that is gone."})");
    json = replaced(json, R"("problems":[],"removable":[])",
                    R"("problems":["One.","Two."],"removable":[{"name":"old","problem":"Old."}])");
    const auto status = decoded(json);
    for (const bool isEdited : {false, true}) {
        SCOPED_TRACE(isEdited);
        const auto entries = problemEntries(status, std::string("Failed."), isEdited);
        ASSERT_EQ(entries.size(), 6u);
        std::vector<std::string> keys;
        for (const auto& e : entries) {
            keys.push_back(e.key + "|" + e.text + "|" + e.command);
        }
        EXPECT_EQ(keys, (std::vector<std::string>{
                            "file|Unreadable.|Try again",
                            "pick|It needs a worker that is gone.|Forget \u201cmine\u201d",
                            "problem:One.|One.|", "problem:Two.|Two.|", "removable:old|Old.|Remove",
                            "error|Failed.|"}));
        EXPECT_EQ(entries[1].enabled, !isEdited);
        EXPECT_EQ(entries[1].help, isEdited ? "Save or discard your changes first." : "");
        EXPECT_EQ(entries[4].name, "old");
    }
}

TEST(VersionsRecordsTest, TheNameRuleHoldsOverTheWholeNameAndTheSnapshotTrimsOnlySpacesAndTabs) {
    struct Case {
        QString typed;
        bool accepted;
    };
    const Case cases[] = {
        {"", false},
        {"-a", false},
        {"_a", false},
        {"a.b", false},
        {"a b", false},
        {QString(42, u'a'), false},
        {QString(41, u'a'), true},
        {" snap-1 ", true},
        {"\tsnap_2\t", true},
        {"snap\n", false},
        {"\nsnap", false},
        {QStringLiteral("caf\u00e9"), false},
        {"7", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(followsNameRule(trimmedOfSpacesAndTabs(c.typed)), c.accepted);
    }
    EXPECT_EQ(trimmedOfSpacesAndTabs(" \t a b \t "), "a b");
    EXPECT_FALSE(followsNameRule(" a")) << "the sheet tests the name as typed";
}

TEST(VersionsRecordsTest, TheRestartLineCountsMinutesAndSecondsFromZero) {
    using std::chrono::seconds;
    const auto time = [](seconds s) {
        const auto line = VersionsPaneModel::restartLine(s);
        return line.mid(16, line.indexOf(u'.') - 16);
    };
    EXPECT_EQ(VersionsPaneModel::restartLine(seconds(0)),
              "Changing data \u00b7 0:00. A switch takes a few seconds; copying data takes up to a "
              "minute.");
    EXPECT_EQ(time(seconds(75)), "1:15");
    EXPECT_EQ(time(seconds(605)), "10:05");
    EXPECT_EQ(time(seconds(-5)), "0:00");
}

TEST(VersionsRecordsTest, TheGuideLiesUnderTheDocumentsAddressWhenTheBuildNamesOne) {
    EXPECT_TRUE(VersionsPaneModel::guideAddress("").isEmpty());
    EXPECT_EQ(VersionsPaneModel::guideAddress("https://docs.example/torvane/docs").toString(),
              "https://docs.example/torvane/docs/versions.md");
    EXPECT_EQ(VersionsPaneModel::guideAddress("https://docs.example/torvane/docs/").toString(),
              "https://docs.example/torvane/docs/versions.md");
}

TEST(VersionsRecordsTest, AnalyticsTakeTheRunningVersionOfTheWholeStatus) {
    const auto status = decoded(replaced(
        statusJSON(R"("arm":"b","revision":4,"flags":{"justInTimeShows":"window"})"),
        R"("assigned":{})", R"("assigned":{"version":"x","syncedAt":"2026-01-01T00:00:00Z"})"));
    const auto subset = analyticsStatus(status);
    EXPECT_EQ(subset.version, "main-line");
    EXPECT_EQ(subset.source, "default");
    EXPECT_EQ(subset.arm, "b");
    EXPECT_EQ(subset.revision, 4);
    EXPECT_EQ(subset.flags->justInTimeShows, torvane::contracts::JustInTimeShows::window);
    EXPECT_EQ(subset.assigned.version, "x");
    EXPECT_EQ(subset.assigned.syncedAt, "2026-01-01T00:00:00Z");
}
