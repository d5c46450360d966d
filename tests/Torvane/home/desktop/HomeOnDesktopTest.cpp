// The Home window read and pressed from outside, as a screen reader or an agent does: through
// our AT-SPI backend on the test desktop, on the Home model linked to the stand-in host. The
// Home's items show as named rows, the first chat's thread shows beside them, and pressing
// another row over the bus opens its thread instead. The open thread's run shows its steps, its
// result and its footer, which are pressed over the bus too.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::findElement;
using torvane::testing::PeerApp;
using torvane::testing::waitForWindow;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

// Whether a static text that holds `part` shows.
bool showsText(const Element& root, const std::string& part) {
    return torvane::testing::findElementHolding(bus(), root, "AXStaticText", part).has_value();
}

} // namespace

TEST(HomeOnDesktopTest, CardsOpenTheirThreadsBesideTheLog) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    auto app = PeerApp::start(TORVANE_HOME_HOST);
    ASSERT_TRUE(app.waitForLine("ready"));
    const auto window = waitForWindow(bus(), app.pid(), "Home");
    ASSERT_TRUE(window) << "the window never showed on the accessibility bus";

    // Every chat is a card of the log, named by its title, that opens its thread.
    std::optional<Element> trip;
    ASSERT_TRUE(waitUntil([&] {
        trip = findElement(bus(), *window, "AXButton", "Trip to Lisbon");
        return trip.has_value();
    })) << "the Home's cards never showed";
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Quarterly report"));
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Team lunch"));

    // The first chat's thread is open beside the list.
    ASSERT_TRUE(app.waitForLine("opened"));
    EXPECT_TRUE(waitUntil([&] { return showsText(*window, "is in your documents."); }))
        << "the open thread's reply never showed";

    // Pressing another card opens its thread instead.
    EXPECT_EQ(bus().performAction(*trip, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return !showsText(*window, "is in your documents."); }))
        << "the first thread stays after another card was pressed";
    EXPECT_TRUE(showsText(*window, "Plan three days in Lisbon"));
}

TEST(HomeOnDesktopTest, ARunInTheThreadOpensItsStepsAndTakesPressesOverTheBus) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    auto app = PeerApp::start(TORVANE_HOME_HOST);
    ASSERT_TRUE(app.waitForLine("ready"));
    const auto window = waitForWindow(bus(), app.pid(), "Home");
    ASSERT_TRUE(window) << "the window never showed on the accessibility bus";
    ASSERT_TRUE(app.waitForLine("opened"));

    // Under the reply, the run: its steps line, its result, the time it saved and its footer.
    std::optional<Element> run;
    std::optional<Element> steps;
    ASSERT_TRUE(waitUntil([&] {
        run = findElement(bus(), *window, "AXGroup", "Run");
        steps = run ? findElement(bus(), *run, "AXButton", "Show steps") : std::nullopt;
        return steps.has_value();
    })) << "the run's steps line never showed in the thread";
    EXPECT_TRUE(showsText(*window, "The summary is two pages long."));
    EXPECT_TRUE(findElement(bus(), *window, "AXStaticText", "Saved 1 hr 30 min"));
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Send feedback about this run"));

    // Opening the steps lists what the run recorded.
    EXPECT_EQ(bus().performAction(*steps, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] {
        return findElement(bus(), *window, "AXStaticText", "Wrote a two-page summary").has_value();
    })) << "the run's steps never opened";
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Hide steps"));

    // The thumbs (toggle buttons, checked by the rating) and the open-result button take the
    // press, and the host then holds the rating and the opened result.
    struct Case {
        const char* role;
        const char* name;
        const char* held;
    };
    for (const auto& [role, name, held] : {Case{"AXCheckBox", "Useful result", "rated useful"},
                                           Case{"AXButton", "Open result", "result opened"}}) {
        SCOPED_TRACE(name);
        const auto control = findElement(bus(), *window, role, name);
        ASSERT_TRUE(control) << "the run's control is missing";
        EXPECT_EQ(bus().performAction(*control, "AXPress"), AXError::success);
        EXPECT_TRUE(app.waitForLine(held)) << "the host never showed what the press did";
    }
}

// The right-now card in the Home's chat pane, previewing a just-in-time suggestion that the
// stand-in host accepts: every control is named and pressable over the bus, and "Save for later"
// engages the suggestion, opens its new chat in the card's place and saves it. Pictures of the
// card at zoom 1 and 2 go to build/screenshots/home-right-now-<zoom>.png.
TEST(HomeOnDesktopTest, TheRightNowCardTakesPressesOverTheBusAndEngages) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    const char* binary = std::getenv("TORVANE_BINARY_DIR");
    const std::string dir = std::string(binary ? binary : ".") + "/screenshots";
    std::filesystem::create_directories(dir);
    for (const char* zoom : {"2", "1"}) {
        SCOPED_TRACE(zoom);
        const auto picture = dir + "/home-right-now-" + zoom + ".png";
        std::filesystem::remove(picture);
        auto app = PeerApp::start(TORVANE_HOME_HOST, {picture, zoom, "1200", "right-now"});
        ASSERT_TRUE(app.waitForLine("ready"));
        const auto window = waitForWindow(bus(), app.pid(), "Home");
        ASSERT_TRUE(window) << "the window never showed on the accessibility bus";
        ASSERT_TRUE(app.waitForLine("previewing"));
        // The card is one group named by its suggestion (the log's cards have icons of the same
        // names).
        std::optional<Element> card;
        ASSERT_TRUE(waitUntil([&] {
            card = findElement(bus(), *window, "AXGroup", "Reply to Ana about the offsite");
            return card.has_value();
        })) << "the card never showed";
        EXPECT_TRUE(showsText(*card, "still works for the offsite"));
        for (const char* name :
             {"Save for later", "Run suggestion", "Dismiss suggestion", "Send message"}) {
            EXPECT_TRUE(waitUntil([&] {
                return findElement(bus(), *card, "AXButton", name).has_value();
            })) << name;
        }
        EXPECT_TRUE(app.waitForLine("pictured")) << "no picture of the card";
        if (std::string(zoom) == "2") {
            continue;
        }
        const auto save = findElement(bus(), *card, "AXButton", "Save for later");
        ASSERT_TRUE(save);
        EXPECT_EQ(bus().performAction(*save, "AXPress"), AXError::success);
        EXPECT_TRUE(app.waitForLine("accepted")) << "the host never accepted the suggestion";
        EXPECT_TRUE(app.waitForLine("engaged")) << "the accepted suggestion's chat never opened";
        EXPECT_TRUE(app.waitForLine("saved")) << "the engaged chat was never saved";
        EXPECT_TRUE(waitUntil([&] {
            return !findElement(bus(), *window, "AXGroup", "Reply to Ana about the offsite")
                        .has_value();
        })) << "the card stayed after its suggestion was engaged";
    }
}
