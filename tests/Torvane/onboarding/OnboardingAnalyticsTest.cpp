// The funnel of a guided flow: runs, step views, actions and timed checks, told to analytics
// that are never configured (so every event waits in their queue), on a clock moved by hand.

#include "Torvane/onboarding/OnboardingAnalytics.h"

#include "tests/Torvane/identity/KeptAnalytics.h"

#include <algorithm>
#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using torvane::identity::Properties;
using torvane::onboarding::OnboardingAnalytics;

namespace {

// The funnel's own properties of an event: analytics adds the consent, version and flag ones.
const std::vector<std::string> funnelKeys = {"flow",
                                             "onboardingVersion",
                                             "onboardingRunId",
                                             "entryPoint",
                                             "isReplay",
                                             "resumed",
                                             "stepCount",
                                             "step",
                                             "stepIndex",
                                             "reason",
                                             "durationMs",
                                             "nextStep",
                                             "stepsVisited",
                                             "action",
                                             "check",
                                             "checkId",
                                             "status",
                                             "errorCode"};

Properties funnelOnly(const Properties& p) {
    Properties out;
    for (const auto& entry : p) {
        const std::string key(entry.key());
        if (std::find(funnelKeys.begin(), funnelKeys.end(), key) != funnelKeys.end() ||
            key == "mine") {
            out[entry.key()] = entry.value();
        }
    }
    return out;
}

struct Funnel {
    torvane::identity::test::KeptAnalytics kept;
    std::unique_ptr<OnboardingAnalytics> funnel =
        std::make_unique<OnboardingAnalytics>("setup", 9, kept.analytics, kept.clock);

    // Every funnel event told so far: its name and the properties a test names.
    std::vector<std::string> events() const {
        std::vector<std::string> out;
        for (const auto& p : kept.analytics.pending()) {
            if (p.event.rfind("onboarding_", 0) == 0) {
                out.push_back(p.event);
            }
        }
        return out;
    }
    Properties last(const std::string& event) const {
        const auto all = kept.recorded(event);
        return all.empty() ? Properties{} : all.back();
    }
    std::string text(const Properties& p, const char* key) const {
        const auto* v = p.if_contains(key);
        return v && v->is_string() ? std::string(v->as_string()) : std::string("<none>");
    }
};

} // namespace

TEST(OnboardingAnalytics, StepNamesAreTheirCasesInSnakeCase) {
    for (const auto& [name, snake] : std::vector<std::pair<std::string, std::string>>{
             {"intro", "intro"},
             {"firstDay", "first_day"},
             {"screenRecording", "screen_recording"},
             {"Chrome", "_chrome"},
             {"", ""},
         }) {
        EXPECT_EQ(OnboardingAnalytics::snakeCase(name), snake) << name;
    }
}

TEST(OnboardingAnalytics, ARunCarriesItsContextThroughItsStepsToItsEnd) {
    Funnel f;
    f.funnel->begin("app", true, false);
    const auto started = f.last("onboarding_started");
    const std::string runID = f.text(started, "onboardingRunId");
    EXPECT_EQ(runID.size(), 36u);
    EXPECT_EQ(QString::fromStdString(runID).toUpper().toStdString(), runID);
    EXPECT_EQ(funnelOnly(started), (Properties{{"flow", "setup"},
                                               {"onboardingVersion", 2},
                                               {"onboardingRunId", runID},
                                               {"entryPoint", "app"},
                                               {"isReplay", true},
                                               {"resumed", false},
                                               {"stepCount", 9}}))
        << "a new run's context has no step";

    f.funnel->view("privacy", 4, "shown");
    f.kept.clock.advance(1.5);
    // The same step again is not entered again: its index and entry time stay.
    f.funnel->view("privacy", 7, "navigation");
    f.kept.clock.advance(1.0);
    f.funnel->view("workspace", 5, "navigation");
    const auto left = f.last("onboarding_step_left");
    EXPECT_EQ(f.text(left, "step"), "privacy") << "the step being left";
    EXPECT_EQ(left.at("stepIndex"), 4);
    EXPECT_EQ(f.text(left, "nextStep"), "workspace");
    EXPECT_EQ(f.text(left, "reason"), "navigation");
    EXPECT_DOUBLE_EQ(left.at("durationMs").to_number<double>(), 2500.0);
    const auto viewed = f.last("onboarding_step_viewed");
    EXPECT_EQ(f.text(viewed, "step"), "workspace") << "the step entered";
    EXPECT_EQ(viewed.at("stepIndex"), 5);

    // A step seen before counts once.
    f.funnel->view("privacy", 4, "navigation");
    f.kept.clock.advance(2.0);
    f.funnel->complete();
    EXPECT_EQ(f.events(),
              (std::vector<std::string>{"onboarding_started", "onboarding_step_viewed",
                                        "onboarding_step_left", "onboarding_step_viewed",
                                        "onboarding_step_left", "onboarding_step_viewed",
                                        "onboarding_step_left", "onboarding_completed"}));
    const auto lastLeft = f.last("onboarding_step_left");
    EXPECT_EQ(lastLeft.if_contains("nextStep"), nullptr) << "the end enters no step";
    EXPECT_EQ(f.text(lastLeft, "reason"), "completed");
    const auto completed = f.last("onboarding_completed");
    EXPECT_EQ(completed.at("stepsVisited"), 2);
    EXPECT_DOUBLE_EQ(completed.at("durationMs").to_number<double>(), 4500.0);
    EXPECT_EQ(f.text(completed, "onboardingRunId"), runID);
    EXPECT_FALSE(f.funnel->isActive());
}

TEST(OnboardingAnalytics, BeginningDuringARunExitsItAsRestarted) {
    Funnel f;
    f.funnel->begin("app", false, false);
    const std::string first = f.text(f.last("onboarding_started"), "onboardingRunId");
    f.funnel->view("legal", 2, "shown");
    f.funnel->begin("app", false, true);
    EXPECT_EQ(f.events(), (std::vector<std::string>{"onboarding_started", "onboarding_step_viewed",
                                                    "onboarding_step_left", "onboarding_exited",
                                                    "onboarding_started"}));
    const auto left = f.last("onboarding_step_left");
    EXPECT_EQ(f.text(left, "reason"), "restarted");
    EXPECT_EQ(left.if_contains("nextStep"), nullptr);
    EXPECT_EQ(f.text(f.last("onboarding_exited"), "reason"), "restarted");
    EXPECT_EQ(f.text(f.last("onboarding_exited"), "onboardingRunId"), first);
    const auto second = f.last("onboarding_started");
    EXPECT_NE(f.text(second, "onboardingRunId"), first);
    EXPECT_EQ(second.at("resumed"), true);
}

TEST(OnboardingAnalytics, OutsideARunNothingIsSent) {
    Funnel f;
    f.funnel->view("intro", 1, "shown");
    f.funnel->action("legal_accepted");
    f.funnel->check("sign_in")("succeeded", {});
    f.funnel->complete();
    f.funnel->exit("sign_out");
    f.funnel->begin("app", false, false);
    f.funnel->exit("sign_out");
    f.funnel->exit("app_quit");
    f.funnel->complete();
    EXPECT_EQ(f.events(), (std::vector<std::string>{"onboarding_started", "onboarding_exited"}));
}

TEST(OnboardingAnalytics, AnActionCarriesTheContextOverTheCallersProperties) {
    Funnel f;
    f.funnel->begin("app", false, false);
    f.funnel->view("firstDay", 3, "shown");
    f.funnel->action("finish_blocked",
                     {{"reason", "workspace_missing"}, {"step", "mine"}, {"action", "mine"}});
    EXPECT_EQ(
        funnelOnly(f.last("onboarding_action")),
        (Properties{{"reason", "workspace_missing"},
                    {"step", "first_day"},
                    {"action", "finish_blocked"},
                    {"stepIndex", 3},
                    {"flow", "setup"},
                    {"onboardingVersion", 2},
                    {"onboardingRunId", f.text(f.last("onboarding_started"), "onboardingRunId")},
                    {"entryPoint", "app"},
                    {"isReplay", false},
                    {"resumed", false},
                    {"stepCount", 9}}));
}

TEST(OnboardingAnalytics, ACheckReportsOnceIntoTheRunItBeganIn) {
    struct Case {
        const char* name;
        // What happens between the check's start and its completion.
        std::function<void(Funnel&)> between;
        bool reports;
    };
    for (const auto& c : std::vector<Case>{
             {"the user moved on", [](Funnel& f) { f.funnel->view("workspace", 5, "navigation"); },
              true},
             {"the run ended", [](Funnel& f) { f.funnel->exit("sign_out"); }, false},
             {"another run began", [](Funnel& f) { f.funnel->begin("app", false, false); }, false},
             {"the funnel is gone", [](Funnel& f) { f.funnel.reset(); }, false},
         }) {
        SCOPED_TRACE(c.name);
        Funnel f;
        f.funnel->begin("app", false, false);
        f.funnel->view("screenRecording", 7, "shown");
        auto done = f.funnel->check("screen_access");
        const auto started = f.last("onboarding_check_started");
        EXPECT_EQ(f.text(started, "check"), "screen_access");
        EXPECT_EQ(f.text(started, "checkId").size(), 36u);
        f.kept.clock.advance(0.25);
        c.between(f);
        done("failed", {{"reason", "capture_failed"},
                        {"errorCode", 3},
                        {"check", "mine"},
                        {"status", "mine"}});
        done("succeeded", {});
        const auto completed = f.kept.recorded("onboarding_check_completed");
        ASSERT_EQ(completed.size(), c.reports ? 1u : 0u);
        if (c.reports) {
            const auto& p = completed.front();
            EXPECT_EQ(f.text(p, "status"), "failed");
            EXPECT_EQ(f.text(p, "check"), "screen_access") << "the start's properties win";
            EXPECT_EQ(f.text(p, "checkId"), f.text(started, "checkId"));
            EXPECT_EQ(f.text(p, "step"), "screen_recording") << "the step of the check's start";
            EXPECT_EQ(p.at("stepIndex"), 7);
            EXPECT_EQ(p.at("errorCode"), 3);
            EXPECT_DOUBLE_EQ(p.at("durationMs").to_number<double>(), 250.0);
        }
    }
}
