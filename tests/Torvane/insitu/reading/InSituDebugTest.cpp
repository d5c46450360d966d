// The in-situ diagnostics on disk: developer mode only, a folder and files only the user may
// read, the newest 30 dumps, the line log halved at a whole line, and the describers.

#include "Torvane/insitu/reading/InSituDebug.h"

#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned mode(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

std::vector<std::string> dumps(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ".json") {
            out.push_back(e.path().filename().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct DebugTest : ::testing::Test {
    QTemporaryDir home;
    fs::path dir;
    SimulatedInSitu sim;
    DebugTest() {
        dir = fs::path(home.path().toStdString()) / "Torvane" / "in-situ-debug";
        InSituDebug::setDirectory(dir);
        InSituDebug::setDesktop(sim.desktop());
        InSituDebug::setDeveloperMode(true);
    }
    ~DebugTest() override { InSituDebug::setDeveloperMode(false); }
};

} // namespace

TEST_F(DebugTest, RectanglesAreRoundedToOneDecimalHalvesAwayFromZero) {
    EXPECT_EQ(InSituDebug::print(InSituDebug::rect(Rect{12.34, 0.25, -0.25, 3}), false),
              "[12.3,0.3,-0.3,3]");
    EXPECT_TRUE(InSituDebug::rect(std::nullopt).is_null());
}

TEST_F(DebugTest, StampsAreLocalTimeAndAMomentInAZoneIsWrittenInThatZone) {
    const QDateTime utc(QDate(2025, 1, 31), QTime(8, 41, 7, 250), QTimeZone::utc());
    const auto local = utc.toLocalTime();
    EXPECT_EQ(InSituDebug::stamp(true, utc),
              local.toString(QStringLiteral("yyyy-MM-dd'T'HHmmss.zzz")).toStdString());
    const auto tokyo = utc.toTimeZone(QTimeZone("Asia/Tokyo"));
    ASSERT_TRUE(tokyo.isValid());
    EXPECT_EQ(InSituDebug::stamp(true, tokyo), "2025-01-31T174107.250");
    EXPECT_EQ(InSituDebug::stamp(false, tokyo), "2025-01-31T17:41:07.250+0900");
    const auto newfoundland = utc.toTimeZone(QTimeZone("America/St_Johns"));
    EXPECT_EQ(InSituDebug::stamp(false, newfoundland), "2025-01-31T05:11:07.250-0330");
}

TEST_F(DebugTest, ThePrinterSortsKeysAndRefusesNumbersThatAreNoJSON) {
    boost::json::object o{{"b", 1},
                          {"a", boost::json::object{{"z", true}, {"y", nullptr}}},
                          {"c", boost::json::array{1.5, "x"}}};
    EXPECT_EQ(InSituDebug::print(o, false), R"({"a":{"y":null,"z":true},"b":1,"c":[1.5,"x"]})");
    EXPECT_EQ(InSituDebug::print(o, true),
              "{\n  \"a\": {\n    \"y\": null,\n    \"z\": true\n  },\n  \"b\": 1,\n  \"c\": [\n"
              "    1.5,\n    \"x\"\n  ]\n}");
    EXPECT_EQ(InSituDebug::print(boost::json::value(std::nan("")), false), std::nullopt);
}

TEST_F(DebugTest, ADumpSetsItsOwnKeysAndTheThirtyFirstRemovesTheOldest) {
    const auto name =
        InSituDebug::save("window-off", "moved", {{"kind", "theirs"}, {"time", 1}, {"x", 2}});
    ASSERT_TRUE(name);
    const auto object = boost::json::parse(contents(dir / *name)).as_object();
    EXPECT_EQ(object.at("kind"), "window-off");
    EXPECT_EQ(object.at("summary"), "moved");
    EXPECT_TRUE(object.at("time").is_string());
    EXPECT_EQ(object.at("x"), 2);
    EXPECT_EQ(object.at("screens").as_array().size(), 1u);
    EXPECT_EQ(mode(dir), 0700u);
    EXPECT_EQ(mode(dir / *name), 0600u);

    fs::create_directories(dir / "asks");
    std::ofstream(dir / "asks" / "0000-old.json") << "{}";
    std::ofstream(dir / "ambient.jsonl") << "{}\n";
    for (int i = 0; i < 29; ++i) {
        std::ofstream(dir / ("2000-01-01T0000" + std::to_string(10 + i) + ".000-old.json")) << "{}";
    }
    const auto oldest = dumps(dir).front();
    ASSERT_EQ(dumps(dir).size(), 30u);
    ASSERT_TRUE(InSituDebug::save("placed-off", "again"));
    const auto kept = dumps(dir);
    EXPECT_EQ(kept.size(), 30u);
    EXPECT_THAT(kept, ::testing::Not(::testing::Contains(oldest)));
    EXPECT_TRUE(fs::exists(dir / "asks" / "0000-old.json"));
    EXPECT_TRUE(fs::exists(dir / "ambient.jsonl"));
}

TEST_F(DebugTest, TwoDumpsOfOneMomentKeepBoth) {
    const auto a = InSituDebug::save("same", "one");
    const auto b = InSituDebug::save("same", "two");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(fs::exists(dir / *a));
    EXPECT_TRUE(fs::exists(dir / *b));
}

TEST_F(DebugTest, NothingIsWrittenOutsideDeveloperModeOrIntoAFolderNotOnlyTheUsers) {
    InSituDebug::setDeveloperMode(false);
    EXPECT_EQ(InSituDebug::save("window-off", "moved"), std::nullopt);
    InSituDebug::note("asked");
    EXPECT_FALSE(fs::exists(dir));

    InSituDebug::setDeveloperMode(true);
    fs::create_directories(dir.parent_path());
    const auto elsewhere = fs::path(home.path().toStdString()) / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_symlink(elsewhere, dir);
    EXPECT_EQ(InSituDebug::save("window-off", "moved"), std::nullopt);
    InSituDebug::note("asked");
    EXPECT_TRUE(fs::is_empty(elsewhere));

    fs::remove(dir);
    fs::create_directory(dir);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(InSituDebug::save("window-off", "moved"), std::nullopt);
}

TEST_F(DebugTest, TheLineLogIsMadeWhenMissingKeptWhenUnopenableAndHalvedAtAWholeLine) {
    InSituDebug::note("asked", {{"screen", "31 Draft"}});
    const auto first = contents(dir / "ambient.jsonl");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 1);
    const auto line = boost::json::parse(first).as_object();
    EXPECT_EQ(line.at("what"), "asked");
    EXPECT_EQ(line.at("screen"), "31 Draft");
    EXPECT_EQ(mode(dir / "ambient.jsonl"), 0600u);
    EXPECT_LT(first.find("\"screen\""), first.find("\"time\"")); // keys sorted

    // 4,000,001 bytes of whole lines.
    {
        std::ofstream out(dir / "ambient.jsonl", std::ios::binary | std::ios::trunc);
        const std::string row = std::string(99, 'x') + "\n";
        for (int i = 0; i < 40000; ++i) {
            out << row;
        }
        out << "y";
    }
    ASSERT_EQ(fs::file_size(dir / "ambient.jsonl"), 4000001u);
    InSituDebug::note("restored");
    const auto halved = contents(dir / "ambient.jsonl");
    EXPECT_NEAR(double(halved.size()), 2000000.0, 200.0);
    EXPECT_EQ(halved.front(), 'x');
    EXPECT_TRUE(halved.substr(0, 100) == std::string(99, 'x') + "\n");
    EXPECT_NE(halved.find("\"what\":\"restored\""), std::string::npos);
    EXPECT_EQ(mode(dir / "ambient.jsonl"), 0600u);
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().extension(), ".jsonl") << e.path(); // no temporary left behind
    }

    // A log that is there but cannot be opened (a link, which is never followed) is left as it
    // is, and so is what the link names: the line is dropped.
    const auto elsewhere = fs::path(home.path().toStdString()) / "elsewhere.jsonl";
    std::ofstream(elsewhere) << "theirs\n";
    fs::remove(dir / "ambient.jsonl");
    fs::create_symlink(elsewhere, dir / "ambient.jsonl");
    InSituDebug::note("dropped");
    EXPECT_TRUE(fs::is_symlink(dir / "ambient.jsonl"));
    EXPECT_EQ(contents(elsewhere), "theirs\n");
}

TEST_F(DebugTest, ElementsAndWindowsAreDescribed) {
    sim.loadWindow(withChildren(
        node("AXWindow", {0, 0, 800, 600}, {{"id", "window"}}),
        {node("AXStaticText", {10, 10, 100, 20},
              {{"id", "text"}, {"value", std::string(1000, 'a') + "\U0001F600"}}),
         node("AXTextField", {10, 40, 100, 20},
              {{"id", "secret"}, {"subrole", "AXSecureTextField"}, {"value", "hunter2"}})}));
    const auto plain = InSituDebug::element(sim.element("text"));
    EXPECT_EQ(plain.at("role"), "AXStaticText");
    EXPECT_EQ(plain.at("subrole"), "");
    EXPECT_EQ(plain.at("text").as_string().size(), 400u);
    EXPECT_EQ(plain.at("length"), 1002);
    EXPECT_FALSE(plain.contains("range"));
    const auto ranged =
        InSituDebug::element(sim.element("text"), torvane::platform::ax::Range{4, 0});
    EXPECT_EQ(ranged.at("range"), (boost::json::array{4, 0}));
    EXPECT_TRUE(ranged.contains("lastCharacter"));
    EXPECT_EQ(InSituDebug::element(sim.element("secret")).at("text"), "");

    EXPECT_TRUE(InSituDebug::window(std::nullopt).empty());
    const auto w = InSituDebug::window(
        InSituWindow{700, sim.element("window"), {0, 0, 800, 600}, std::nullopt});
    EXPECT_TRUE(w.at("id").is_null());
    EXPECT_EQ(w.at("app"), "Editor");
    EXPECT_EQ(w.at("bundle"), "org.example.Editor");
    EXPECT_EQ(w.at("chromium"), false);
    EXPECT_EQ(InSituDebug::print(w.at("frameNow"), false), "[0,0,800,600]");
}
