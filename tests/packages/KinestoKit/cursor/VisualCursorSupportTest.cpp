#include "KinestoKit/cursor/VisualCursorSupport.h"

#include "tests/packages/KinestoKit/BuilderSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace kinesto;
using kinesto::testing::readFile;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> keysOf(const std::string& text) {
    std::vector<std::string> keys;
    const auto value = boost::json::parse(text);
    for (const auto& entry : value.as_object()) {
        keys.emplace_back(entry.key());
    }
    return keys;
}

} // namespace

TEST(VisualCursorSupport, StepsFromOtherThreadsRunInOrderUnlessAResetCameBetween) {
    VisualCursorSupport support;
    int resets = 0;
    support.setResetHandler([&] { ++resets; });
    std::vector<std::string> ran;
    std::thread([&] {
        support.performOnMain([&] { ran.push_back("dropped 1"); });
        support.performOnMain([&] { ran.push_back("dropped 2"); });
        support.resetOnMain();
        support.performOnMain([&] { ran.push_back("kept 1"); });
        support.performOnMain([&] { ran.push_back("kept 2"); });
    }).join();
    EXPECT_TRUE(ran.empty()); // nothing runs before the main thread's turn
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"kept 1", "kept 2"}));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(support.generation(), 1u);
}

TEST(VisualCursorSupport, OnTheMainThreadStepsRunAtOnce) {
    VisualCursorSupport support;
    int resets = 0;
    support.setResetHandler([&] { ++resets; });
    support.resetOnMain();
    EXPECT_EQ(resets, 1); // at once
    bool ran = false;
    support.performOnMain([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(support.isCurrent(1));
    support.invalidatePending();
    EXPECT_FALSE(support.isCurrent(1));
    EXPECT_EQ(support.generation(), 2u);
}

TEST(VisualCursorSupport, ALaterResetSupersedesAQueuedOne) {
    VisualCursorSupport support;
    int resets = 0;
    support.setResetHandler([&] { ++resets; });
    std::thread([&] {
        support.resetOnMain();
        support.resetOnMain();
    }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(support.generation(), 2u);
}

TEST(VisualCursorSupport, TurnEnded) {
    torvane::platform::notifications::SimulatedNotificationCenter center;
    postKinestoTurnEndedNotification(center);
    EXPECT_EQ(center.posted(), std::vector<std::string>{"com.velmor.kinesto.turn-ended"});
    const auto before = VisualCursorSupport::shared().generation();
    resetKinestoVisualCursor();
    EXPECT_EQ(VisualCursorSupport::shared().generation(), before + 1);
}

TEST(VisualCursorObservation, EncodesInFieldOrderWithoutAbsentFields) {
    auto full = VisualCursorObservationSnapshot::make(
        VisualCursorPhase::idle, CursorPoint{400, 300}, CursorPoint{400, 300}, 0.05, 8123.25);
    auto text = VisualCursorObservation::encode(full);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(keysOf(text), (std::vector<std::string>{"phase", "tipPosition", "restingTipPosition",
                                                      "rotation", "timestamp"}));
    EXPECT_EQ(VisualCursorObservation::decode(text), full);
    auto hidden = VisualCursorObservationSnapshot::make(VisualCursorPhase::hidden, std::nullopt,
                                                        std::nullopt, std::nullopt, 12.5);
    EXPECT_EQ(keysOf(VisualCursorObservation::encode(hidden)),
              (std::vector<std::string>{"phase", "timestamp"}));
    for (auto phase :
         {VisualCursorPhase::moving, VisualCursorPhase::settling, VisualCursorPhase::pulse}) {
        EXPECT_EQ(VisualCursorObservationSnapshot::make(phase, {}, {}, {}, 0).phase,
                  std::string(toString(phase)));
    }
}

TEST(VisualCursorObservation, DecodingNamesWhatIsWrong) {
    using namespace VisualCursorObservation;
    using kinesto::testing::expectFailure;
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"timestamp": 1})", "cursor observation: missing phase"},
        {R"({"phase": "idle"})", "cursor observation: missing timestamp"},
        {R"({"phase": "idle", "timestamp": 1, "tipPosition": {"x": 1}})",
         "cursor observation: missing tipPosition.y"},
        {R"({"phase": 3, "timestamp": 1})", "cursor observation: phase must be a string"},
    };
    for (const auto& c : cases) {
        expectFailure<VisualCursorObservationError>([&] { decode(c.text); }, c.error);
    }
    try {
        decode("{");
        ADD_FAILURE() << "no error";
    } catch (const VisualCursorObservationError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("cursor observation: not JSON: ", 0), 0u) << e.what();
    }
    auto nulls = decode(R"({"phase":"idle","timestamp":2,"rotation":null})");
    EXPECT_FALSE(nulls.rotation);
    auto bad = VisualCursorObservationSnapshot::make(VisualCursorPhase::idle, CursorPoint{NAN, 1},
                                                     std::nullopt, std::nullopt, 1);
    expectFailure<VisualCursorObservationError>(
        [&] { encode(bad); }, "cursor observation: a number that is not finite cannot be written");
}

TEST(VisualCursorObservation, FileSetting) {
    EXPECT_FALSE(visualCursorObservationFileURL({}));
    EXPECT_FALSE(
        visualCursorObservationFileURL({{"KINESTO_VISUAL_CURSOR_OBSERVATION_FILE", " \n "}}));
    EXPECT_EQ(visualCursorObservationFileURL(
                  {{"KINESTO_VISUAL_CURSOR_OBSERVATION_FILE", " /tmp/k/cursor.json\n"}}),
              fs::path("/tmp/k/cursor.json"));
}

TEST(VisualCursorObservation, WritesOnlyIntoAPrivateFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path root = dir.path().toStdString();
    const auto record = VisualCursorObservationSnapshot::make(
        VisualCursorPhase::pulse, CursorPoint{1, 2}, std::nullopt, 0.5, 3);

    // Folders it makes are private; an existing file, or a link in its place, is replaced.
    const fs::path file = root / "made" / "deeper" / "cursor.json";
    ASSERT_TRUE(writeVisualCursorObservation(file, record));
    EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(VisualCursorObservation::decode(readFile(file)), record);
    const fs::path elsewhere = root / "elsewhere.txt";
    std::ofstream(elsewhere) << "keep";
    fs::remove(file);
    fs::create_symlink(elsewhere, file);
    ASSERT_TRUE(writeVisualCursorObservation(file, record));
    EXPECT_FALSE(fs::is_symlink(file));
    EXPECT_EQ(readFile(elsewhere), "keep");
    EXPECT_EQ(fs::directory_iterator(file.parent_path()) == fs::directory_iterator(), false);
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(file.parent_path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1); // no temporary file left behind

    // A folder others may enter, or a link to a folder, is refused and nothing is written.
    const fs::path open = root / "open";
    fs::create_directory(open);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    EXPECT_FALSE(writeVisualCursorObservation(open / "cursor.json", record));
    EXPECT_FALSE(fs::exists(open / "cursor.json"));
    const fs::path linked = root / "linked";
    fs::create_directory_symlink(file.parent_path(), linked);
    EXPECT_FALSE(writeVisualCursorObservation(linked / "other.json", record));
    EXPECT_FALSE(fs::exists(file.parent_path() / "other.json"));
    // A record that cannot be encoded is dropped.
    auto bad = record;
    bad.rotation = INFINITY;
    EXPECT_FALSE(writeVisualCursorObservation(root / "made" / "bad.json", bad));
    EXPECT_FALSE(fs::exists(root / "made" / "bad.json"));
}
