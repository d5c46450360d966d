// The press guard on the test desktop, every press made through XTEST as a user's pointer would,
// over two windows of another program: with rules published, each press is decided on the
// guard's own thread while the GUI thread is held (it never turns its event loop), goes on inside
// the rules' rectangles and is swallowed outside them, and new rules decide the next press; with
// none, the press is asked on the GUI thread again.

#include "platform/input/PointerPressGuard.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/PressCounter.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using torvane::platform::input::PointerPress;
using torvane::platform::input::PointerPressRules;
using torvane::platform::input::X11PointerPressGuard;
using torvane::testing::DisplayLooker;
using torvane::testing::PressCounter;
using torvane::testing::waitUntil;

namespace {

std::shared_ptr<const PointerPressRules> goingOnIn(std::vector<PointerPressRules::Rect> rects,
                                                   bool rightGoesOn = false) {
    auto rules = std::make_shared<PointerPressRules>();
    rules->goOn = std::move(rects);
    rules->rightGoesOn = rightGoesOn;
    return rules;
}

} // namespace

TEST(PressGuardOnDesktop, ThePublishedRulesDecideEachPressOnTheGuardsOwnThread) {
    DisplayLooker x;
    PressCounter left(QRect(100, 100, 200, 200));
    PressCounter right(QRect(400, 100, 200, 200));
    ASSERT_TRUE(waitUntil([&] { return left.mapped() && right.mapped(); }));
    X11PointerPressGuard guard;
    int asked = 0;
    guard.setHandlers({[&](const PointerPress&) {
                           ++asked;
                           return true;
                       },
                       nullptr});
    ASSERT_TRUE(guard.grab(true)) << guard.lastError();

    // From here the GUI thread does not turn until the rules are taken away: a press that
    // reached the GUI thread would wait for it and go on by the time-out.
    struct Case {
        const char* name;
        std::shared_ptr<const PointerPressRules> rules;
        QPoint at;
        std::uint8_t button;
        // Which window gets the press; none: swallowed.
        PressCounter* reaches;
    };
    const PointerPressRules::Rect leftWindow{100, 100, 200, 200};
    const PointerPressRules::Rect rightWindow{400, 100, 200, 200};
    const std::vector<Case> cases = {
        {"inside the rules' rectangle", goingOnIn({leftWindow}), {150, 150}, 1, &left},
        {"outside it", goingOnIn({leftWindow}), {450, 150}, 1, nullptr},
        {"the edge of a rectangle within the window",
         goingOnIn({{100, 100, 100, 100}}),
         {200, 150},
         1,
         &left},
        {"the rules moved: the next press goes by them",
         goingOnIn({rightWindow}),
         {450, 150},
         1,
         &right},
        {"the old rectangle no longer lets it on",
         goingOnIn({rightWindow}),
         {150, 150},
         1,
         nullptr},
        {"the middle button goes by the same rules",
         goingOnIn({rightWindow}),
         {150, 150},
         2,
         nullptr},
        {"a right press where the right button goes on",
         goingOnIn({rightWindow}, true),
         {150, 150},
         3,
         &left},
        {"no rectangle at all", goingOnIn({}), {450, 150}, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        guard.publish(c.rules);
        const int before[] = {left.presses(), right.presses()};
        const int swallowed = guard.swallowed();
        x.movePointer(c.at.x(), c.at.y());
        x.click(c.button);
        if (c.reaches) {
            EXPECT_TRUE(waitUntil([&] {
                return c.reaches->presses() > before[c.reaches == &right];
            })) << "the press never went on";
        } else {
            EXPECT_TRUE(waitUntil([&] { return guard.swallowed() > swallowed; }))
                << "the press was not swallowed";
        }
        x.sync();
        EXPECT_EQ(left.presses() - before[0], c.reaches == &left ? 1 : 0);
        EXPECT_EQ(right.presses() - before[1], c.reaches == &right ? 1 : 0);
    }
    EXPECT_EQ(asked, 0) << "a press was asked on the GUI thread";
    EXPECT_EQ(guard.timedOut(), 0) << "a press waited for the GUI thread";

    // No rules: the GUI thread is asked again, here to let the press on.
    guard.publish(nullptr);
    const int before = right.presses();
    x.movePointer(450, 150);
    x.click(1);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return right.presses() > before;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(guard.timedOut(), 0);
    guard.ungrab();
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
