// The session and its walkthrough: setup's end starts it, a relaunch resumes it, replaying setup
// and signing out end it, the dock's Ask serves only its Ask step, the hold of the suggestions
// follows it, and the stand-in host's first suggestion (or its absence) reaches its last step.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "tests/Torvane/onboarding/walkthrough/WalkthroughHarness.h"

using namespace torvane;
using namespace torvane::onboarding::walkthrough;
using namespace torvane::onboarding::walkthrough::testing;
using session::testing::await;
using torvane::identity::AppTask;

namespace {

// The host answers the setup's recorder start and says how its first suggestion goes.
std::string firstSuggestion(const char* how) {
    return std::string(R"({"chat":{"agent":false},"suggestions":{"firstSuggestion":")") + how +
           R"(","firstSuggestionMs":0}})";
}

// The document's panel where the show-me step puts it (these tests have no engine for its view).
struct PlacedPanel final : onboarding::showme::ShowMePanel {
    QRect at;
    void place(QRect frame) override { at = frame; }
    QRect frame() const override { return at; }
    void setShadow(bool) override {}
    int level() const override { return 3; }
};

} // namespace

TEST(WalkthroughSessionTest, SetupsEndStartsTheWalkthroughInsteadOfOpeningTheHome) {
    for (const bool completedBefore : {false, true}) {
        SCOPED_TRACE(completedBefore ? "completed before" : "first run");
        SessionHarness h(sourceDir());
        h.continuous = std::make_shared<runtime::ManualTimerSource>();
        if (completedBefore) {
            h.defaults.set(Model::completionKey, true);
        }
        auto s = session::testing::startSignedIn(h);
        session::testing::HostEndsCleanly hostEnds(*s);
        ASSERT_TRUE(s->acceptLegal());
        ASSERT_TRUE(spinUntil([&] { return s->recording()->hasSnapshot(); }));
        const auto requests = s->homeRequests();
        auto done =
            session::testing::watch(s->completeOnboarding([]() -> AppTask<void> { co_return; }));
        ASSERT_TRUE(spinUntil([&] { return done->done || h.timers->untilNext() == 300ms; }));
        h.timers->advance(300ms);
        ASSERT_TRUE(spinUntil([&] { return done->done; }));
        auto& tour = *s->firstSuggestionOnboarding();
        // The session's show-me step puts its document up at once.
        EXPECT_EQ(tour.moment(), completedBefore ? std::nullopt : std::optional(Moment::doc));
        EXPECT_EQ(s->homeRequests(), requests + (completedBefore ? 1 : 0));
        // The suggestions are held back while it runs.
        QCoreApplication::processEvents();
        EXPECT_EQ(s->home()->holdsSuggestions(), !completedBefore);
        await(s->shutdown());
        EXPECT_EQ(tour.moment(), std::nullopt) << "quitting dismissed it";
    }
}

TEST(WalkthroughSessionTest, TheSessionsShowMeStepDrivesItsFirstTwoSteps) {
    SessionHarness h(sourceDir());
    h.continuous = std::make_shared<runtime::ManualTimerSource>();
    h.defaults.set("hasCompletedOnboarding", true);
    auto s = session::testing::startSignedIn(h);
    session::testing::HostEndsCleanly hostEnds(*s);
    auto& tour = *s->firstSuggestionOnboarding();
    auto& showMe = *s->showMe();
    const auto runOn = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100000 && !done(); ++i) {
            const auto next = h.continuous->untilNext();
            if (!next) {
                QCoreApplication::processEvents();
                continue;
            }
            h.continuous->advance(*next);
        }
        return done();
    };
    tour.start();
    EXPECT_EQ(tour.moment(), Moment::doc);
    EXPECT_TRUE(showMe.note().faceShown());
    ASSERT_TRUE(runOn([&] { return tour.moment() == Moment::read; }));
    EXPECT_TRUE(showMe.note().awaitsContinue());
    // The document's continue button moves the walkthrough on; the rest is typed.
    showMe.note().pressContinue();
    EXPECT_EQ(tour.moment(), Moment::writing);
    EXPECT_FALSE(showMe.note().awaitsContinue());
    ASSERT_TRUE(runOn([&] { return tour.moment() == Moment::select; }));
    EXPECT_EQ(showMe.note().typed(), onboarding::showme::TourNote::length());
    EXPECT_TRUE(showMe.note().commentsOpen());
    ASSERT_TRUE(runOn([&] { return showMe.note().selectable(); }));
    // Leaving the walkthrough ends the step.
    tour.exit("test");
    EXPECT_FALSE(showMe.note().selectable());
    EXPECT_FALSE(showMe.scriptRuns());
    await(s->shutdown());
}

TEST(WalkthroughSessionTest, SelectingTheShowMeCommentOffersTheSessionsHandOffButton) {
    using insitu::InSituHandOffState;
    using insitu::InSituHandOffWatcher;
    using onboarding::showme::TourNote;
    SessionHarness h(sourceDir());
    h.continuous = std::make_shared<runtime::ManualTimerSource>();
    h.defaults.set("hasCompletedOnboarding", true);
    auto s = session::testing::startSignedIn(h);
    session::testing::HostEndsCleanly hostEnds(*s);
    auto& tour = *s->firstSuggestionOnboarding();
    auto& showMe = *s->showMe();
    auto* watcher = s->handOff();
    ASSERT_NE(watcher, nullptr);
    PlacedPanel* panel = nullptr;
    showMe.setMakePanel([&panel](TourNote&) {
        auto made = std::make_unique<PlacedPanel>();
        panel = made.get();
        return made;
    });
    const auto runOn = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100000 && !done(); ++i) {
            const auto next = h.continuous->untilNext();
            if (!next) {
                QCoreApplication::processEvents();
                continue;
            }
            h.continuous->advance(*next);
        }
        return done();
    };
    tour.start();
    ASSERT_TRUE(runOn([&] { return tour.moment() == Moment::read; }));
    showMe.note().pressContinue();
    ASSERT_TRUE(runOn([&] { return showMe.note().selectable(); }));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(s->handOffEnabled()) << "no gesture in other apps offers it meanwhile";

    // From inside "What" to inside "week?", as the user drags over the comment.
    const auto stops = showMe.note().stops();
    const auto select = [&](std::size_t to) {
        showMe.note().drag((stops[1] + stops[2]) / 2, stops[to]);
        showMe.note().letGo();
    };
    select(29);
    ASSERT_EQ(showMe.note().selection(), std::make_optional(TourNote::clickRange()));
    EXPECT_TRUE(showMe.offered());
    EXPECT_EQ(watcher->phase(), InSituHandOffWatcher::Phase::waiting);
    ASSERT_TRUE(watcher->selection());
    EXPECT_EQ(watcher->selection()->text, "What did you get done this week?");
    EXPECT_TRUE(watcher->selection()->readOnly);
    EXPECT_EQ(watcher->level(), InSituHandOffWatcher::popUpLevel) << "above the document's 3";
    h.continuous->advance(InSituHandOffWatcher::appearsAfter);
    EXPECT_EQ(watcher->view().phase(), InSituHandOffState::Phase::shown);
    EXPECT_TRUE(showMe.note().handOffAwaitsPointer()) << "the document's pulse calls to it";

    // A new drag over the comment takes the offer back; selecting it again offers it anew.
    showMe.note().drag((stops[1] + stops[2]) / 2, stops[20]);
    EXPECT_EQ(watcher->phase(), InSituHandOffWatcher::Phase::idle);
    EXPECT_FALSE(showMe.note().handOffAwaitsPointer());
    showMe.note().letGo();
    select(29);
    ASSERT_TRUE(showMe.offered());
    h.continuous->advance(InSituHandOffWatcher::appearsAfter);
    ASSERT_EQ(watcher->view().phase(), InSituHandOffState::Phase::shown);

    // A press on the face hands the question to a new chat, and the walkthrough moves on.
    watcher->view().send(0);
    ASSERT_TRUE(runOn([&] { return tour.moment() == Moment::landing; }));
    ASSERT_TRUE(spinUntil(
        [&] { return !session::testing::sentParams(*s, "chat.sendWithCurrentScreen").empty(); }));
    const auto sent = session::testing::sentParams(*s, "chat.sendWithCurrentScreen");
    ASSERT_EQ(sent.size(), 1u);
    const auto text = sent.front().member("text");
    ASSERT_TRUE(text && text->stringValue());
    EXPECT_NE(std::string(*text->stringValue()).find("What did you get done this week?"),
              std::string::npos);
    tour.exit("test");
    await(s->shutdown());
}

TEST(WalkthroughSessionTest, ARelaunchResumesAnUnfinishedWalkthroughOnceTheFeedIsLoaded) {
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "left before" : "unfinished");
        SessionHarness h(sourceDir());
        h.continuous = std::make_shared<runtime::ManualTimerSource>();
        h.defaults.set("hasCompletedOnboarding", true);
        if (left) {
            h.defaults.set(Model::exitedKey, true);
        }
        auto s = session::testing::startSignedIn(h);
        session::testing::HostEndsCleanly hostEnds(*s);
        auto& tour = *s->firstSuggestionOnboarding();
        if (!left) {
            ASSERT_TRUE(spinUntil([&] {
                return !session::testing::received(*s, "suggestions.snapshot").empty() &&
                       h.timers->untilNext() == 300ms;
            }));
            EXPECT_EQ(tour.moment(), std::nullopt) << "not before the pause";
            h.timers->advance(300ms);
            ASSERT_TRUE(spinUntil([&] { return tour.moment().has_value(); }));
            EXPECT_EQ(tour.moment(), Moment::doc) << "its document up at once";
        }
        EXPECT_EQ(session::testing::received(*s, "suggestions.setOnboarding").size(), 1u);
        QCoreApplication::processEvents();
        EXPECT_EQ(tour.isPresented(), !left);
        await(s->shutdown());
    }
}

TEST(WalkthroughSessionTest, ReplayingSetupAndSigningOutEndTheWalkthrough) {
    WalkthroughHarness w;
    auto& s = *w.session;
    w.harness.defaults.set(Model::exitedKey, true);
    w.tour().startAfterSetup();
    await(s.replaySetup());
    EXPECT_EQ(w.moment(), std::nullopt);
    EXPECT_FALSE(w.harness.defaults.contains(Model::exitedKey));
    w.tour().startAfterSetup();
    await(s.signOut());
    EXPECT_EQ(w.moment(), std::nullopt);
    EXPECT_EQ(w.exits(), (std::vector<std::string>{"replay_setup", "sign_out"}));
}

TEST(WalkthroughSessionTest, TheDocksAskServesOnlyTheAskStep) {
    WalkthroughHarness w;
    auto& s = *w.session;
    auto& peek = *s.peek();
    w.toSelect();
    s.ask(false);
    s.dock()->ask(QStringLiteral("pill"), true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(peek.isPeeking()) << "no ask at `select`";
    w.tour().goForward();
    ASSERT_EQ(w.moment(), Moment::clickAsk);
    s.dock()->ask(QStringLiteral("pill"), false);
    ASSERT_TRUE(spinUntil([&] { return peek.isPeeking(); }));
    // Open here: a second ask leaves it as it is.
    const auto opens = peek.opens();
    s.ask(true);
    EXPECT_TRUE(peek.isPeeking());
    EXPECT_EQ(peek.opens(), opens);
}

TEST(WalkthroughSessionTest, TheHostsFirstSuggestionReachesTheLastStepOrItsAbsenceEndsIt) {
    struct Case {
        const char* how;
        bool found;
    };
    for (const auto& c : std::vector<Case>{{"live", true}, {"none", false}}) {
        SCOPED_TRACE(c.how);
        WalkthroughHarness w(firstSuggestion(c.how));
        auto& t = w.tour();
        // The host's answer to the session's hand-over comes first.
        if (c.found) {
            ASSERT_TRUE(spinUntil([&] {
                const auto* list = w.session->suggestions()->list();
                return list && !list->empty();
            }));
        } else {
            ASSERT_TRUE(spinUntil([&] { return w.session->firstSuggestionCheckpoint() == -1; }));
        }
        w.toSelect();
        t.goForward(); // past `select`: the search starts
        ASSERT_TRUE(spinUntil([&] { return t.suggestion().has_value() || t.nothingFound(); }));
        EXPECT_EQ(t.suggestion().has_value(), c.found);
        EXPECT_EQ(t.nothingFound(), !c.found);
        w.probe().setMoment(Moment::thread);
        t.goForward();
        EXPECT_EQ(w.moment(), c.found ? Moment::pointer : Moment::allSet);
        EXPECT_EQ(w.session->cursor()->isInvoked(), c.found);
        if (c.found) {
            EXPECT_EQ(w.session->cursor()->activeSuggestion()->id, t.suggestion()->id);
        }
    }
}
