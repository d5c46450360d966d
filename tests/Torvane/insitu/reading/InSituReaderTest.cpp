// The anchor reader: its passes stepped by hand on the manual clock (movements, word checks,
// vanished elements, the pace), and its thread (named, with its own connection, stopped and
// started again).

#include "Torvane/insitu/reading/InSituReader.h"

#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <set>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;

namespace {

struct ReaderFixture {
    SimulatedInSitu sim;
    InSituReader::Shared shared;

    ReaderFixture() {
        sim.loadWindow(window({withChildren(
            node("AXScrollArea", {0, 0, 600, 400}, {{"id", "scroll"}}),
            {node("AXTextArea", {100, 100, 400, 160},
                  {{"id", "text"},
                   {"value", "some marked words"},
                   {"layout", json::object{{"lineHeight", 16}, {"charWidth", 8}}}})})}));
    }
    InSituAnchor anchor() {
        InSituElement piece;
        piece.rect = {100, 100, 400, 160};
        return InSituAnchor(piece, sim.element("text"), "marked", {140, 100, 48, 16});
    }
    void set(const std::string& attribute, json::value value) {
        sim.accessibility.applyChange(json::object{{"op", "set"},
                                                   {"element", "text"},
                                                   {"attribute", attribute},
                                                   {"value", std::move(value)}});
    }
    void moveTo(double y) { set("AXPosition", json::object{{"point", json::array{100, y}}}); }
    void follow(std::map<std::string, InSituAnchor> anchors) {
        std::lock_guard guard(shared.lock);
        shared.anchors = std::move(anchors);
        ++shared.version;
    }
    InSituReader::Reading reading(const std::string& id) {
        std::lock_guard guard(shared.lock);
        return shared.readings.at(id);
    }
};

} // namespace

TEST(InSituReader, AMoveOfMoreThanAQuarterPointCountsAndSetsThePace) {
    ReaderFixture f;
    f.follow({{"a", f.anchor()}});
    InSituReaderPasses passes(f.shared, &f.sim.accessibility, 120);
    // The first pass reads visible and area but is no movement of the window: the quiet pace.
    EXPECT_DOUBLE_EQ(passes.pass(10), 1.0 / 60);
    auto first = f.reading("a");
    EXPECT_EQ(first.place, InSituAnchor::Where(InSituAnchor::At{{140, 100, 48, 16}}));
    EXPECT_EQ(first.visible, (Rect{100, 100, 400, 160}));
    EXPECT_EQ(first.area, (Rect{0, 0, 600, 400}));
    // 0.2 pt is no movement; 0.3 pt is; half a second later the pace is quiet again.
    f.moveTo(100.2);
    EXPECT_DOUBLE_EQ(passes.pass(11), 1.0 / 60);
    f.moveTo(100.5);
    EXPECT_DOUBLE_EQ(passes.pass(12), 1.0 / 120);
    EXPECT_DOUBLE_EQ(passes.pass(12.4), 1.0 / 120);
    EXPECT_DOUBLE_EQ(passes.pass(12.6), 1.0 / 60);
    // While moving, visible is read again; a change of size alone is no movement.
    EXPECT_EQ(f.reading("a").visible, (Rect{100, 100.5, 400, 160}));
}

TEST(InSituReader, ReplacedWordsTurnChangedAtTheNextWordCheckAndAVanishedElementGone) {
    ReaderFixture f;
    f.follow({{"a", f.anchor()}});
    InSituReaderPasses passes(f.shared, &f.sim.accessibility, 60);
    passes.pass(10);
    f.set("AXValue", "some jumbo words");
    passes.pass(10.3);
    EXPECT_TRUE(std::holds_alternative<InSituAnchor::At>(f.reading("a").place));
    passes.pass(10.5);
    EXPECT_EQ(f.reading("a").place, InSituAnchor::Where(InSituAnchor::Changed{}));
    f.sim.accessibility.applyChange(json::object{{"op", "remove"}, {"element", "text"}});
    passes.pass(10.6);
    EXPECT_EQ(f.reading("a").place, InSituAnchor::Where(InSituAnchor::Gone{}));
    // An unanswered anchor is never word-checked, so never changed.
    ReaderFixture g;
    g.follow({{"a", g.anchor()}});
    InSituReaderPasses quiet(g.shared, &g.sim.accessibility, 60);
    g.sim.accessibility.setResponsiveness(
        SimulatedInSitu::appPID,
        torvane::platform::ax::SimulatedAccessibility::Responsiveness::unresponsive);
    quiet.pass(10);
    EXPECT_EQ(g.reading("a").place, InSituAnchor::Where(InSituAnchor::Unanswered{}));
    // The area stays the anchor's clip while nothing is read.
    EXPECT_EQ(g.reading("a").area, (Rect{0, 0, 600, 400}));
}

TEST(InSituReader, AFollowOfASubsetDropsTheOthersReadingsAtOnce) {
    ReaderFixture f;
    f.follow({{"a", f.anchor()}, {"b", f.anchor()}});
    InSituReaderPasses passes(f.shared, &f.sim.accessibility, 60);
    passes.pass(10);
    InSituReader reader({});
    // The reader's own shared state: follow and stop before any pass.
    reader.follow({});
    EXPECT_FALSE(reader.isRunning());
    {
        std::lock_guard guard(f.shared.lock);
        EXPECT_EQ(f.shared.readings.size(), 2u);
    }
    f.follow({{"b", f.anchor()}});
    passes.pass(10.1);
    std::lock_guard guard(f.shared.lock);
    EXPECT_EQ(f.shared.readings.size(), 1u);
    EXPECT_TRUE(f.shared.readings.contains("b"));
}

TEST(InSituReader, ReadingsAreLentOncePublishedAndAnIdFollowedAgainIsReadAfresh) {
    ReaderFixture f;
    f.shared.replace({{"a", f.anchor()}, {"b", f.anchor()}});
    InSituReaderPasses passes(f.shared, &f.sim.accessibility, 120);
    InSituReader::Readings taken;
    auto yOf = [&](const std::string& id) {
        return std::get<InSituAnchor::At>(taken.at(id).place).rect.y;
    };
    passes.pass(10);
    f.shared.take(taken);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_DOUBLE_EQ(yOf("a"), 100);
    // Frames come faster than passes: a frame with nothing new published keeps the latest
    // readings, never the buffer it gave back.
    for (const double y : {110.0, 120.0}) {
        f.moveTo(y);
        passes.pass(10 + y / 1000);
        f.shared.take(taken);
        f.shared.take(taken);
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_DOUBLE_EQ(yOf("a"), y);
        EXPECT_DOUBLE_EQ(yOf("b"), y);
    }
    // Dropped and followed again (a new anchor under the same id) before the next pass: its
    // first reading is no movement of the window, so the pace stays quiet.
    f.shared.replace({{"b", f.anchor()}});
    f.shared.replace({{"a", f.anchor()}});
    f.moveTo(130);
    EXPECT_DOUBLE_EQ(passes.pass(11), 1.0 / 60);
    f.shared.take(taken);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_DOUBLE_EQ(yOf("a"), 130);
    // Kept, the same anchor moving is a movement.
    f.moveTo(140);
    EXPECT_DOUBLE_EQ(passes.pass(12), 1.0 / 120);
}

namespace {

int threadsNamed(const QString& name) {
    const auto tasks =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    int named = 0;
    for (const auto& task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name) {
            ++named;
        }
    }
    return named;
}

} // namespace

TEST(InSituReader, TheThreadIsNamedReadsOnItsOwnConnectionAndStopEmptiesTheReadings) {
    ReaderFixture f;
    std::atomic<int> connections{0};
    std::atomic<bool> onOtherThread{false};
    const auto gui = std::this_thread::get_id();
    InSituReader reader(
        {[&]() -> std::shared_ptr<const torvane::platform::ax::Accessibility> {
             ++connections;
             onOtherThread = std::this_thread::get_id() != gui;
             return {&f.sim.accessibility, [](const torvane::platform::ax::Accessibility*) {}};
         },
         &torvane::platform::SystemClock::shared()});
    reader.follow({{"a", f.anchor()}});
    EXPECT_TRUE(reader.isRunning());
    InSituReader::Readings latest;
    QElapsedTimer clock;
    clock.start();
    while ((reader.latest(latest), latest.empty()) && clock.elapsed() < 5000) {
        std::this_thread::yield();
    }
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(threadsNamed(QStringLiteral("In-situ reader")), 1);
    EXPECT_EQ(connections, 1);
    EXPECT_TRUE(onOtherThread);
    reader.stop();
    reader.latest(latest);
    EXPECT_TRUE(latest.empty());
    EXPECT_FALSE(reader.isRunning());
    // A later follow reads again on the same thread and its connection: a following after a
    // stop starts no thread and connects to nothing.
    reader.follow({{"a", f.anchor()}});
    EXPECT_TRUE(reader.isRunning());
    clock.restart();
    while ((reader.latest(latest), latest.empty()) && clock.elapsed() < 5000) {
        std::this_thread::yield();
    }
    EXPECT_EQ(latest.size(), 1u);
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(threadsNamed(QStringLiteral("In-situ reader")), 1);
}

namespace {

// Waits (with a deadline) until the reader has published readings of exactly `ids`.
bool readsOnly(InSituReader& reader, const std::set<std::string>& ids) {
    InSituReader::Readings latest;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        reader.latest(latest);
        std::set<std::string> read;
        for (const auto& [id, reading] : latest) {
            read.insert(id);
        }
        if (read == ids) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

} // namespace

TEST(InSituReader, EveryFollowAfterAStopReadsItsOwnAnchorsAndTheReaderEndsStoppedOrReading) {
    ReaderFixture f;
    // The first connection cannot be made: a follow after a stop tries again.
    std::atomic<int> connections{0};
    auto connect = [&]() -> std::shared_ptr<const torvane::platform::ax::Accessibility> {
        if (connections++ == 0) {
            return nullptr;
        }
        return {&f.sim.accessibility, [](const torvane::platform::ax::Accessibility*) {}};
    };
    {
        InSituReader reader({connect, &torvane::platform::SystemClock::shared()});
        // Without a connection nothing is read.
        reader.follow({{"a", f.anchor()}});
        // The first thread asks first (a later one would get the failed connection instead).
        QElapsedTimer clock;
        clock.start();
        while (connections == 0 && clock.elapsed() < 5000) {
            std::this_thread::yield();
        }
        ASSERT_EQ(connections, 1);
        for (int round = 0; round < 20; ++round) {
            const std::string id = round % 2 ? "b" : "c";
            // Stopped and followed again at once, before the thread saw the stop, or after it.
            reader.stop();
            reader.follow({{id, f.anchor()}}, 120);
            ASSERT_TRUE(readsOnly(reader, {id})) << "round " << round;
        }
        reader.stop();
        // Ends here stopped, the last thread possibly still in its pass.
    }
    {
        InSituReader reader({connect, &torvane::platform::SystemClock::shared()});
        reader.follow({{"a", f.anchor()}});
        reader.stop();
        reader.follow({{"b", f.anchor()}});
        // Ends here with the thread reading, a pass likely in flight.
    }
}
