// The Settings window's state: the stored tab, developer mode, the navigation path with what
// analytics hears of it, the search's choice and the jump to a row on hand-driven time, and the
// General page's login item and hidden developer switch.

#include "Torvane/settings/SettingsHub.h"

#include "Torvane/settings/GeneralSettings.h"
#include "tests/Torvane/permissions/AnalyticsProbe.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace torvane::settings {
namespace {

using namespace std::chrono_literals;
using permissions::testing::AnalyticsProbe;

class HubTest : public ::testing::Test {
protected:
    HubTest() { runtime::testing::app(); }

    SettingsContext& context() {
        if (!context_) {
            SettingsContext::Dependencies d;
            d.analytics = &probe.analytics;
            d.defaults = &probe.defaults;
            d.timers = timers;
            d.loginItem = &loginItem;
            d.version = "1.4.2";
            context_ = std::make_unique<SettingsContext>(std::move(d));
        }
        return *context_;
    }
    std::unique_ptr<SettingsHub> hub() {
        auto h = std::make_unique<SettingsHub>();
        h->setContext(&context());
        return h;
    }
    // The "destination" of each "settings_navigation", in order.
    std::vector<std::string> navigation() const {
        std::vector<std::string> out;
        for (const auto& p : probe.events("ui_action")) {
            if (p.at("controlId") == "settings_navigation") {
                out.push_back(std::string(p.at("destination").as_string()));
            }
        }
        return out;
    }

    AnalyticsProbe probe;
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    platform::SimulatedLoginItem loginItem;
    std::unique_ptr<SettingsContext> context_;
};

TEST_F(HubTest, OpensOnTheStoredTabOrGeneralWithoutReporting) {
    struct Row {
        std::optional<std::string> stored;
        bool devMode;
        SettingsTab opens;
    };
    const Row rows[] = {
        {std::nullopt, false, SettingsTab::general}, {"privacy", false, SettingsTab::privacy},
        {"timeBack", false, SettingsTab::timeBack},  {"Privacy", false, SettingsTab::general},
        {"nonsense", true, SettingsTab::general},    {"developer", true, SettingsTab::developer},
        {"developer", false, SettingsTab::general},
    };
    for (const auto& row : rows) {
        if (row.stored) {
            probe.defaults.set("settingsTab", *row.stored);
        } else {
            probe.defaults.remove("settingsTab");
        }
        context().setDevMode(row.devMode);
        EXPECT_EQ(hub()->tab(), row.opens) << row.stored.value_or("(none)");
    }
    EXPECT_TRUE(navigation().empty());
}

TEST_F(HubTest, TabChoicesAreStoredReportedAndEmptyThePath) {
    context().setDevMode(true);
    auto h = hub();
    h->setTab(SettingsTab::developer);
    EXPECT_EQ(probe.defaults.string("settingsTab"), "developer");
    h->push("knowledge");
    EXPECT_EQ(h->path(), QStringList{"knowledge"});
    EXPECT_EQ(h->navigationTitle(), "Knowledge");
    h->back();
    EXPECT_TRUE(h->path().isEmpty());
    h->push("recording");
    // Another tab while a page is pushed: the tab, then the emptied path, both by the new title.
    h->setTabValue("privacy");
    EXPECT_TRUE(h->path().isEmpty());
    // The same tab again changes nothing.
    h->setTabValue("privacy");
    // A string that is no tab is ignored.
    h->setTabValue("nowhere");
    EXPECT_EQ(h->tab(), SettingsTab::privacy);
    EXPECT_EQ(navigation(),
              (std::vector<std::string>{"Developer", "Knowledge", "Developer",
                                        "Recorder Diagnostics", "Privacy", "Privacy"}));
    const auto actions = probe.actions();
    EXPECT_EQ(actions.back(), "settings_navigation");
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "settings_back"), 1);
}

TEST_F(HubTest, BackWithNothingPushedOnlyReportsThePress) {
    auto h = hub();
    h->back();
    EXPECT_EQ(probe.actions(), std::vector<std::string>{"settings_back"});
    EXPECT_TRUE(navigation().empty());
}

TEST_F(HubTest, DeveloperModeShowsTheTabAndTurningItOffLeavesIt) {
    auto h = hub();
    QSignalSpy tabs(h.get(), &SettingsHub::devModeChanged);
    EXPECT_EQ(h->tabs().size(), 5u);
    context().setDevMode(true);
    EXPECT_EQ(h->tabs().size(), 6u);
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_TRUE(probe.defaults.boolValue("devMode"));
    h->setTab(SettingsTab::developer);
    h->push("recording");
    context().setDevMode(false);
    EXPECT_EQ(h->tab(), SettingsTab::general);
    EXPECT_TRUE(h->path().isEmpty());
    EXPECT_EQ(navigation().back(), "General");
    // Turning it on again changes nothing else.
    context().setDevMode(true);
    EXPECT_EQ(h->tab(), SettingsTab::general);
}

TEST_F(HubTest, ChoosingAResultReportsItSwitchesTabAndJumpsInThreeSteps) {
    auto h = hub();
    QSignalSpy scrolls(h.get(), &SettingsHub::scrollRequested);
    h->setQuery("privacy");
    ASSERT_EQ(h->results().size(), 5u);
    h->choose("Contribute data");
    EXPECT_EQ(h->result(), "Contribute data");
    EXPECT_EQ(h->tab(), SettingsTab::privacy);
    // The search is reported before the navigation its tab change causes.
    const auto actions = probe.actions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0], "settings_search");
    EXPECT_EQ(probe.events("ui_action")[0].at("result"), "Contribute data");
    EXPECT_EQ(actions[1], "settings_navigation");

    timers->advance(79ms);
    EXPECT_EQ(scrolls.count(), 0);
    EXPECT_EQ(h->highlight(), "");
    timers->advance(1ms);
    EXPECT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.at(0).at(0).toString(), "sharing");
    EXPECT_EQ(h->highlight(), "sharing");
    timers->advance(250ms);
    EXPECT_EQ(scrolls.count(), 2);
    timers->advance(600ms);
    EXPECT_EQ(scrolls.count(), 3);
    timers->advance(1499ms);
    EXPECT_EQ(h->highlight(), "sharing");
    timers->advance(1ms);
    EXPECT_EQ(h->highlight(), "");
    EXPECT_EQ(timers->pendingCount(), 0u);
}

TEST_F(HubTest, ANewerJumpCancelsTheOlderAndAQueryEditAllowsTheSameChoiceAgain) {
    auto h = hub();
    QSignalSpy scrolls(h.get(), &SettingsHub::scrollRequested);
    h->setQuery("permissions");
    h->choose("Accessibility");
    timers->advance(100ms);
    h->choose("Screen Recording"); // the same anchor: a second jump all the same
    timers->advance(2000ms);
    EXPECT_EQ(h->highlight(), "permissions") << "the first jump no longer clears anything";
    timers->advance(430ms);
    EXPECT_EQ(h->highlight(), "");
    EXPECT_EQ(scrolls.count(), 4);

    h->setQuery("permission");
    EXPECT_EQ(h->result(), "") << "every query change clears the choice";
    h->choose("Screen Recording");
    EXPECT_EQ(probe.events("ui_action").size(), 4u) << "the tab stayed: no navigation";
    timers->advance(80ms);
    EXPECT_EQ(scrolls.count(), 5);
}

TEST_F(HubTest, ReturnChoosesTheFirstResultAndNothingWithoutResults) {
    context().setDevMode(true);
    auto h = hub();
    h->setQuery("nothing like this");
    h->submit();
    EXPECT_EQ(h->result(), "");
    EXPECT_TRUE(probe.actions().empty());
    h->setQuery("screenshots");
    h->submit();
    EXPECT_EQ(h->result(), "Screen Recording");
    EXPECT_EQ(h->tab(), SettingsTab::access);
    // Results are grouped by tab in tab order.
    const auto sections = h->property("results").toList();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].toMap()["title"], "Access");
    EXPECT_EQ(sections[1].toMap()["items"].toList()[0].toMap()["anchor"], "activity");
}

TEST_F(HubTest, SearchingFollowsTheTrimmedQuery) {
    auto h = hub();
    h->setQuery("  \t");
    EXPECT_FALSE(h->searching());
    EXPECT_EQ(h->resultCount(), 0);
    h->setQuery(" roruz ");
    EXPECT_TRUE(h->searching());
    EXPECT_EQ(h->resultCount(), 0) << "developer entries only in developer mode";
    context().setDevMode(true);
    EXPECT_EQ(h->resultCount(), 2);
}

TEST_F(HubTest, OpenAtLoginEndsOnTheEntrysRealState) {
    GeneralSettings general;
    general.setContext(&context());
    EXPECT_FALSE(general.opensAtLogin());
    general.setOpensAtLogin(true);
    EXPECT_TRUE(loginItem.isRegistered());
    EXPECT_TRUE(general.opensAtLogin());
    const auto reported = probe.events("ui_action");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].at("controlId"), "open_at_login");
    EXPECT_EQ(reported[0].at("enabled"), true);

    // A refused change leaves the switch on what the entry is.
    loginItem.failWith = "The autostart folder is read-only.";
    QSignalSpy changed(&general, &GeneralSettings::opensAtLoginChanged);
    general.setOpensAtLogin(false);
    EXPECT_TRUE(general.opensAtLogin());
    EXPECT_TRUE(loginItem.isRegistered());
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(HubTest, SevenTapsInARowSwitchDeveloperModeAndReportTheNewValue) {
    GeneralSettings general;
    general.setContext(&context());
    for (int i = 0; i < 6; ++i) {
        general.tapVersion();
    }
    EXPECT_FALSE(context().devMode());
    general.tapVersion();
    EXPECT_TRUE(context().devMode());
    for (int i = 0; i < 7; ++i) {
        general.tapVersion();
    }
    EXPECT_FALSE(context().devMode());
    const auto reported = probe.events("ui_action");
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].at("controlId"), "developer_mode");
    EXPECT_EQ(reported[0].at("enabled"), true);
    EXPECT_EQ(reported[1].at("enabled"), false);
    EXPECT_EQ(context().versionLine(), "Torvane 1.4.2");
}

TEST(SettingsContextTest, VersionLineWithoutAVersionIsTheNameAlone) {
    runtime::testing::app();
    AnalyticsProbe probe;
    SettingsContext::Dependencies d;
    d.analytics = &probe.analytics;
    d.defaults = &probe.defaults;
    d.timers = std::make_shared<runtime::ManualTimerSource>();
    SettingsContext context(std::move(d));
    EXPECT_EQ(context.versionLine(), "Torvane ");
}

} // namespace
} // namespace torvane::settings
