// Whether an item can be seen, as its window is shown, closed, minimised and shown again, as the
// item hides and moves to another window, and once it is gone; each change told once.

#include "Torvane/kit/OnScreen.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using torvane::messages::OnScreen;

TEST(OnScreen, FollowsTheItemAndItsWindow) {
    QQuickWindow first;
    QQuickWindow second;
    auto* item = new QQuickItem(first.contentItem());
    OnScreen onScreen;
    QSignalSpy changes(&onScreen, &OnScreen::shownChanged);
    onScreen.setItem(item);
    EXPECT_FALSE(onScreen.shown()) << "a window never shown";

    struct Step {
        const char* what;
        std::function<void()> act;
        bool shown;
    };
    const Step steps[] = {
        {"the window shows", [&] { first.show(); }, true},
        {"the window closes", [&] { first.hide(); }, false},
        {"the window shows again", [&] { first.show(); }, true},
        {"the window is minimised", [&] { first.showMinimized(); }, false},
        {"the window is restored", [&] { first.showNormal(); }, true},
        {"the item hides", [&] { item->setVisible(false); }, false},
        {"the item shows", [&] { item->setVisible(true); }, true},
        {"the item moves to a hidden window", [&] { item->setParentItem(second.contentItem()); },
         false},
        {"that window shows", [&] { second.show(); }, true},
        {"the first window closes", [&] { first.hide(); }, true},
        {"the item goes", [&] { delete item; }, false},
    };
    int told = 0;
    bool was = false;
    for (const auto& step : steps) {
        step.act();
        EXPECT_TRUE(QTest::qWaitFor([&] { return onScreen.shown() == step.shown; }, 2000))
            << step.what;
        if (step.shown != was) {
            ++told;
        }
        was = step.shown;
        EXPECT_EQ(changes.count(), told) << step.what << ": each change told once";
    }
}
