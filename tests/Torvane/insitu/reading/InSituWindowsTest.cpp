// The facts of windows on the simulated desktop: frames, Chromium apps, front windows, the
// window an Ask is about and raising a window again; and the hit tests of covered marks.

#include "Torvane/insitu/reading/InSituText.h"
#include "tests/Torvane/insitu/reading/InSituTestSupport.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace torvane::insitu;
using namespace torvane::insitu::simulated;
using namespace torvane::platform::windows;
using ::testing::ElementsAre;

namespace {

WindowInfo listed(std::uint32_t number, ax::ProcessID pid, Rect bounds, int layer = 0,
                  std::optional<double> alpha = std::nullopt) {
    WindowInfo w;
    w.number = number;
    w.ownerPID = pid;
    w.layer = layer;
    w.bounds = bounds;
    w.frame = bounds;
    w.alpha = alpha;
    return w;
}

// Whether the process runs `program` yet (its exec has happened), within a deadline.
bool runs(pid_t pid, const std::filesystem::path& program) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) ==
            program) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

} // namespace

TEST(InSituWindows, ReadFrameTellsAGoneElementFromAFrame) {
    SimulatedInSitu sim;
    sim.loadWindow(node("AXWindow", {10, 20, 300, 200}, {{"id", "window"}}));
    const auto w = sim.element("window");
    EXPECT_EQ(InSituText::readFrame(w).frame, (Rect{10, 20, 300, 200}));
    sim.accessibility.applyChange(json::object{{"op", "remove"}, {"element", "window"}});
    const auto gone = InSituText::readFrame(w);
    EXPECT_EQ(gone.frame, std::nullopt);
    EXPECT_EQ(gone.error, ax::AXError::invalidElement);
}

TEST(InSituWindows, AProgramBesideChromesResourcesIsChromium) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto folder = std::filesystem::path(dir.path().toStdString());
    std::filesystem::copy_file("/bin/sleep", folder / "app");
    std::filesystem::permissions(folder / "app", std::filesystem::perms::owner_all);
    auto start = [&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl((folder / "app").c_str(), "app", "30", nullptr);
            ::_exit(127);
        }
        return pid;
    };
    auto end = [](pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    };
    const pid_t plain = start();
    EXPECT_TRUE(runs(plain, folder / "app"));
    EXPECT_FALSE(InSituText::isChromium(plain));
    end(plain);
    std::ofstream(folder / "chrome_100_percent.pak") << "pak";
    const pid_t chromium = start();
    EXPECT_TRUE(runs(chromium, folder / "app"));
    EXPECT_TRUE(InSituText::isChromium(chromium));
    end(chromium);
    EXPECT_FALSE(InSituText::isChromium(::getpid()));
}

TEST(InSituWindows, TheFrontWindowIsTheActiveOneElseTheAppsFrontMostOnScreen) {
    SimulatedInSitu sim;
    sim.front.set(700, FrontWindow{31, "Draft"});
    EXPECT_EQ(InSituText::frontWindow(700, sim.desktop()), (InSituText::FrontWindow{31, "Draft"}));
    sim.front.set(800, FrontWindow{40, "Other"});
    sim.windows.setWindows({listed(40, 800, {0, 0, 500, 500}), listed(33, 700, {0, 0, 300, 200}, 3),
                            listed(32, 700, {0, 0, 300, 200})});
    EXPECT_EQ(InSituText::frontWindow(700, sim.desktop()), (InSituText::FrontWindow{32, ""}));
    EXPECT_EQ(InSituText::frontWindow(900, sim.desktop()), std::nullopt);
}

namespace {

// Two displays side by side; the editor (700) in front on the first.
struct Asked : ::testing::Test {
    SimulatedInSitu sim;
    Asked() {
        sim.screens.setScreens(
            {DisplayScreen{{0, 0, 1000, 800}, {0, 0, 1000, 800}, 1, "a", "a"},
             DisplayScreen{{1000, 0, 1000, 800}, {1000, 0, 1000, 800}, 2, "b", "b"}});
        sim.setApps({SimulatedInSitu::process(700, "Editor", "editor"),
                     SimulatedInSitu::process(800, "Viewer", "viewer"),
                     SimulatedInSitu::process(900, "Notes", "notes"),
                     SimulatedInSitu::process(1, "Torvane", "torvane")});
        sim.apps.setFrontmost(700);
        sim.front.set(700, FrontWindow{31, "Draft"});
    }
    InSituText::AskedWindow ask(ax::Point p) {
        sim.pointer = p;
        return InSituText::askedWindow(sim.desktop());
    }
};

} // namespace

TEST_F(Asked, ThePointerOnTheFrontWindowsDisplayAsksAboutTheFrontWindow) {
    sim.windows.setWindows(
        {listed(31, 700, {100, 100, 600, 400}), listed(41, 800, {50, 50, 300, 300})});
    EXPECT_EQ(ask({60, 60}), InSituText::AskedWindow(InSituText::AskedFront{}));
}

TEST_F(Asked, ADisplayWithOnlyTheDesktopAndOurOwnWindowsHasNothing) {
    sim.windows.setWindows(
        {listed(31, 700, {100, 100, 600, 400}), listed(5, 1, {1100, 100, 300, 300})});
    EXPECT_EQ(ask({1200, 200}), InSituText::AskedWindow(InSituText::AskedNothing{}));
}

TEST_F(Asked, ThePointerOverTheSecondOfTwoWindowsOnAnotherDisplayAsksAboutIt) {
    sim.windows.setWindows({listed(31, 700, {100, 100, 600, 400}),
                            listed(41, 800, {1100, 100, 300, 300}),
                            listed(51, 900, {1500, 100, 300, 300})});
    EXPECT_EQ(ask({1600, 200}), InSituText::AskedWindow(InSituText::AskedPointer{
                                    51, 900, {1500, 100, 300, 300}, {700, {100, 100, 600, 400}}}));
    // None under the pointer: the front-most of them.
    EXPECT_EQ(ask({1450, 700}), InSituText::AskedWindow(InSituText::AskedPointer{
                                    41, 800, {1100, 100, 300, 300}, {700, {100, 100, 600, 400}}}));
}

TEST_F(Asked, NarrowNearlyTransparentAndOtherLayerWindowsAreNeverChosen) {
    sim.windows.setWindows(
        {listed(31, 700, {100, 100, 600, 400}), listed(41, 800, {1100, 100, 40, 400}),
         listed(42, 800, {1200, 100, 300, 300}, 0, 0.05), listed(43, 800, {1300, 100, 300, 300}, 3),
         listed(44, 800, {1400, 100, 300, 300}, 0, 0.06)});
    const auto asked = ask({1150, 200});
    ASSERT_TRUE(std::holds_alternative<InSituText::AskedPointer>(asked));
    EXPECT_EQ(std::get<InSituText::AskedPointer>(asked).id, 44u);
}

TEST(InSituWindows, RaiseMakesTheWindowWithinFourPointsActiveElseBringsTheAppBack) {
    auto setUp = [](SimulatedInSitu& sim) {
        sim.loadWindow(node("AXWindow", {100, 100, 600, 400},
                            {{"id", "window"}, {"actions", json::array{"AXRaise"}}}));
    };
    {
        SimulatedInSitu sim;
        setUp(sim);
        InSituText::raise(700, Rect{100, 100, 603.9, 400}, sim.desktop(), sim.accessibility);
        EXPECT_THAT(sim.accessibility.performedActions(),
                    ElementsAre(std::pair<std::string, std::string>{"window", "AXRaise"}));
        EXPECT_TRUE(sim.focus.broughtBack().empty());
    }
    {
        SimulatedInSitu sim;
        setUp(sim);
        InSituText::raise(700, Rect{100, 100, 604, 400}, sim.desktop(), sim.accessibility);
        EXPECT_TRUE(sim.accessibility.performedActions().empty());
        EXPECT_THAT(sim.focus.broughtBack(), ElementsAre(700));
    }
}

// ---- hit tests ----

namespace {

// A paragraph of a link and the marked words in a scroll area, and a popover over it.
struct Hits : ::testing::Test {
    SimulatedInSitu sim;
    Hits() {
        sim.loadWindow(withChildren(
            node("AXWindow", {0, 0, 800, 600}, {{"id", "window"}}),
            {withChildren(
                node("AXScrollArea", {0, 0, 800, 600}, {{"id", "scroll"}}),
                {withChildren(node("AXGroup", {0, 0, 800, 100}, {{"id", "paragraph"}}),
                              {node("AXStaticText", {10, 10, 100, 20},
                                    {{"id", "marked"}, {"value", "marked words"}}),
                               withChildren(node("AXLink", {120, 10, 60, 20}, {{"id", "link"}}),
                                            {node("AXStaticText", {120, 10, 60, 20},
                                                  {{"id", "link text"}, {"value", "see"}})})}),
                 withChildren(node("AXGroup", {50, 0, 300, 300}, {{"id", "popover"}}),
                              {node("AXButton", {60, 10, 80, 20},
                                    {{"id", "button"}, {"title", "OK"}})})})}));
    }
    std::vector<ax::Element> ancestry() {
        return {sim.element("marked"), sim.element("paragraph"), sim.element("scroll"),
                sim.element("window")};
    }
};

} // namespace

TEST_F(Hits, TheMarkedElementItsAncestorsTheWindowAndInlineTextAreItsOwnPlace) {
    for (const char* id : {"marked", "paragraph", "scroll", "window", "link text", "link"}) {
        EXPECT_TRUE(InSituText::samePlace(sim.element(id), sim.element("marked"), ancestry()))
            << id;
    }
    EXPECT_FALSE(InSituText::samePlace(sim.element("button"), sim.element("marked"), ancestry()));
}

TEST_F(Hits, LiftStopsBelowTheScrollAreaAndGivesNothingForABackground) {
    const auto lifted = InSituText::lift(sim.element("button"), ancestry(), Rect{0, 0, 800, 600});
    ASSERT_TRUE(lifted);
    EXPECT_EQ(lifted->first, sim.element("popover"));
    EXPECT_EQ(lifted->second, (Rect{50, 0, 300, 300}));
    EXPECT_EQ(InSituText::lift(sim.element("scroll"), ancestry(), Rect{0, 0, 800, 600}),
              std::nullopt);
}

TEST_F(Hits, AChromiumHitAsksAgainAfterThreeHundredthsOfASecond) {
    const double before = sim.clock.now();
    const auto app = sim.accessibility.applicationElement(700);
    const auto plain = awaitTask(InSituText::realHit(app, {70, 15}, false, sim.desktop()));
    EXPECT_EQ(plain, sim.element("button"));
    EXPECT_DOUBLE_EQ(sim.clock.now(), before);
    sim.accessibility.resetCallCounts();
    const auto chromium = awaitTask(InSituText::realHit(app, {70, 15}, true, sim.desktop()));
    EXPECT_EQ(chromium, sim.element("button"));
    EXPECT_NEAR(sim.clock.now() - before, 0.03, 1e-6);
    EXPECT_EQ(sim.accessibility.calls().hitTests, 2);
}
