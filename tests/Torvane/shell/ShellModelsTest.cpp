// The shell's decisions without windows: feature flags, announcements and their launch check,
// the app's links, the tray menu's items, the intro's steps, the update feed and its
// signatures, the screen chosen for each state, the unlock codes and the login entry.

#include "Torvane/home/window/HomeWindowState.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/shell/AppFlags.h"
#include "Torvane/shell/AppMenus.h"
#include "Torvane/shell/AppShell.h"
#include "Torvane/shell/DesktopEntry.h"
#include "Torvane/shell/DragRoute.h"
#include "Torvane/shell/IntroSequence.h"
#include "Torvane/shell/ScreenWindowSize.h"
#include "Torvane/shell/UpdateFeed.h"
#include "Torvane/shell/Updater.h"
#include "Torvane/shell/WhatsNew.h"
#include "Torvane/shell/WindowPlacement.h"
#include "tests/Torvane/shell/ShellTestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using contracts::JustInTimeShows;
using contracts::VersionFlags;
using session::AppPhase;
using ::testing::ElementsAre;

namespace {

class ShellModels : public ::testing::Test {
protected:
    ShellModels() { runtime::testing::app(); }
    session::testing::SessionHarness harness{sourceDir()};
};

// ---- feature flags ----------------------------------------------------------------

TEST_F(ShellModels, FlagsFollowTheOverrideThenTheRuntimeAndPersistOnlyTheOverride) {
    harness.defaults.set(AppFlags::overrideKey, std::string("window"));
    AppFlags flags(harness.defaults);
    EXPECT_EQ(flags.current().justInTimeShows, JustInTimeShows::window);

    flags.update(VersionFlags{JustInTimeShows::list});
    EXPECT_EQ(flags.current().justInTimeShows, JustInTimeShows::window) << "the override wins";

    QSignalSpy current(&flags, &AppFlags::currentChanged);
    flags.setJustInTimeShowsOverride(std::nullopt);
    EXPECT_EQ(flags.current().justInTimeShows, JustInTimeShows::list);
    EXPECT_FALSE(harness.defaults.contains(AppFlags::overrideKey));
    EXPECT_EQ(current.count(), 1);

    flags.update(VersionFlags{JustInTimeShows::window});
    EXPECT_EQ(flags.current().justInTimeShows, JustInTimeShows::window);
    flags.update(std::nullopt);
    EXPECT_EQ(flags.fromVersion().justInTimeShows, JustInTimeShows::list)
        << "no flags reset to the defaults, never keep the previous ones";
    EXPECT_EQ(flags.current().justInTimeShows, JustInTimeShows::list);
}

TEST_F(ShellModels, FlagsReadAStoredStringOfAnotherCaseAsNoOverrideAndLeaveItStored) {
    harness.defaults.set(AppFlags::overrideKey, std::string("Window"));
    AppFlags flags(harness.defaults);
    EXPECT_FALSE(flags.justInTimeShowsOverride());
    EXPECT_EQ(flags.current().justInTimeShows, JustInTimeShows::list);
    EXPECT_EQ(harness.defaults.string(AppFlags::overrideKey), "Window");
}

TEST_F(ShellModels, FlagsNotifyOnlyRealChangesButRewriteTheOverrideEachTime) {
    AppFlags flags(harness.defaults);
    QSignalSpy current(&flags, &AppFlags::currentChanged);
    QSignalSpy fromVersion(&flags, &AppFlags::fromVersionChanged);
    QSignalSpy override(&flags, &AppFlags::justInTimeShowsOverrideChanged);

    flags.update(VersionFlags{JustInTimeShows::window});
    flags.update(VersionFlags{JustInTimeShows::window});
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(fromVersion.count(), 1);

    flags.setJustInTimeShowsOverride(JustInTimeShows::window);
    harness.defaults.remove(AppFlags::overrideKey);
    flags.setJustInTimeShowsOverride(JustInTimeShows::window);
    EXPECT_EQ(override.count(), 1);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(harness.defaults.string(AppFlags::overrideKey), "window")
        << "an equal value is still written";
}

TEST_F(ShellModels, FlagsGiveAnalyticsThePropertiesOfTheEffectiveFlags) {
    AppFlags flags(harness.defaults);
    auto& hook = flags.analyticsHook();
    EXPECT_EQ(hook.update(std::nullopt),
              (identity::FlagProperties{{"flag_justInTimeShows", "list"}}));
    flags.setJustInTimeShowsOverride(JustInTimeShows::window);
    EXPECT_EQ(hook.update(VersionFlags{JustInTimeShows::list}),
              (identity::FlagProperties{{"flag_justInTimeShows", "window"}}));
}

// ---- announcements ----------------------------------------------------------------

struct FakeIntro {
    bool on = true;
    bool ready = false;
    bool canOpen = true;
    bool showing = false;
    int opened = 0;
    int readyAsked = 0;
    // What the intro's surface does as it opens.
    std::function<void()> opens = {};

    WhatsNew::Intro intro(std::string id) {
        return {std::move(id),
                [this] { return on; },
                [this](home::HomeModel*) {
                    ++readyAsked;
                    return ready;
                },
                [this] { return canOpen; },
                [this] { return showing; },
                [this] {
                    ++opened;
                    if (opens) {
                        opens();
                    }
                }};
    }
};

class Announcements : public ShellModels {
protected:
    std::unique_ptr<WhatsNew> make() {
        return std::make_unique<WhatsNew>(
            std::vector<WhatsNew::Intro>{folders.intro("folders"), other.intro("other")},
            harness.defaults, harness.analytics);
    }
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const auto& e : harness.sent("whats_new", {"value", "action", "source"})) {
            std::string line = std::string(e.at("value").as_string()) + " " +
                               std::string(e.at("action").as_string());
            if (const auto* source = e.if_contains("source")) {
                line.append(" ").append(source->as_string());
            }
            out.push_back(line);
        }
        return out;
    }
    FakeIntro folders;
    FakeIntro other{.on = false};
};

TEST_F(Announcements, AnIntroBecomesDueOnlyOnceItIsReadyAndThenOpensOnceWhenNothingShows) {
    auto whatsNew = make();
    EXPECT_TRUE(whatsNew->needsLaunchCheck());
    whatsNew->checkAtLaunch(nullptr);
    EXPECT_FALSE(whatsNew->isReached("folders"));
    EXPECT_TRUE(events().empty()) << "not ready: no state and no event";

    folders.ready = true;
    whatsNew->checkAtLaunch(nullptr);
    whatsNew->checkAtLaunch(nullptr);
    EXPECT_TRUE(whatsNew->isDue("folders"));
    EXPECT_FALSE(whatsNew->needsLaunchCheck());
    EXPECT_EQ(harness.defaults.string(WhatsNew::key), R"({"folders":"due"})");

    folders.showing = true;
    whatsNew->openIfDue();
    EXPECT_EQ(folders.opened, 0) << "a surface of the feature is already open";
    folders.showing = false;
    whatsNew->openIfDue();
    EXPECT_EQ(folders.opened, 1);
    EXPECT_TRUE(whatsNew->isDue("folders")) << "only the user's answer marks it seen";
    EXPECT_THAT(events(), ElementsAre("folders due", "folders shown home"));
    EXPECT_EQ(other.readyAsked, 0) << "an intro that is off is never asked";
}

TEST_F(Announcements, ShowOpensAnIntroThatIsOnWhateverItsStateAndSeenIsFinal) {
    auto whatsNew = make();
    whatsNew->markSeen("folders");
    folders.ready = true;
    whatsNew->checkAtLaunch(nullptr);
    EXPECT_TRUE(whatsNew->hasSeen("folders")) << "seen never goes back to due";
    whatsNew->openIfDue();
    EXPECT_EQ(folders.opened, 0);

    whatsNew->show("folders");
    whatsNew->show("other");
    whatsNew->show("missing");
    EXPECT_EQ(folders.opened, 1);
    EXPECT_EQ(other.opened, 0);
    EXPECT_TRUE(whatsNew->hasSeen("folders"));
    EXPECT_THAT(events(), ElementsAre("folders shown experiments"));
}

TEST_F(Announcements, StoredStatesAreReadBackAndAnyValueOtherThanDueOrSeenDropsThemAll) {
    harness.defaults.set(WhatsNew::key, std::string(R"({"folders":"seen","other":"due"})"));
    EXPECT_TRUE(make()->hasSeen("folders"));
    harness.defaults.set(WhatsNew::key, std::string(R"({"folders":"seen","other":"later"})"));
    auto whatsNew = make();
    EXPECT_FALSE(whatsNew->isReached("folders"));
    EXPECT_FALSE(whatsNew->isReached("other"));
    harness.defaults.set(WhatsNew::key, std::string("not json"));
    EXPECT_FALSE(make()->isReached("folders"));
}

TEST_F(Announcements, TheLaunchCheckWaitsForTheChatsInQuarterSecondsAndGivesUpAfterForty) {
    struct Case {
        const char* name;
        std::optional<int> chatsAfterMs; // none: never
        bool loadsFirst;
        bool checked;
        int waitsTaken;
    };
    for (const auto& c : {Case{"already there", 0, false, true, 0},
                          Case{"after three seconds", 3000, true, true, 12},
                          Case{"never", std::nullopt, true, false, 40}}) {
        SCOPED_TRACE(c.name);
        folders = FakeIntro{.ready = true};
        harness.defaults.remove(WhatsNew::key);
        auto whatsNew = make();
        auto timers = std::make_shared<runtime::ManualTimerSource>();
        int loads = 0;
        int waits = 0;
        WhatsNewLaunchCheck check;
        check.hasChats = [&] {
            return c.chatsAfterMs && timers->now() >= std::chrono::milliseconds(*c.chatsAfterMs);
        };
        check.loadChats = [&]() -> QCoro::Task<void> {
            ++loads;
            co_return;
        };
        bool done = false;
        // A lambda coroutine reaches its captures through the lambda, which must outlive it.
        auto body = [&]() -> QCoro::Task<void> {
            co_await check.run(whatsNew.get(), timers);
            done = true;
        };
        auto task = body();
        while (!done && timers->pendingCount() > 0) {
            ++waits;
            timers->advance(*timers->untilNext());
        }
        EXPECT_TRUE(done);
        EXPECT_EQ(loads, c.loadsFirst ? 1 : 0);
        EXPECT_EQ(waits, c.waitsTaken);
        EXPECT_EQ(whatsNew->isDue("folders"), c.checked);
    }
}

TEST_F(Announcements, TheHomeOpensADueIntroWhenItComesOnScreen) {
    struct Case {
        const char* name;
        bool due;
        bool onScreen;
        bool showing;
        bool canOpen;
        bool opens;
    };
    for (const auto& c : {Case{"due and nothing showing", true, true, false, true, true},
                          Case{"the window is hidden", true, false, false, true, false},
                          Case{"an intro already shows", true, true, true, true, false},
                          Case{"its surface cannot open now", true, true, false, false, false},
                          Case{"not due", false, true, false, true, false}}) {
        SCOPED_TRACE(c.name);
        harness.defaults.remove(WhatsNew::key);
        const auto shownBefore = std::ranges::count(events(), "folders shown home");
        folders = FakeIntro{.ready = true, .canOpen = c.canOpen, .showing = c.showing};
        auto whatsNew = make();
        if (c.due) {
            whatsNew->checkAtLaunch(nullptr);
        }
        home::HomeWindowState window;
        window.setAnnouncements(whatsNew.get());
        window.setOnScreen(c.onScreen);
        EXPECT_EQ(folders.opened, c.opens ? 1 : 0);
        EXPECT_EQ(std::ranges::count(events(), "folders shown home") - shownBefore,
                  c.opens ? 1 : 0);
        EXPECT_TRUE(whatsNew->isDue("folders") == c.due) << "opening never answers an intro";
    }
}

TEST_F(Announcements, TheHomeOpensTheNextIntroEachTimeTheListChangesWhileItIsOnScreen) {
    folders.ready = true;
    other = FakeIntro{.ready = true};
    auto whatsNew = make();
    // A surface that opens shows at once and says so; while it shows the list is empty.
    folders.opens = [&] {
        folders.showing = true;
        whatsNew->surfacesChanged();
    };
    other.opens = [&] {
        other.showing = true;
        whatsNew->surfacesChanged();
    };
    home::HomeWindowState window;
    window.setOnScreen(true);
    window.setAnnouncements(whatsNew.get());
    EXPECT_EQ(folders.opened, 0) << "nothing is due yet";

    whatsNew->checkAtLaunch(nullptr);
    EXPECT_EQ(folders.opened, 1) << "the launch check made both due while the Home showed";
    EXPECT_EQ(other.opened, 0) << "one at a time, in their order";

    // The user answers the first; the second opens as soon as the first has gone.
    whatsNew->markSeen("folders");
    EXPECT_EQ(other.opened, 0);
    folders.showing = false;
    whatsNew->surfacesChanged();
    EXPECT_EQ(folders.opened, 1);
    EXPECT_EQ(other.opened, 1);

    // Closed without an answer while the window is hidden: it waits for the window.
    window.setOnScreen(false);
    other.showing = false;
    whatsNew->surfacesChanged();
    EXPECT_EQ(other.opened, 1);
    window.setOnScreen(true);
    EXPECT_EQ(other.opened, 2);
    EXPECT_THAT(events(), ElementsAre("folders due", "folders shown home", "other due",
                                      "other shown home", "other shown home"));

    // A window that let the announcements go opens nothing.
    window.setAnnouncements(nullptr);
    other.showing = false;
    whatsNew->surfacesChanged();
    EXPECT_EQ(other.opened, 2);
}

// ---- menus ------------------------------------------------------------------------

std::string shown(const std::vector<MenuItem>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!item.visible) {
            continue;
        }
        if (item.separator) {
            out.append("---");
        } else {
            out.append(item.title);
            if (!item.enabled) {
                out.append(" (off)");
            }
        }
        out.append("|");
    }
    return out;
}

TEST(AppMenusTest, TheTrayMenuFollowsThePhaseTheGateUpdatesAndTheModelsTheAppHas) {
    using M = MenuState::Meeting;
    struct Case {
        const char* name;
        MenuState state;
        const char* expected;
    };
    const auto state = [](AppPhase phase, bool completed, auto&& change) {
        MenuState s;
        s.phase = phase;
        s.hasCompletedOnboarding = completed;
        change(s);
        return s;
    };
    const MenuState starting;
    const auto gate = state(AppPhase::ready, false, [](MenuState& s) {
        s.updateRequired = true;
        s.updatesEnabled = true;
    });
    const auto gateWithoutUpdates =
        state(AppPhase::starting, false, [](MenuState& s) { s.updateRequired = true; });
    const auto readyNoSnapshot = state(AppPhase::ready, true, [](MenuState& s) {
        s.dockVisible = false;
        s.meeting = M::idle;
    });
    const auto recording = state(AppPhase::ready, true, [](MenuState& s) {
        s.recording = true;
        s.dockVisible = true;
        s.meeting = M::recording;
    });
    const auto loading = state(AppPhase::ready, true, [](MenuState& s) {
        s.recording = false;
        s.recordingLoading = true;
        s.meeting = M::paused;
    });
    const auto withoutSound = state(AppPhase::ready, true, [](MenuState& s) {
        s.dockVisible = false;
        s.meeting = M::idle;
        s.meetingUnavailable = true;
    });
    const Case cases[] = {
        {"starting, nothing of capture yet", starting,
         "Open Torvane|Show Dock (off)|Resume Torvane (off)|Record Meeting (off)|---|Settings…|"
         "Check for Updates… (off)|---|Quit Torvane|"},
        {"update required", gate,
         "Update Required…|---|Open Torvane|Show Dock (off)|Resume Torvane (off)|"
         "Record Meeting (off)|---|Settings…|Check for Updates…|---|Quit Torvane|"},
        {"update required without updates", gateWithoutUpdates,
         "Update Required… (off)|---|Open Torvane|Show Dock (off)|Resume Torvane (off)|"
         "Record Meeting (off)|---|Settings…|Check for Updates… (off)|---|Quit Torvane|"},
        {"ready before the first recorder state", readyNoSnapshot,
         "Open Torvane|Show Dock|Resume Torvane (off)|Record Meeting|---|Settings…|"
         "Check for Updates… (off)|---|Quit Torvane|"},
        {"ready, the recorder unable to record", withoutSound,
         "Open Torvane|Show Dock|Resume Torvane (off)|Record Meeting (off)|---|Settings…|"
         "Check for Updates… (off)|---|Quit Torvane|"},
        {"recording, in a meeting", recording,
         "Open Torvane|Hide Dock|Pause Torvane|Stop Meeting Recording|Pause Meeting Recording|---|"
         "Settings…|Check for Updates… (off)|---|Quit Torvane|"},
        {"a recorder change loading, meeting paused", loading,
         "Open Torvane|Show Dock (off)|Resume Torvane (off)|Stop Meeting Recording|"
         "Resume Meeting Recording|---|Settings…|Check for Updates… (off)|---|Quit Torvane|"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(AppMenus::trayItems(c.state)), c.expected) << c.name;
    }
    const auto items = AppMenus::trayItems(recording);
    const auto pause = std::find_if(items.begin(), items.end(), [](const MenuItem& i) {
        return i.controlID == AppMenus::toggleRecording;
    });
    EXPECT_EQ(pause->enabledProperty, false) << "pausing reports enabled false";
}

// ---- intro ------------------------------------------------------------------------

TEST(IntroSequenceTest, TheWordLosesLettersDownToTheMarkOnTheGivenTimeline) {
    IntroSequence::resetLastFrameIndex();
    EXPECT_EQ(IntroSequence::wordFrames(),
              (QStringList{"torvane", "torvae", "torve", "tore", "toe", "te"}));
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    IntroSequence intro(timers);
    intro.setRunning(true);
    using std::chrono::microseconds;
    std::vector<std::pair<long, int>> steps{{0, 0}}; // (time in µs, frame)
    while (timers->pendingCount() > 0) {
        timers->advance(*timers->untilNext());
        if (steps.back().second != intro.frameIndex()) {
            steps.emplace_back(std::chrono::duration_cast<microseconds>(timers->now()).count(),
                               intro.frameIndex());
        }
    }
    const std::vector<std::pair<long, int>> expected = {
        {0, 0},      {406250, 1}, {487500, 2}, {568750, 3},
        {650000, 4}, {731250, 5}, {843750, 6}, {993750, 7},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(std::chrono::duration_cast<microseconds>(timers->now()).count(), 1368750);
    EXPECT_EQ(IntroSequence::lastFrameIndex(), 7);
    EXPECT_EQ(intro.word(), "te") << "past the list shows the last word frame";

    IntroSequence later(timers);
    EXPECT_EQ(later.frameIndex(), 7) << "a later instance starts where the last one stopped";
}

TEST(IntroSequenceTest, HoverTurnsBackFromTheCurrentFrameAndReducedMotionHoldsStill) {
    IntroSequence::resetLastFrameIndex();
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    IntroSequence intro(timers);
    intro.setRunning(true);
    timers->advance(std::chrono::microseconds(568750)); // frame 3
    ASSERT_EQ(intro.frameIndex(), 3);
    intro.setHovered(true);
    timers->advance(std::chrono::microseconds(81249));
    EXPECT_EQ(intro.frameIndex(), 3) << "the next step comes after its usual pause";
    timers->advance(std::chrono::microseconds(1));
    EXPECT_EQ(intro.frameIndex(), 2);
    timers->advance(std::chrono::microseconds(162500));
    EXPECT_EQ(intro.frameIndex(), 0);
    EXPECT_EQ(timers->pendingCount(), 0u) << "the whole word is the target while hovered";

    intro.setReduceMotion(true);
    intro.setHovered(false);
    timers->advance(std::chrono::seconds(5));
    EXPECT_EQ(intro.frameIndex(), 0);

    EXPECT_EQ(IntroSequence::pointSizeFor(1000), 39);
    EXPECT_EQ(IntroSequence::pointSizeFor(1029), 40);
    EXPECT_EQ(IntroSequence::pointSizeFor(5000), 40);
    EXPECT_EQ(IntroSequence::pointSizeFor(100, 40), 40);
}

// ---- the install offer's scene -----------------------------------------------------

TEST(DragRouteTest, TheLoopRunsFromTheIconIntoTheFolderAndTheArrowSitsWhereTheDotsEnd) {
    const auto near = [](QPointF a, QPointF b) { return QLineF(a, b).length() < 0.01; };
    EXPECT_TRUE(near(DragRoute::pointAt(0), QPointF(60, 130)));
    EXPECT_TRUE(near(DragRoute::pointAt(1), QPointF(380, 130)));
    const auto drawn = DragRoute::sample(DragRoute::drawnStart, DragRoute::drawnEnd);
    const auto arrow = DragRoute::arrowhead();
    ASSERT_EQ(arrow.size(), 3);
    EXPECT_TRUE(near(arrow[1], drawn.last())) << "the tip is the end of the drawn dots";
    for (int i : {0, 2}) {
        EXPECT_NEAR(QLineF(arrow[1], arrow[i]).length(), 14, 1e-9);
    }
    // The two strokes open backwards, 0.6 radians either side of the loop's direction.
    const QPointF back = DragRoute::pointAt(0.80) - arrow[1];
    const double along = std::atan2(-back.y(), -back.x());
    for (int i : {0, 2}) {
        const QPointF stroke = arrow[1] - arrow[i];
        EXPECT_NEAR(std::abs(std::remainder(std::atan2(stroke.y(), stroke.x()) - along, 2 * M_PI)),
                    0.6, 1e-9);
    }
    // The loop rises above the middle of the scene.
    double top = 200;
    for (const auto& p : DragRoute::sample(0, 1)) {
        top = std::min(top, p.y());
    }
    EXPECT_NEAR(top, 44, 1.5);
}

// ---- updates ----------------------------------------------------------------------

TEST(UpdateFeedTest, TheNewestItemOfAnAllowedChannelIsChosen) {
    const auto xml =
        appcast(appcastItem("41", "https://example.invalid/41.deb", "c2ln") +
                appcastItem("45", "https://example.invalid/45.deb", "c2ln", "internal") +
                appcastItem("43", "https://example.invalid/43.deb", "c2ln") +
                appcastItem("44", "https://example.invalid/44.deb", "c2ln", "beta"));
    const auto items = UpdateFeed::parse(xml);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].notes, "Notes of 41 <b>plain</b>") << "notes stay text";
    EXPECT_EQ(UpdateFeed::newest(items, "42", {})->version, "43");
    EXPECT_EQ(UpdateFeed::newest(items, "42", {"internal"})->version, "45");
    EXPECT_FALSE(UpdateFeed::newest(items, "43", {}));

    for (const char* bad : {"not xml at all <", "<html><body/></html>"}) {
        try {
            UpdateFeed::parse(bad);
            ADD_FAILURE() << bad;
        } catch (const UpdateFeedError& error) {
            EXPECT_THAT(error.what(), ::testing::StartsWith("The update feed could not be read: "));
        }
    }
}

TEST(UpdateFeedTest, VersionsCompareNumberByNumber) {
    EXPECT_LT(UpdateFeed::compareVersions("1.9", "1.10"), 0);
    EXPECT_EQ(UpdateFeed::compareVersions("1.2", "1.2.0"), 0);
    EXPECT_GT(UpdateFeed::compareVersions("100", "99"), 0);
    EXPECT_LT(UpdateFeed::compareVersions("1.2a", "1.2b"), 0);
}

TEST(UpdateFeedTest, OnlyTheKeysOwnSignatureOfTheExactBytesChecks) {
    SigningKey key;
    SigningKey other;
    const QByteArray data = "the update's bytes";
    const QByteArray signature = key.sign(data);
    EXPECT_TRUE(UpdateSignature::verify(data, signature, key.publicKey()));
    EXPECT_FALSE(UpdateSignature::verify(data + "!", signature, key.publicKey()));
    EXPECT_FALSE(UpdateSignature::verify(data, other.sign(data), key.publicKey()));
    EXPECT_FALSE(UpdateSignature::verify(data, signature, {}));
    EXPECT_FALSE(UpdateSignature::verify(data, "", key.publicKey()));
    EXPECT_FALSE(UpdateSignature::verify(data, signature, "bm90IGEga2V5"));
    EXPECT_FALSE(UpdateSignature::verify(data, "not base64 !!", key.publicKey()));
}

TEST(UpdateChannelTest, InternalIsOnlyForAnAddressThatEndsWithTheStaffDomain) {
    const std::string staff = "torvane.example";
    EXPECT_EQ(UpdateChannel::allowedChannels("Ada@Torvane.Example", staff),
              (std::set<std::string>{"internal"}));
    EXPECT_TRUE(UpdateChannel::allowedChannels("ada@torvane.example.org", staff).empty());
    EXPECT_TRUE(UpdateChannel::allowedChannels("ada@nottorvane.example", staff).empty());
    EXPECT_TRUE(UpdateChannel::allowedChannels("torvane.example@other.org", staff).empty());
    EXPECT_TRUE(UpdateChannel::allowedChannels(std::nullopt, staff).empty());
    EXPECT_TRUE(UpdateChannel::allowedChannels("ada@torvane.example", "").empty());
}

// ---- the main window's screen -----------------------------------------------------

TEST(AppShellChoiceTest, TheGateThenTheInstallOfferThenThePhaseDecide) {
    using S = AppShell::Screen;
    struct Case {
        AppShell::Inputs in;
        S expected;
    };
    const Case cases[] = {
        {{true, true, AppPhase::failed, true, true}, S::updateRequired},
        {{false, true, AppPhase::failed, true, true}, S::moveToApplications},
        {{false, false, AppPhase::starting, true, false}, S::intro},
        {{false, false, AppPhase::starting, false, true}, S::introHeader},
        {{false, false, AppPhase::starting, false, false}, S::onboarding},
        {{false, false, AppPhase::signedOut, false, false}, S::onboarding},
        {{false, false, AppPhase::signedOut, true, false}, S::signIn},
        {{false, false, AppPhase::needsInvite, false, false}, S::inviteGate},
        {{false, false, AppPhase::needsInvite, true, true}, S::inviteGate},
        {{false, false, AppPhase::needsPairing, false, false}, S::devicePairing},
        {{false, false, AppPhase::ready, false, true}, S::onboarding},
        {{false, false, AppPhase::ready, true, false}, S::home},
        {{false, false, AppPhase::failed, false, false}, S::failure},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppShell::choose(c.in), c.expected)
            << session::name(c.in.phase) << " gate " << c.in.updateRequired << " install "
            << c.in.offersInstall << " completed " << c.in.hasCompletedOnboarding;
    }
}

TEST(AppShellCodesTest, PairingCodesKeepTheirFirstEightAsciiDigitsAndRecoveryCodesCount32) {
    EXPECT_EQ(AppShell::filterPairingCode("1234"), "1234");
    EXPECT_EQ(AppShell::filterPairingCode("1234 5678"), "12345678");
    EXPECT_EQ(AppShell::filterPairingCode("123456789"), "12345678");
    EXPECT_EQ(AppShell::filterPairingCode("12-ab\n34\u0663\u0664"), "1234")
        << "letters, separators, line breaks and non-ASCII digits go";

    const QString code = "ABCD-EFGH-1234-5678-IJKL-MNOP-9012-QRST";
    EXPECT_TRUE(AppShell::isCompleteRecoveryCode(code));
    EXPECT_TRUE(AppShell::isCompleteRecoveryCode("abcd efgh 1234 5678\nijkl mnop 9012 qrst"));
    EXPECT_FALSE(AppShell::isCompleteRecoveryCode(code.chopped(1)));
    EXPECT_FALSE(AppShell::isCompleteRecoveryCode(code + "X"));
}

TEST(DesktopEntryTest, SetupRegistersTheSchemeAndKeepsTheUsersOtherHandlers) {
    QTemporaryDir dir;
    const QString mimeApps = dir.filePath("mimeapps.list");
    QFile existing(mimeApps);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(
        "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
        "x-scheme-handler/torvane=old.desktop\nx-scheme-handler/https=browser.desktop\n");
    existing.close();
    ASSERT_TRUE(
        DesktopEntry::install("/home/u/100% sure/Torvane", dir.filePath("applications"), mimeApps));
    ASSERT_TRUE(
        DesktopEntry::install("/home/u/100% sure/Torvane", dir.filePath("applications"), mimeApps));

    QFile list(mimeApps);
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(list.readAll()),
              "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
              "x-scheme-handler/torvane=torvane.desktop\nx-scheme-handler/https=browser.desktop\n");
    QFile entry(dir.filePath("applications/torvane.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(R"(Exec="/home/u/100%% sure/Torvane" %u)")) << text.toStdString();
    EXPECT_TRUE(text.contains("MimeType=x-scheme-handler/torvane;"));

    const QString fresh = dir.filePath("fresh/mimeapps.list");
    ASSERT_TRUE(
        DesktopEntry::install("/opt/Torvane/bin/Torvane", dir.filePath("applications"), fresh));
    QFile made(fresh);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll(), "[Default Applications]\nx-scheme-handler/torvane=torvane.desktop\n");
}

TEST(DesktopEntryTest, TheExecLineQuotesOnlyAPathThatNeedsItAndTheEntryNamesTheIcon) {
    // xdg-open runs an entry's Exec line by splitting it at spaces: a plain path must stay plain.
    const std::pair<QString, QString> cases[] = {
        {"/opt/Torvane/bin/Torvane", "Exec=/opt/Torvane/bin/Torvane %u\n"},
        {"/home/u/build-2/bin/Torvane", "Exec=/home/u/build-2/bin/Torvane %u\n"},
        {"/home/u/100%/Torvane", "Exec=/home/u/100%%/Torvane %u\n"},
        {"/home/u/my apps/Torvane", "Exec=\"/home/u/my apps/Torvane\" %u\n"},
        {"/home/u/it's/Torvane", "Exec=\"/home/u/it's/Torvane\" %u\n"},
        {"/home/u/$HOME/Torvane", "Exec=\"/home/u/\\\\$HOME/Torvane\" %u\n"},
    };
    for (const auto& [program, exec] : cases) {
        const QString text = DesktopEntry::text(program);
        EXPECT_TRUE(text.contains("\n" + exec)) << text.toStdString();
        EXPECT_TRUE(text.contains("\nIcon=torvane\n")) << text.toStdString();
    }
}

} // namespace

namespace torvane::shell {

// A secondary window's frame centred over its parent's, pushed back inside the visible area
// where the parent sits near an edge.
TEST(WindowPlacementTest, CentresAFrameOverItsParentInsideTheVisibleArea) {
    struct Case {
        const char* name;
        QSize frame;
        QRect parent;
        QPoint corner;
    };
    const QRect visible(0, 0, 2560, 1568);
    const std::vector<Case> cases{
        {"centred", QSize(782, 664), QRect(684, 333, 1192, 924), QPoint(889, 463)},
        {"parent at the left edge", QSize(782, 664), QRect(-400, 300, 900, 600), QPoint(0, 268)},
        {"parent at the bottom", QSize(500, 400), QRect(100, 1400, 900, 600), QPoint(300, 1168)},
        {"larger than the area", QSize(3000, 2000), QRect(100, 100, 900, 600), QPoint(0, 0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowPlacement::centredOver(c.frame, c.parent, visible), c.corner) << c.name;
    }
}

// A screen's size given back about the frame's centre, frame edges counted, inside the area.
TEST(ScreenWindowSizeTest, ResizesAboutTheFramesCentreInsideTheVisibleArea) {
    struct Case {
        const char* name;
        QRect client;
        QSize size;
        QRect resized;
    };
    const QMargins edges(2, 24, 2, 2);
    const QRect visible(0, 0, 1920, 1440);
    const std::vector<Case> cases{
        {"smaller", QRect(367, 290, 1190, 900), QSize(920, 596), QRect(502, 442, 920, 596)},
        {"larger near the corner", QRect(2, 24, 920, 596), QSize(1190, 900),
         QRect(2, 24, 1190, 900)},
        {"larger near the bottom right", QRect(990, 830, 920, 596), QSize(1190, 900),
         QRect(728, 538, 1190, 900)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenWindowSize::resizedAboutCentre(c.client, edges, c.size, visible), c.resized)
            << c.name;
    }
}

} // namespace torvane::shell
