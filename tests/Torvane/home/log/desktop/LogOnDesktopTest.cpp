// The Home log read and pressed from outside, as a screen reader or an agent does: through our
// AT-SPI backend on the test desktop, on the stand-in host's chats. The day headings, the cards
// by their titles, the day arrows, the day picker and the composer show with their names; a card
// and the day picker answer a press. The card's thread opens beside the log, where each message
// offers its actions: its menu as one press, and its hover icons once the pointer rests on it.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::findElement;
using torvane::testing::findElementWhere;
using torvane::testing::PeerApp;
using torvane::testing::waitForWindow;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

// The first element of this role and title that takes room on the screen: hidden items (a card's
// hover icons while the pointer is elsewhere) stay on the bus with an empty frame.
std::optional<Element> shown(const Element& root, const std::string& role,
                             const std::string& title) {
    return findElementWhere(bus(), root, [&](const torvane::testing::ReadElement& e) {
        return e.role && *e.role == role && e.title && *e.title == title &&
               torvane::testing::elementFrame(bus(), e.element).width > 0;
    });
}

// The first element under `root` titled `title`, whatever its role.
std::optional<Element> named(const Element& root, const std::string& title) {
    return findElementWhere(bus(), root, [&](const torvane::testing::ReadElement& e) {
        return e.title && *e.title == title;
    });
}

} // namespace

TEST(LogOnDesktopTest, TheLogReadsBackAndAnswersPresses) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    auto app = PeerApp::start(TORVANE_LOG_HOST);
    ASSERT_TRUE(app.waitForLine("ready"));
    const auto window = waitForWindow(bus(), app.pid(), "Home log");
    ASSERT_TRUE(window) << "the window never showed on the accessibility bus";

    // The cards by their titles, under their days.
    std::optional<Element> card;
    ASSERT_TRUE(waitUntil([&] {
        card = findElement(bus(), *window, "AXButton", "Draft the memo");
        return card.has_value();
    })) << "today's chat never showed as a card";
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Book flights"));
    EXPECT_TRUE(findElement(bus(), *window, "AXStaticText", "Yesterday") ||
                findElement(bus(), *window, "AXHeading", "Yesterday"));
    EXPECT_TRUE(findElement(bus(), *window, "AXStaticText", "Today") ||
                findElement(bus(), *window, "AXHeading", "Today"));
    EXPECT_EQ(bus().performAction(*card, "AXPress"), AXError::success);

    // Pressing the card opened its thread beside the log: each message offers its menu as one
    // press.
    std::optional<Element> actions;
    ASSERT_TRUE(waitUntil([&] {
        actions = named(*window, "Message actions");
        return actions.has_value();
    })) << "the thread's messages never offered their actions";
    EXPECT_EQ(bus().performAction(*actions, "AXPress"), AXError::success);
    std::optional<Element> copy;
    ASSERT_TRUE(waitUntil([&] {
        copy = findElement(bus(), *window, "AXMenuItem", "Copy message");
        return copy.has_value();
    })) << "pressing a message's actions never opened its menu";
    EXPECT_TRUE(findElement(bus(), *window, "AXMenuItem", "Archive thread"));
    // Feedback about the message closes the menu as it opens the feedback window (which this
    // host, the log alone, does not have).
    const auto feedback = findElement(bus(), *window, "AXMenuItem", "Send feedback\u2026");
    ASSERT_TRUE(feedback);
    EXPECT_EQ(bus().performAction(*feedback, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil(
        [&] { return !findElement(bus(), *window, "AXMenuItem", "Copy message").has_value(); }));
    EXPECT_EQ(bus().performAction(*actions, "AXPress"), AXError::success);
    ASSERT_TRUE(waitUntil([&] {
        copy = findElement(bus(), *window, "AXMenuItem", "Copy message");
        return copy.has_value();
    }));
    EXPECT_EQ(bus().performAction(*copy, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] {
        return !findElement(bus(), *window, "AXMenuItem", "Copy message").has_value();
    })) << "choosing an entry closes the menu";

    // With the pointer resting on the message, its hover icons show and answer presses.
    auto* input = desktopBackends().input;
    ASSERT_TRUE(input && input->canPost(input::Route::Kind::global));
    const auto frame = torvane::testing::elementFrame(bus(), *actions);
    input::MouseEvent move;
    move.type = input::MouseEventType::mouseMoved;
    move.point = {frame.x + frame.width / 2, frame.y + frame.height / 2};
    ASSERT_FALSE(input->postMouse(input::Route::toGlobal(), move));
    std::optional<Element> more;
    ASSERT_TRUE(waitUntil([&] {
        more = shown(*window, "AXButton", "More actions");
        return more.has_value();
    })) << "the hover icons never showed under the pointer";
    const auto feedbackIcon = shown(*window, "AXButton", "Send feedback about this message");
    ASSERT_TRUE(feedbackIcon);
    EXPECT_EQ(bus().performAction(*feedbackIcon, "AXPress"), AXError::success);
    EXPECT_EQ(bus().performAction(*more, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] {
        return findElement(bus(), *window, "AXMenuItem", "Delete thread\u2026").has_value();
    })) << "\"More actions\" never opened the message's menu";
    const auto again = shown(*window, "AXMenuItem", "Copy message");
    ASSERT_TRUE(again);
    EXPECT_EQ(bus().performAction(*again, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return !shown(*window, "AXMenuItem", "Copy message"); }));

    // A card's hover icons and the entries of its menu answer presses too.
    const auto older = shown(*window, "AXButton", "Book flights");
    ASSERT_TRUE(older);
    const auto cardFrame = torvane::testing::elementFrame(bus(), *older);
    move.point = {cardFrame.x + cardFrame.width / 2, cardFrame.y + cardFrame.height / 2};
    ASSERT_FALSE(input->postMouse(input::Route::toGlobal(), move));
    std::optional<Element> cardMore;
    ASSERT_TRUE(waitUntil([&] {
        cardMore = shown(*window, "AXButton", "More actions");
        return cardMore.has_value();
    })) << "the card's hover icons never showed under the pointer";
    EXPECT_EQ(bus().performAction(*cardMore, "AXPress"), AXError::success);
    std::optional<Element> cardCopy;
    ASSERT_TRUE(waitUntil([&] {
        cardCopy = shown(*window, "AXMenuItem", "Copy message");
        return cardCopy.has_value();
    })) << "the card's menu never opened";
    EXPECT_EQ(bus().performAction(*cardCopy, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return !shown(*window, "AXMenuItem", "Copy message"); }));

    // The day controls and the composer.
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Previous day"));
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Next day"));
    const auto picker = findElement(bus(), *window, "AXButton", "Log date");
    ASSERT_TRUE(picker) << "the day picker carries its name";
    EXPECT_EQ(bus().performAction(*picker, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] {
        return findElement(bus(), *window, "AXButton", "Previous month").has_value();
    })) << "pressing the day picker opens the calendar";
    EXPECT_TRUE(findElement(bus(), *window, "AXButton", "Send message"));
}
