// The meetings switch over a private preferences file: its default, what a change stores and
// reports, and a value written elsewhere.

#include "Torvane/settings/sections/MeetingPrompts.h"

#include "tests/Torvane/permissions/AnalyticsProbe.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::settings;

TEST(MeetingPromptsTest, OnByDefaultStoredAndReportedOnEveryChange) {
    torvane::permissions::testing::AnalyticsProbe probe;
    MeetingPrompts prompts(probe.defaults, probe.analytics);
    EXPECT_TRUE(prompts.enabled());

    QSignalSpy changed(&prompts, &MeetingPrompts::enabledChanged);
    prompts.setEnabled(false);
    EXPECT_FALSE(prompts.enabled());
    EXPECT_FALSE(MeetingPrompts::stored(probe.defaults));
    // On disk as the launch report reads it in the next process: the text "false".
    QFile file(probe.dir.filePath("d.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("meetingPromptsEnabled=false"));
    prompts.setEnabled(true);
    EXPECT_TRUE(MeetingPrompts::stored(probe.defaults));
    EXPECT_EQ(changed.count(), 2);

    const auto events = probe.events("ui_action");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].at("controlId"), "meeting_prompts");
    EXPECT_EQ(events[0].at("surface"), "settings");
    EXPECT_EQ(events[0].at("enabled"), false);
    EXPECT_EQ(events[1].at("enabled"), true);
}

TEST(MeetingPromptsTest, AValueWrittenElsewhereShowsAtTheNextRefresh) {
    torvane::permissions::testing::AnalyticsProbe probe;
    MeetingPrompts prompts(probe.defaults, probe.analytics);
    probe.defaults.set("meetingPromptsEnabled", false);
    prompts.refresh();
    EXPECT_FALSE(prompts.enabled());
    // Anything but a Boolean false reads as on.
    probe.defaults.set("meetingPromptsEnabled", "maybe");
    prompts.refresh();
    EXPECT_TRUE(prompts.enabled());
    EXPECT_TRUE(probe.events("ui_action").empty()) << "only the user's changes are reported";
}

// In a Settings window the switch keeps to the window's preferences and analytics, not the
// process's own, and shows what those preferences hold at once.
TEST(MeetingPromptsTest, InASettingsWindowItKeepsToTheWindowsContext) {
    torvane::permissions::testing::AnalyticsProbe elsewhere;
    torvane::permissions::testing::AnalyticsProbe window;
    window.defaults.set("meetingPromptsEnabled", false);
    SettingsContext::Dependencies deps;
    deps.analytics = &window.analytics;
    deps.defaults = &window.defaults;
    SettingsContext context(std::move(deps));
    MeetingPrompts prompts(elsewhere.defaults, elsewhere.analytics);
    EXPECT_TRUE(prompts.enabled());
    QSignalSpy changed(&prompts, &MeetingPrompts::contextChanged);
    prompts.setContext(&context);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(prompts.enabled()) << "the window's stored value";

    prompts.setEnabled(true);
    EXPECT_TRUE(MeetingPrompts::stored(window.defaults));
    EXPECT_FALSE(elsewhere.defaults.contains("meetingPromptsEnabled"));
    EXPECT_EQ(window.events("ui_action").size(), 1u);
    EXPECT_TRUE(elsewhere.events("ui_action").empty());
}
