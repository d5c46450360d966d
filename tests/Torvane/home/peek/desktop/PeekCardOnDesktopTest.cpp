// The Home peek's card read and pressed from outside, as a screen reader or an agent does:
// through our AT-SPI backend on the test desktop, on the stand-in host. The close button, the
// open button and the composer show with their names; the composer takes a task and sends it
// into the dock, "Open Torvane" grows the peek into the Home and "Close" closes it; without a
// compositor the peek is cut to its rounded card. With
// TORVANE_PEEK_PICTURE set, pictures of the open peek at zoom 1 and 2 are saved beside that path,
// and one of the peek grown into the Home's frame as it hands over to the Home window.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"

#include <QString>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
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

// Sends a command and waits for its answer.
std::optional<std::string> ask(PeerApp& host, const std::string& command) {
    host.send(command);
    return host.waitForLine(command.substr(0, command.find(' ')));
}

std::optional<Element> element(const Element& root, const std::string& role,
                               const std::string& title) {
    std::optional<Element> found;
    waitUntil([&] {
        found = findElement(bus(), root, role, title);
        return found.has_value();
    });
    return found;
}

} // namespace

TEST(PeekCardOnDesktopTest, TheCardsControlsAreNamedAndAnswerPresses) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    const auto picture = qEnvironmentVariable("TORVANE_PEEK_PICTURE");
    if (!picture.isEmpty()) {
        qputenv("TORVANE_PEEK_GROWN_PICTURE",
                QString(picture).replace(".png", "-grown.png").toUtf8());
    }
    auto host = PeerApp::start(TORVANE_PEEK_CARD_HOST);
    ASSERT_TRUE(host.waitForLine("ready"));
    ASSERT_TRUE(ask(host, "open"));
    const auto window = waitForWindow(bus(), host.pid(), "Ask Torvane");
    ASSERT_TRUE(window) << "the peek never showed on the accessibility bus";

    const auto close = element(*window, "AXButton", "Close");
    const auto open = element(*window, "AXButton", "Open Torvane");
    const auto field = element(*window, "AXTextField", "Give Torvane a task\u2026");
    ASSERT_TRUE(close) << "no \"Close\" button";
    ASSERT_TRUE(open) << "no \"Open Torvane\" button";
    ASSERT_TRUE(field) << "the composer's field is not named";
    EXPECT_TRUE(element(*window, "AXButton", "Reply to Sam about the venue"))
        << "the right-now suggestion is not above the composer";

    // Without a compositor (as on this desktop) the peek is cut to its rounded card at every
    // zoom: its corner lies outside the cut, its middle inside. With one it is translucent.
    for (const char* zoom : {"2", "1"}) {
        ASSERT_TRUE(ask(host, std::string("zoom ") + zoom));
        const auto mask = ask(host, "mask");
        ASSERT_TRUE(mask);
        if (mask->rfind("mask 1", 0) != 0) {
            EXPECT_EQ(*mask, "mask 0 0 1")
                << "at zoom " << zoom << " the peek's square corners show past its card";
        }
    }

    if (!picture.isEmpty()) {
        for (const char* zoom : {"1", "2"}) {
            ASSERT_TRUE(ask(host, std::string("zoom ") + zoom));
            const auto path = QString(picture).replace(".png", QString("-zoom%1.png").arg(zoom));
            EXPECT_EQ(ask(host, "shot " + path.toStdString()), "shot saved");
        }
        ASSERT_TRUE(ask(host, "zoom 1"));
    }

    // The composer sends a task from the peek into the dock.
    ASSERT_EQ(ask(host, "draft Book the venue for Thursday"), "draft");
    const auto send = element(*window, "AXButton", "Send message");
    ASSERT_TRUE(send);
    EXPECT_TRUE(waitUntil([&] {
        return bus().performAction(*send, "AXPress") == AXError::success &&
               host.waitForLine("sent", std::chrono::milliseconds(500)).has_value();
    })) << "pressing \"Send message\" never sent the task from the peek";

    // A drag on the composer row's background moves the peek with the pointer.
    auto* input = desktopBackends().input;
    ASSERT_TRUE(input && input->canPost(input::Route::Kind::global));
    const auto numbers = [&](const std::string& command) {
        std::istringstream in(ask(host, command).value_or(""));
        std::string word;
        std::vector<double> out;
        in >> word;
        for (double v; in >> v;) {
            out.push_back(v);
        }
        return out;
    };
    const auto before = numbers("frame");
    const auto grip = numbers("grip");
    ASSERT_EQ(before.size(), 4U);
    ASSERT_EQ(grip.size(), 2U);
    const auto post = [&](input::MouseEventType type, double dx, double dy) {
        input::MouseEvent e;
        e.type = type;
        e.point = {grip[0] + dx, grip[1] + dy};
        return !input->postMouse(input::Route::toGlobal(), e);
    };
    ASSERT_TRUE(post(input::MouseEventType::mouseMoved, 0, 0));
    ASSERT_TRUE(post(input::MouseEventType::leftMouseDown, 0, 0));
    for (int step = 1; step <= 10; ++step) {
        ASSERT_TRUE(post(input::MouseEventType::leftMouseDragged, 6 * step, -4 * step));
        // Each step reaches the peek before the next, as a hand moves.
        ask(host, "peeking");
    }
    EXPECT_TRUE(waitUntil([&] {
        const auto now = numbers("frame");
        return now.size() == 4 && now[0] == before[0] + 60 && now[1] == before[1] - 40;
    })) << "the peek did not follow the drag";
    ASSERT_TRUE(post(input::MouseEventType::leftMouseUp, 60, -40));
    EXPECT_EQ(ask(host, "peeking"), "peeking true") << "the drag pressed a control";

    // "Close" closes the peek; "Open Torvane" on a fresh open grows it into the Home window.
    EXPECT_EQ(bus().performAction(*close, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] { return ask(host, "peeking") == "peeking false"; }));
    ASSERT_TRUE(ask(host, "open"));
    EXPECT_TRUE(waitUntil([&] { return ask(host, "peeking") == "peeking true"; }));
    const auto openAgain = element(*window, "AXButton", "Open Torvane");
    ASSERT_TRUE(openAgain);
    EXPECT_EQ(bus().performAction(*openAgain, "AXPress"), AXError::success);
    EXPECT_TRUE(host.waitForLine("home")) << "\"Open Torvane\" never asked for the Home window";
    EXPECT_EQ(ask(host, "peeking"), "peeking false");
    host.stop();
}
