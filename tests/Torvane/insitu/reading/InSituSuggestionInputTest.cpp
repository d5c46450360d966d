// The request of a just-in-time ask: compacted groups, bounded texts and lists, the window and
// its app, and the moments it writes.

#include "Torvane/insitu/reading/InSituSuggestionInput.h"

#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/insitu/reading/InSituDebug.h"
#include "Torvane/runtime/JSONValue.h"

#include <QTimeZone>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>

using namespace torvane;
using namespace torvane::insitu;
using contracts::JustInTimeElement;
using contracts::JustInTimeGroup;
using ::testing::ElementsAre;

namespace {

JustInTimeElement inGroup(std::optional<std::int64_t> g, std::string text = "t") {
    JustInTimeElement e;
    e.text = std::move(text);
    e.group = g;
    return e;
}

JustInTimeGroup group(std::string kind, std::optional<std::int64_t> parent = std::nullopt) {
    return JustInTimeGroup{std::move(kind), std::nullopt, parent};
}

InSituSuggestionInput::Build input() {
    InSituSuggestionInput::Build b;
    b.app.name = "Editor";
    b.app.bundleIdentifier = "org.example.Editor";
    b.app.pid = 700;
    b.window = InSituWindow{700, {}, {10.5, -3.5, 800.4, 600.6}, 31};
    b.elements = {inGroup(std::nullopt)};
    return b;
}

} // namespace

TEST(InSituSuggestionInput, CompactingKeepsTheUsedGroupsAndTheirAncestorsRenumbered) {
    const std::vector<JustInTimeGroup> groups = {group("g0"), group("g1", 0), group("g2"),
                                                 group("g3", 1), group("g4")};
    auto [elements, kept] = InSituSuggestionInput::compact(
        {inGroup(3, "a"), inGroup(std::nullopt, "b"), inGroup(3, "c"), inGroup(9, "d")}, groups);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].kind, "g0");
    EXPECT_EQ(kept[1].kind, "g1");
    EXPECT_EQ(kept[1].parent, 0);
    EXPECT_EQ(kept[2].kind, "g3");
    EXPECT_EQ(kept[2].parent, 1);
    EXPECT_EQ(elements[0].group, 2);
    EXPECT_EQ(elements[1].group, std::nullopt);
    EXPECT_EQ(elements[2].group, 2);
    EXPECT_EQ(elements[3].group, std::nullopt); // past the end: sent without one
    EXPECT_EQ(elements[3].text, "d");

    // A group that is its own parent is collected once.
    auto [cyclic, once] = InSituSuggestionInput::compact({inGroup(0)}, {group("loop", 0)});
    ASSERT_EQ(once.size(), 1u);
    EXPECT_EQ(once[0].parent, 0);
}

TEST(InSituSuggestionInput, TextsAreCutToSixHundredCharactersTrimmedOfSpacesAndTabs) {
    EXPECT_EQ(InSituSuggestionInput::cut(std::string(600, 'a'), 600), std::string(600, 'a'));
    EXPECT_EQ(InSituSuggestionInput::cut(std::string(601, 'a'), 600),
              std::string(600, 'a') + "\u2026");
    EXPECT_EQ(InSituSuggestionInput::cut("abc \tdef", 5), "abc\u2026");
    // A line break at the cut stays.
    EXPECT_EQ(InSituSuggestionInput::cut("abcd\nef", 5), "abcd\n\u2026");
    EXPECT_EQ(InSituSuggestionInput::cut("\U0001F600\U0001F600\U0001F600", 2),
              "\U0001F600\U0001F600\u2026");
}

TEST(InSituSuggestionInput, APieceBecomesAnElementRelativeToTheWindow) {
    InSituElement piece;
    piece.text = "hello";
    piece.rect = {110.5, 52.49, 80.5, 19.5};
    piece.region = "main";
    piece.group = 2;
    const auto e = InSituSuggestionInput::element(piece, {10, 2, 800, 600});
    EXPECT_EQ(e.text, "hello");
    EXPECT_EQ(e.box, (contracts::JustInTimeBox{20, 81, 101, 50}));
    EXPECT_EQ(e.region, "main");
    EXPECT_EQ(e.group, 2);
}

TEST(InSituSuggestionInput, TheWindowIsBoundedAndAbsentMembersAreLeftOut) {
    auto b = input();
    b.title = std::string(1500, 't');
    for (int i = 0; i < 25; ++i) {
        b.urls.push_back("https://example.com/" + std::to_string(i));
    }
    b.tree = std::vector<std::string>(12000, "line");
    b.why = "Ask opened";
    const auto p = InSituSuggestionInput::build(b);
    const auto& w = p.input.window;
    EXPECT_EQ(w.app, "Editor");
    EXPECT_EQ(w.bundleId, "org.example.Editor");
    EXPECT_EQ(w.frame, (contracts::JustInTimeBox{601, 800, 11, -4}));
    EXPECT_EQ(w.title, std::string(1000, 't'));
    ASSERT_TRUE(w.urls);
    EXPECT_EQ(w.urls->size(), 20u);
    ASSERT_TRUE(p.keep && p.keep->tree);
    EXPECT_EQ(p.keep->tree->size(), 10000u);
    EXPECT_EQ(p.input.why, "Ask opened");

    auto bare = input();
    bare.app.name = "";
    bare.app.bundleIdentifier = std::nullopt;
    bare.title = "";
    bare.tree = std::vector<std::string>(10000, "line");
    const auto q = InSituSuggestionInput::build(bare);
    const auto json = runtime::JSONValue::encode(q).text();
    EXPECT_EQ(q.input.window.app, "an app");
    EXPECT_EQ(json.find("\"title\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"urls\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"groups\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"bundleId\""), std::string::npos) << json;
    EXPECT_EQ(json.find("\"reasoning\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"marked\":[]"), std::string::npos) << json;
    EXPECT_NE(json.find("\"keep\":{"), std::string::npos) << json;
    EXPECT_EQ(q.keep->tree->size(), 10000u);
}

TEST(InSituSuggestionInput, TheMomentAndIdAreWrittenInLocalTime) {
    const QDateTime moment(QDate(2025, 1, 31), QTime(8, 41, 7, 250), QTimeZone::utc());
    const auto written = InSituSuggestionInput::localTime(moment);
    const auto local = moment.toLocalTime();
    EXPECT_EQ(written.substr(0, 23),
              local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toStdString());
    if (local.offsetFromUtc() == 0) {
        EXPECT_EQ(written.substr(23), "Z");
    } else {
        EXPECT_EQ(written.size(), 29u);
        EXPECT_EQ(written[26], ':');
    }
    auto b = input();
    const auto p = InSituSuggestionInput::build(b, moment);
    EXPECT_EQ(p.input.at, written);
    EXPECT_EQ(p.input.id.substr(0, 21),
              local.toString(QStringLiteral("yyyy-MM-dd'T'HHmmss.zzz")).toStdString());
    EXPECT_EQ(p.input.id.size(), 21u + 1 + 8);
    EXPECT_EQ(p.input.id[21], '-');
    EXPECT_THAT(p.input.id.substr(22), ::testing::MatchesRegex("[0-9a-f]{8}")) << p.input.id;
    EXPECT_EQ(p.input.events, std::nullopt);
}

TEST(InSituSuggestionInput, AMomentIsWrittenWithItsZonesOffsetSignedAndWithAColon) {
    const QDateTime moment(QDate(2025, 1, 31), QTime(8, 41, 7, 250), QTimeZone::utc());
    struct Case {
        const char* zone;
        const char* written;
    };
    for (const auto& c : {Case{"UTC", "2025-01-31T08:41:07.250Z"},
                          Case{"Asia/Tokyo", "2025-01-31T17:41:07.250+09:00"},
                          Case{"America/St_Johns", "2025-01-31T05:11:07.250-03:30"}}) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        EXPECT_EQ(InSituSuggestionInput::localTime(moment, zone), c.written) << c.zone;
    }
}

// Moments on both sides of zones' changes of offset (summer time begun and ended, half hours,
// an offset of none outside UTC), before the epoch, past the zone file's last transition and with
// years of five digits, each written as the toolkit writes the moment turned into its zone. The
// zone's offsets are asked in the table's order, which goes back and forth over the changes, and
// each moment twice: a span kept from the moment before holds no other offset.
TEST(InSituSuggestionInput, AMomentIsWrittenAsTheToolkitWritesItInItsZoneOnBothSidesOfAChange) {
    const auto utc = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
    };
    struct Case {
        const char* zone;
        QDateTime moment;
    };
    const Case cases[] = {
        {"Europe/Berlin", utc(2025, 3, 30, 0, 59, 59, 999)},
        {"Europe/Berlin", utc(2025, 3, 30, 1, 0, 0, 0)},
        {"Europe/Berlin", utc(2025, 10, 26, 1, 0, 0, 0)},
        {"Europe/Berlin", utc(2025, 10, 26, 0, 59, 59, 999)},
        {"Europe/Berlin", utc(2025, 6, 1, 12, 0, 0, 0)},
        {"Europe/Berlin", utc(2025, 10, 26, 1, 30, 0, 0)},
        {"Europe/Berlin", utc(2025, 3, 30, 0, 59, 59, 999)},
        {"Europe/Berlin", utc(2300, 7, 1, 12, 0, 0, 0)},
        {"Europe/Berlin", utc(2300, 12, 1, 12, 0, 0, 0)},
        {"Europe/Berlin", utc(1960, 6, 1, 23, 59, 59, 1)},
        {"Europe/London", utc(2025, 3, 30, 0, 59, 59, 999)},
        {"Europe/London", utc(2025, 3, 30, 1, 0, 0, 0)},
        {"Europe/London", utc(2025, 10, 26, 0, 59, 59, 999)},
        {"Europe/London", utc(2025, 10, 26, 1, 0, 0, 0)},
        {"Australia/Lord_Howe", utc(2025, 4, 5, 14, 59, 59, 999)},
        {"Australia/Lord_Howe", utc(2025, 4, 5, 15, 0, 0, 0)},
        {"America/St_Johns", utc(2025, 3, 9, 5, 29, 59, 999)},
        {"America/St_Johns", utc(2025, 3, 9, 5, 30, 0, 0)},
        {"America/St_Johns", utc(1969, 12, 31, 23, 59, 59, 999)},
        {"Asia/Tokyo", utc(12000, 1, 1, 0, 0, 0, 0)},
        {"UTC", utc(2025, 3, 30, 1, 0, 0, 0)},
    };
    std::map<std::string, InSituSuggestionInput::ZoneOffsets> offsets;
    for (const auto& c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        const auto local = c.moment.toTimeZone(zone);
        const auto dateTime =
            local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")).toStdString();
        const auto label = std::string(c.zone) + " " + dateTime;
        const auto written = InSituSuggestionInput::localTime(c.moment, zone);
        EXPECT_EQ(written.substr(0, dateTime.size()), dateTime) << label;
        // The toolkit writes an offset of none as "+00:00", the request "Z"; past the year 9999
        // it writes no ISO text.
        auto iso = local.toString(Qt::ISODateWithMs).toStdString();
        if (iso.ends_with("+00:00")) {
            iso.replace(iso.size() - 6, 6, "Z");
        }
        if (!iso.empty()) {
            EXPECT_EQ(written, iso) << label;
        }
        auto& inZone = offsets.try_emplace(c.zone, zone).first->second;
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(inZone.at(c.moment.toMSecsSinceEpoch()), local.offsetFromUtc()) << label;
        }
        EXPECT_EQ(
            InSituDebug::localDateTime(true, c.moment.toMSecsSinceEpoch(), local.offsetFromUtc()),
            local.toString(QStringLiteral("yyyy-MM-dd'T'HHmmss.zzz")).toStdString())
            << label;
    }
}

TEST(InSituSuggestionInput, WithoutAMomentTheIdAndTheMomentWrittenAreOneLocalTime) {
    const auto before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto p = InSituSuggestionInput::build(input());
    const auto after = QDateTime::currentDateTimeUtc().addSecs(1);
    // "2025-01-31T09:41:07.250+01:00" and "2025-01-31T094107.250-…".
    const auto& at = p.input.at;
    ASSERT_GE(at.size(), 24u);
    const auto written = QDateTime::fromString(QString::fromStdString(at), Qt::ISODateWithMs);
    ASSERT_TRUE(written.isValid()) << at;
    EXPECT_GE(written, before);
    EXPECT_LE(written, after);
    EXPECT_EQ(written.offsetFromUtc(), written.toLocalTime().offsetFromUtc()) << at;
    EXPECT_EQ(p.input.id.substr(0, 21), at.substr(0, 13) + at.substr(14, 2) + at.substr(17, 6));
}
