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
