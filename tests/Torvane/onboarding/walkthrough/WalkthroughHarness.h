#pragma once
// A signed-in session on the stand-in host whose walkthrough the tests drive: the real pointer,
// dock, peek and Home models of the session, its continuous clock moved by hand, and the show-me
// demo's hooks recorded so that a test plays the demo's part.

#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/Torvane/onboarding/walkthrough/FirstSuggestionOnboardingProbe.h"
#include "tests/Torvane/session/SessionTest.h"

#include <QCoreApplication>
#include <chrono>
#include <string>
#include <vector>

namespace torvane::onboarding::walkthrough::testing {

using namespace std::chrono_literals;
using session::AppSession;
using session::AppSessionProbe;
using session::testing::SessionHarness;
using session::testing::sourceDir;
using session::testing::spinUntil;

using Model = FirstSuggestionOnboardingModel;

// An unread chat of the stand-in's, listed on the dock's rail while it is recent (the harness's
// clock stands at 2026-05-28T20:26:40Z).
inline std::string chatJSON(const std::string& id, const std::string& at) {
    return R"({"id":")" + id + R"(","title":"Task )" + id + R"(","createdAt":")" + at +
           R"(","updatedAt":")" + at + R"(","isUnread":true,"messages":[]})";
}

class WalkthroughHarness {
public:
    explicit WalkthroughHarness(const std::string& scenario = R"({"chat":{"agent":false}})") {
        runtime::testing::app();
        harness.continuous = std::make_shared<runtime::ManualTimerSource>();
        session = session::testing::startSignedIn(harness, scenario);
        // Set up, as after the setup's end; the stored flag stays unset so that nothing resumes.
        AppSessionProbe(*session).setHasCompletedOnboarding(true);
        auto& t = tour();
        t.onShowMe = [this](FirstSuggestionOnboardingModel::DocUp up,
                            FirstSuggestionOnboardingModel::Done done) {
            docUps.push_back(std::move(up));
            dones.push_back(std::move(done));
        };
        t.onStopShowMe = [this] { ++stops; };
        t.onSelectStep = [this](bool typingRest, FirstSuggestionOnboardingModel::Ready ready) {
            selections.push_back(typingRest);
            readies.push_back(std::move(ready));
        };
        auto ended = t.onEnded;
        t.onEnded = [this, ended] {
            ++endings;
            ended();
        };
        auto wants = t.onWantsSuggestion;
        t.onWantsSuggestion = [this, wants] {
            ++searches;
            wants();
        };
    }
    ~WalkthroughHarness() {
        runtime::testing::stopHostCleanly(AppSessionProbe(*session).runtime());
        session.reset();
    }

    FirstSuggestionOnboardingModel& tour() { return *session->firstSuggestionOnboarding(); }
    FirstSuggestionOnboardingProbe probe() { return FirstSuggestionOnboardingProbe(tour()); }
    std::optional<Moment> moment() { return tour().moment(); }

    // Moves the continuous clock on, then lets queued work run.
    void wait(std::chrono::milliseconds by) {
        harness.continuous->advance(std::chrono::duration_cast<runtime::TimerSource::Duration>(by));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // The walkthrough's funnel events, with the named properties.
    std::vector<boost::json::object> funnel(const std::string& event,
                                            const std::vector<std::string>& keep) {
        std::vector<std::string> all = keep;
        all.push_back("flow");
        std::vector<boost::json::object> out;
        for (auto& o : harness.sent(event, all)) {
            if (o.contains("flow") && o.at("flow") == "first_suggestion") {
                o.erase("flow");
                out.push_back(std::move(o));
            }
        }
        return out;
    }
    // The steps viewed, as "step reason".
    std::vector<std::string> viewed() {
        std::vector<std::string> out;
        for (const auto& o : funnel("onboarding_step_viewed", {"step", "reason"})) {
            out.push_back(std::string(o.at("step").as_string()) + " " +
                          std::string(o.at("reason").as_string()));
        }
        return out;
    }
    std::vector<std::string> actions() {
        std::vector<std::string> out;
        for (const auto& o : funnel("onboarding_action", {"action"})) {
            out.push_back(std::string(o.at("action").as_string()));
        }
        return out;
    }
    std::vector<std::string> exits() {
        std::vector<std::string> out;
        for (const auto& o : funnel("onboarding_exited", {"reason"})) {
            out.push_back(std::string(o.at("reason").as_string()));
        }
        return out;
    }

    // Runs the steps up to `select`: started, the demo played, the document selectable.
    void toSelect() {
        tour().startAfterSetup();
        tour().goForward();
        readies.back()();
        ASSERT_EQ(moment(), Moment::select);
    }
    // The simulated window manager that the peek and the marks ask.
    static platform::windows::SimulatedOverlayWindows& desktop() {
        return *platform::desktopBackends().simulatedOverlayWindows;
    }

    SessionHarness harness{sourceDir()};
    std::unique_ptr<AppSession> session;
    std::vector<FirstSuggestionOnboardingModel::DocUp> docUps;
    std::vector<FirstSuggestionOnboardingModel::Done> dones;
    std::vector<bool> selections;
    std::vector<FirstSuggestionOnboardingModel::Ready> readies;
    int stops = 0;
    int endings = 0;
    int searches = 0;
};

} // namespace torvane::onboarding::walkthrough::testing
