// The ask log's files: the default outcome, laps, the kept number of files, the names of two
// logs of one millisecond, and nothing outside developer mode.

#include "Torvane/insitu/mark/InSituAskLog.h"

#include "Torvane/insitu/reading/InSituDebug.h"

#include <QTemporaryDir>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::insitu;
namespace json = boost::json;

namespace {

struct AskLogTest : ::testing::Test {
    QTemporaryDir dir;
    QDateTime moment = QDateTime(QDate(2025, 1, 31), QTime(9, 41, 7, 250));
    capture::RunningApp app{"Text Editor 2", std::string("org.example.Editor"), 700, {}};

    AskLogTest() {
        InSituDebug::setDirectory(dir.path().toStdString());
        InSituDebug::setDeveloperMode(true);
    }
    ~AskLogTest() override { InSituDebug::setDeveloperMode(false); }

    InSituAskLog log(const capture::RunningApp& a) {
        return InSituAskLog("why", "7 Doc", a, [this] { return moment; });
    }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        std::error_code error;
        for (const auto& e :
             std::filesystem::directory_iterator(InSituAskLog::directory(), error)) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    json::object read(const std::string& name) const {
        std::ifstream in(InSituAskLog::directory() / name);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return json::parse(text).as_object();
    }
};

} // namespace

TEST_F(AskLogTest, ALogSavedWithoutAnOutcomeKeepsTheDefaultAndItsLaps) {
    auto l = log(app);
    moment = moment.addMSecs(12);
    l.lap("read");
    moment = moment.addMSecs(5);
    l.lap("read");
    l.lap("total");
    l.runtime(std::map<std::string, double>{{"model", 1.5}});
    contracts::JustInTimeSuggestion s;
    s.id = "s1";
    s.shortLabel = "Reply";
    l.placement(s, "placed", json::object{{"id", "mine"}, {"element", 2}});
    moment = moment.addMSecs(3);
    const auto name = l.save();
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "2025-01-31T094107.270-TextEditor2.json");
    const auto r = read(*name);
    EXPECT_EQ(r.at("outcome").as_string(), InSituAskLog::dropped);
    EXPECT_EQ(r.at("bundle").as_string(), "org.example.Editor");
    const auto& mine = r.at("timings").at("mac").as_object();
    EXPECT_EQ(mine.at("read").as_int64(), 5);
    EXPECT_EQ(mine.at("total").as_int64(), 20);
    EXPECT_EQ(r.at("timings").at("runtime").at("model").as_double(), 1.5);
    const auto& p = r.at("placements").as_array().at(0).as_object();
    EXPECT_EQ(p.at("id").as_string(), "s1");
    EXPECT_EQ(p.at("outcome").as_string(), "placed");
    EXPECT_EQ(p.at("element").as_int64(), 2);
}

TEST_F(AskLogTest, TwoLogsOfOneMillisecondKeepBothFiles) {
    for (int i = 0; i < 3; ++i) {
        auto l = log(app);
        EXPECT_TRUE(l.save());
    }
    EXPECT_THAT(files(), ::testing::ElementsAre("2025-01-31T094107.250-TextEditor2-2.json",
                                                "2025-01-31T094107.250-TextEditor2-3.json",
                                                "2025-01-31T094107.250-TextEditor2.json"));
    // An app without a name is "app".
    auto nameless = app;
    nameless.name = "";
    auto l = log(nameless);
    EXPECT_EQ(l.record().at("app").as_string(), "app");
    EXPECT_EQ(*l.save(), "2025-01-31T094107.250-app.json");
}

TEST_F(AskLogTest, TheThousandAndFirstFileRemovesTheOldest) {
    for (std::size_t i = 0; i < InSituAskLog::kept + 1; ++i) {
        auto l = log(app);
        l.save();
        moment = moment.addMSecs(1);
    }
    const auto names = files();
    ASSERT_EQ(names.size(), InSituAskLog::kept);
    EXPECT_EQ(names.front(), "2025-01-31T094107.251-TextEditor2.json");
}

TEST_F(AskLogTest, NothingIsWrittenOutsideDeveloperMode) {
    InSituDebug::setDeveloperMode(false);
    // Nor is the clock read: each moment of local time looks the time zone up again.
    int readings = 0;
    InSituAskLog l("why", "7 Doc", app, [&] {
        ++readings;
        return moment;
    });
    EXPECT_FALSE(l.keeps());
    l.set("read", boost::json::value(3));
    l.lap("read");
    EXPECT_EQ(l.get("read"), std::nullopt);
    EXPECT_TRUE(l.laps().empty());
    EXPECT_EQ(l.save(), std::nullopt);
    EXPECT_EQ(readings, 0);
    // A log begun outside developer mode keeps nothing to write when it comes on meanwhile.
    InSituDebug::setDeveloperMode(true);
    EXPECT_EQ(l.save(), std::nullopt);
    EXPECT_TRUE(files().empty());
}
