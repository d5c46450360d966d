// The input layer against our Qt test app on the test desktop: typing read back through the
// app's tree, key combinations the app reports, clicks behind another window, and the windows
// the toolkit moves, minimises and gives back.

#include "KinestoKit/input/AgentDisplay.h"
#include "KinestoKit/input/InputSimulation.h"
#include "KinestoKit/input/LaunchFocusGuard.h"
#include "KinestoKit/input/QuietWindowRestore.h"
#include "KinestoKit/input/WindowOcclusionKeepAlive.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/X11InputDesktop.h"
#include "platform/windows/X11Desktop.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using namespace kinesto;
using namespace torvane::platform;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

const DesktopBackends& backends() {
    return desktopBackends();
}
const ax::Accessibility& bus() {
    return *backends().accessibility;
}
input::X11InputDesktop& x11Input() {
    return *backends().x11Input;
}

std::optional<ax::Element> find(const ax::Element& root, const std::string& role,
                                const std::string& title) {
    return torvane::testing::findElement(bus(), root, role, title);
}

ax::Rect frame(const ax::Element& e) {
    return torvane::testing::elementFrame(bus(), e);
}

ax::Point centre(const ax::Rect& r) {
    return {std::floor(r.x + r.width / 2), std::floor(r.y + r.height / 2)};
}

std::string value(const ax::Element& e) {
    return torvane::testing::textValue(bus(), e);
}

// An app's window: its accessibility element and its X11 number, once both show.
struct AppWindow {
    ax::Element element;
    std::uint32_t number = 0;
};

std::optional<AppWindow> windowOf(pid_t pid, const std::string& title) {
    std::optional<AppWindow> found;
    waitUntil([&] {
        auto windows = bus().copyAttributeValue(bus().applicationElement(pid), "AXWindows");
        auto* list = ax::asElementList(windows.value);
        for (auto& w : list ? *list : ax::ElementList{}) {
            auto titled = bus().copyAttributeValue(w, "AXTitle");
            auto* t = ax::asString(titled.value);
            auto number = bus().windowNumber(w);
            if (t && *t == title && number) {
                found = AppWindow{w, *number};
                return true;
            }
        }
        return false;
    });
    return found;
}

// A plain window's X11 number (such windows show no title on the accessibility bus).
std::optional<AppWindow> plainWindowOf(pid_t pid, const std::string& title) {
    std::optional<AppWindow> found;
    waitUntil([&] {
        auto list = backends().windows->windowList(windows::allWindows, 0);
        for (auto& w : list.value_or(std::vector<windows::WindowInfo>{})) {
            if (w.ownerPID == pid && w.name == title && w.onScreen && w.number) {
                found = AppWindow{ax::Element{}, *w.number};
                return true;
            }
        }
        return false;
    });
    return found;
}

RunningAppDescriptor descriptor(pid_t pid) {
    return RunningAppDescriptor{"torvane-test-app", std::nullopt, pid, {}};
}

// The test app, and a plain window of another app over its top-left part, which is what the
// user works in.
class InputOnDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app_ = std::make_unique<PeerApp>(
            PeerApp::startTestApp({"--pos", "40,40", "--rows", "20", "--size", "700x560"}));
        window_ = windowOf(app_->pid(), "Torvane Test App");
        cover_ = std::make_unique<PeerApp>(PeerApp::startTestApp(
            {"--fill", "#cc3333", "--title", "Cover", "--size", "420x160", "--pos", "20,20"}));
        coverWindow_ = plainWindowOf(cover_->pid(), "Cover");
    }
    static void TearDownTestSuite() {
        cover_.reset();
        app_.reset();
    }
    void SetUp() override {
        ASSERT_NE(backends().x11Input, nullptr) << backends().reason;
        ASSERT_TRUE(window_ && coverWindow_) << "the apps' windows never showed";
        // The user works in the cover window.
        x11Input().activate(coverWindow_->number);
        ASSERT_TRUE(waitUntil([] { return x11Input().activeWindow() == coverWindow_->number; }));
    }

    static ax::Element element(const std::string& role, const std::string& title) {
        auto e = find(window_->element, role, title);
        EXPECT_TRUE(e) << role << " " << title;
        return e.value_or(ax::Element{});
    }
    // Empties the name field and gives it the app's keyboard focus (the window stays behind).
    static ax::Element emptyNameField() {
        app_->send("name ");
        EXPECT_TRUE(app_->waitForLine("ok name"));
        app_->send("focus-name");
        EXPECT_TRUE(app_->waitForLine("ok focus-name"));
        return element("AXTextField", "Name");
    }

    static std::unique_ptr<PeerApp> app_;
    static std::unique_ptr<PeerApp> cover_;
    static std::optional<AppWindow> window_;
    static std::optional<AppWindow> coverWindow_;
};
std::unique_ptr<PeerApp> InputOnDesktop::app_;
std::unique_ptr<PeerApp> InputOnDesktop::cover_;
std::optional<AppWindow> InputOnDesktop::window_;
std::optional<AppWindow> InputOnDesktop::coverWindow_;

} // namespace

TEST_F(InputOnDesktop, TypesTextIntoABackgroundWindowAndItsTreeReadsItBack) {
    std::string paste;
    while (paste.size() < 500) {
        paste += "The quick brown fox, 42 times! ";
    }
    paste.resize(500);
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"ASCII", "Hello, World 123 ~!@#$%^&*()_+{}|:\"<>?"},
        {"accented", "Grüße aus Köln, café señor Åse"},
        {"beyond the keyboard", "Жук 日本 😀👍🏽 ok"},
        {"paste size", paste},
        // More characters without a key than the keyboard has spare keys to lend.
        {"many lent keys", "Съешь же ещё этих мягких французских булок, да выпей чаю! αβγδεζηθ"},
    };
    auto services = platformInputServices();
    for (auto& [what, text] : texts) {
        auto name = emptyNameField();
        InputSimulation::typeText(text, app_->pid(), services);
        EXPECT_TRUE(waitUntil([&] { return value(name) == text; }, 20s))
            << what << ": " << value(name);
        EXPECT_EQ(x11Input().activeWindow(), coverWindow_->number) << what;
    }
}

TEST_F(InputOnDesktop, PressesKeyCombinationsTheAppReportsAndReleasesTheirModifiers) {
    struct Case {
        std::string keys;
        std::string reported;
        bool throughWindow;
    };
    const std::vector<Case> cases = {
        {"ctrl+shift+a", "key Ctrl+Shift+A", false},
        {"super+c", "key Meta+C", false},
        {"ctrl + page up", "key Ctrl+PgUp", false},
        {"cmd+z", "key Ctrl+Z", true},
        {"alt+f5", "key Alt+F5", true},
        {"escape", "key Esc", true},
    };
    auto services = platformInputServices();
    emptyNameField();
    for (auto& c : cases) {
        if (c.throughWindow) {
            InputSimulation::pressKeyWithSkyLight(c.keys, window_->number, app_->pid(),
                                                  services);
        } else {
            InputSimulation::pressKey(c.keys, app_->pid(), services);
        }
        auto line = app_->waitForLine("key ", 10s);
        EXPECT_EQ(line.value_or("<nothing>"), c.reported) << c.keys;
    }
    // Nothing stays held: the next key types its plain character.
    auto name = emptyNameField();
    InputSimulation::pressKey("b", app_->pid(), services);
    EXPECT_TRUE(waitUntil([&] { return value(name) == "b"; })) << value(name);
    EXPECT_EQ(x11Input().heldModifiers(), 0u);
    EXPECT_EQ(x11Input().activeWindow(), coverWindow_->number);
}

TEST_F(InputOnDesktop, ClicksAButtonBehindAnotherWindowWithoutTakingThePointerOrTheFront) {
    auto increment = frame(element("AXButton", "Increment"));
    auto bounds = frame(window_->element);
    auto point = centre(increment);
    auto cover = *x11Input().windowFrame(coverWindow_->number);
    ASSERT_TRUE(point.x >= cover.x && point.x < cover.maxX() && point.y >= cover.y &&
                point.y < cover.maxY())
        << "the cover window does not lie over the button";
    auto services = platformInputServices();
    auto pointer = x11Input().pointerPosition();
    ASSERT_TRUE(pointer);

    struct Case {
        std::string route;
        std::function<void()> click;
    };
    const std::vector<Case> cases = {
        {"window",
         [&] {
             InputSimulation::clickWithSkyLight(point, {point.x - bounds.x, point.y - bounds.y},
                                                bounds, window_->number, 1, app_->pid(), services);
         }},
        {"process",
         [&] {
             InputSimulation::clickTargeted(point, MouseButtonKind::left, 1, app_->pid(), services);
         }},
    };
    for (auto& c : cases) {
        c.click();
        EXPECT_TRUE(app_->waitForLine("pressed Increment", 10s)) << c.route;
        EXPECT_EQ(x11Input().pointerPosition(), pointer) << c.route;
        EXPECT_EQ(x11Input().activeWindow(), coverWindow_->number) << c.route;
    }

    // A point where the app has no window reaches nothing, and says so.
    try {
        InputSimulation::clickTargeted({2000, 1500}, MouseButtonKind::left, 1, app_->pid(),
                                       services);
        ADD_FAILURE() << "a click where the app has no window was posted";
    } catch (const ComputerUseError& e) {
        EXPECT_EQ(e.kind(), ComputerUseError::Kind::message);
        EXPECT_EQ(e.text(), "Could not deliver the input: no window of process " +
                                std::to_string(app_->pid()) +
                                " lies under the point (2000, 1500).");
    }
}

TEST_F(InputOnDesktop, ClicksGloballyWhereThePointerGoes) {
    // A button the cover window leaves in the open: the global route clicks what is on screen.
    auto cover = *x11Input().windowFrame(coverWindow_->number);
    std::optional<std::pair<std::string, ax::Point>> open;
    for (auto title : {"Increment", "Open Details", "Extra"}) {
        auto p = centre(frame(element("AXButton", title)));
        if (!(p.x >= cover.x && p.x < cover.maxX() && p.y >= cover.y && p.y < cover.maxY())) {
            open = {{title, p}};
            break;
        }
    }
    ASSERT_TRUE(open) << "the cover window hides every button";
    InputSimulation::clickGlobally(open->second, MouseButtonKind::left, 1, platformInputServices());
    EXPECT_TRUE(app_->waitForLine("pressed " + open->first, 10s));
    EXPECT_EQ(x11Input().pointerPosition(), open->second);
    if (open->first == "Open Details") {
        app_->send("close-details");
        EXPECT_TRUE(app_->waitForLine("ok close-details"));
    }
}

TEST_F(InputOnDesktop, ScrollsAListGloballyWhereThePointerGoes) {
    // Qt reads the wheel only through XInput2, which no event sent to a window carries: the
    // global route is the one that scrolls it.
    auto list = centre(frame(element("AXList", "Rows")));
    auto first = element("AXRow", "Row 1");
    ASSERT_TRUE(first);
    const double top = frame(first).y;
    auto services = platformInputServices();
    InputSimulation::scrollGlobally(list, "down", 1, services);
    EXPECT_TRUE(waitUntil([&] { return frame(first).y < top; })) << "the list did not scroll";
    EXPECT_EQ(x11Input().pointerPosition(), list);
    InputSimulation::scrollGlobally(list, "up", 1, services);
    EXPECT_TRUE(waitUntil([&] { return frame(first).y == top; }));
}

TEST_F(InputOnDesktop, HandsTheFrontBackWhenAShownAppTakesIt) {
    std::mutex mutex;
    std::vector<std::optional<ax::ProcessID>> seen;
    auto token = x11Input().watchActivations([&](std::optional<ax::ProcessID> pid) {
        std::lock_guard lock(mutex);
        seen.push_back(pid);
    });
    LaunchFocusGuard::protect(app_->pid(), cover_->pid(), platformInputServices());
    app_->send("raise");
    ASSERT_TRUE(app_->waitForLine("ok raise"));
    // The app comes forward for a moment, and the guard gives the front back.
    EXPECT_TRUE(waitUntil([&] {
        std::lock_guard lock(mutex);
        auto app = std::find(seen.begin(), seen.end(), app_->pid());
        return app != seen.end() && std::find(app, seen.end(), cover_->pid()) != seen.end();
    })) << "the front stayed with the shown app";
    EXPECT_TRUE(waitUntil([&] { return x11Input().activeWindow() == coverWindow_->number; }));
    x11Input().unwatch(token);
}

TEST_F(InputOnDesktop, RestoresAMinimisedWindowBehindTheUsersWindow) {
    auto notes = PeerApp::startTestApp(
        {"--fill", "#3366cc", "--title", "Notes", "--size", "200x120", "--pos", "600,400"});
    auto notesWindow = plainWindowOf(notes.pid(), "Notes");
    ASSERT_TRUE(notesWindow);
    auto& desktop = x11Input();
    ASSERT_FALSE(desktop.setMinimized(notesWindow->number, true));
    ASSERT_TRUE(waitUntil([&] { return desktop.isMinimized(notesWindow->number) == true; }));
    desktop.activate(coverWindow_->number);
    ASSERT_TRUE(waitUntil([&] { return desktop.activeWindow() == coverWindow_->number; }));

    // A minimised app takes no window clicks.
    try {
        InputSimulation::clickWithSkyLight({610, 410}, {10, 10}, {600, 400, 200, 120},
                                           notesWindow->number, 1, notes.pid(),
                                           platformInputServices());
        ADD_FAILURE() << "a click reached a minimised app";
    } catch (const ComputerUseError& e) {
        EXPECT_EQ(e.kind(), ComputerUseError::Kind::stateUnavailable);
        EXPECT_EQ(e.text(), "sky_click target app is hidden. Unhide it first; sky_click does not "
                            "change window visibility.");
    }

    QuietWindowRestore::restore(notesWindow->number, descriptor(notes.pid()),
                                platformInputServices());
    EXPECT_TRUE(waitUntil([&] { return desktop.isMinimized(notesWindow->number) == false; }));
    EXPECT_EQ(desktop.activeWindow(), coverWindow_->number);
    // Centred over the user's window.
    auto user = *desktop.windowFrame(coverWindow_->number);
    auto restored = desktop.windowFrame(notesWindow->number);
    ASSERT_TRUE(restored);
    EXPECT_NEAR(restored->x, user.x + (user.width - restored->width) / 2, 2);
    EXPECT_NEAR(restored->y, user.y + (user.height - restored->height) / 2, 2);
}

TEST_F(InputOnDesktop, ParksAWindowOffTheScreensWhereItKeepsDrawingAndPutsItBack) {
    auto parked = PeerApp::startTestApp(
        {"--fill", "#33aa55", "--title", "Parked", "--size", "300x200", "--pos", "500,300"});
    auto parkedWindow = plainWindowOf(parked.pid(), "Parked");
    ASSERT_TRUE(parkedWindow);
    auto& desktop = x11Input();
    auto before = desktop.windowFrame(parkedWindow->number);
    ASSERT_TRUE(before);
    AgentDisplay display(platformInputServices());
    auto region = display.park(parkedWindow->number, parked.pid());
    auto moved = desktop.windowFrame(parkedWindow->number);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->x, region.x + AgentDisplay::parkInset);
    EXPECT_EQ(moved->y, region.y + AgentDisplay::parkInset);
    EXPECT_TRUE(display.isParked(parkedWindow->number));
    // Off every screen, yet mapped and drawing: its image reads its fill once the app has
    // drawn it there (a loaded desktop may read the window between the move and the redraw).
    std::optional<QImage> image;
    EXPECT_TRUE(waitUntil([&] {
        image = backends().windows->hardwareCaptureWindow(parkedWindow->number);
        return image && image->pixel(10, 10) == qRgb(0x33, 0xaa, 0x55);
    })) << "the parked window's image never read its fill";

    display.restore(parkedWindow->number);
    auto back = desktop.windowFrame(parkedWindow->number);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->x, before->x);
    EXPECT_EQ(back->y, before->y);
    EXPECT_FALSE(display.isParked(parkedWindow->number));
    EXPECT_FALSE(display.displayBounds());
}

TEST_F(InputOnDesktop, PinsACoveredWindowAndGivesThePinBack) {
    DesktopOcclusionControl control(x11Input());
    WindowOcclusionKeepAlive keepAlive;
    auto bounds = *x11Input().windowFrame(window_->number);
    EXPECT_TRUE(keepAlive.keepVisible(window_->number, bounds, control, *backends().windows));
    EXPECT_TRUE(keepAlive.isPinned(window_->number));
    keepAlive.releaseAll(control);
    EXPECT_FALSE(keepAlive.isPinned(window_->number));
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
