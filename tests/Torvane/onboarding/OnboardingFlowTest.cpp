// The first-run flow, the sign-in button, the invite gate, the invite link and the legal pages'
// rules, on sessions signed in on the stand-in host with the simulated desktop's permissions.

#include "Torvane/onboarding/OnboardingFlow.h"

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/meetings/MeetingRecorder.h"
#include "Torvane/onboarding/InviteGateModel.h"
#include "Torvane/onboarding/InviteLinkModel.h"
#include "Torvane/onboarding/LegalPageController.h"
#include "Torvane/onboarding/SignInModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/permissions/PermissionChecks.h"
#include "tests/Torvane/identity/FakeProvider.h"
#include "tests/Torvane/session/SessionTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

using namespace torvane;
using namespace torvane::session;
using namespace torvane::session::testing;
using namespace std::chrono_literals;
using onboarding::OnboardingFlow;
using Step = OnboardingFlow::Step;
using identity::test::FakeProvider;

namespace {

platform::permissions::SimulatedPermissionChecks& grants() {
    return *platform::desktopBackends().simulatedPermissions;
}

// The events named `event`: the value of `key` in each ("" when absent).
std::vector<std::string> funnel(const SessionHarness& h, const std::string& event,
                                const std::string& key) {
    std::vector<std::string> out;
    for (const auto& e : h.sent(event, {key})) {
        const auto* v = e.if_contains(key);
        out.push_back(!v               ? std::string()
                      : v->is_string() ? std::string(v->as_string())
                                       : boost::json::serialize(*v));
    }
    return out;
}

// A session signed in on the stand-in for one case, with the flow on it.
struct SignedIn {
    explicit SignedIn(const std::string& scenario = "{}",
                      std::function<void(SessionHarness&)> adjust = {}) {
        grants().setAccessibility(true);
        grants().setScreenCapture(true);
        h.continuous = timers;
        h.makeWorkspace = [this] {
            auto w = std::make_unique<platform::workspace::SimulatedWorkspace>();
            workspace = w.get();
            return w;
        };
        if (adjust) {
            adjust(h);
        }
        s = startSignedIn(h, scenario);
        flow.setSession(s.get());
    }
    ~SignedIn() {
        runtime::testing::stopHostCleanly(AppSessionProbe(*s).runtime());
        grants().setAccessibility(true);
        grants().setScreenCapture(true);
    }
    // The workspace's state as the session's model knows it.
    void loadWorkspace() { await(s->workspace()->load()); }
    void acceptLegal() { ASSERT_TRUE(s->acceptLegal()); }

    SessionHarness h{sourceDir()};
    std::shared_ptr<runtime::ManualTimerSource> timers =
        std::make_shared<runtime::ManualTimerSource>();
    platform::workspace::SimulatedWorkspace* workspace = nullptr;
    std::unique_ptr<AppSession> s;
    OnboardingFlow flow;
};

class OnboardingFlowTest : public ::testing::Test {
protected:
    OnboardingFlowTest() { runtime::testing::app(); }
};

} // namespace

TEST_F(OnboardingFlowTest, SigningInLeadsToTheFirstStepThatStillNeedsTheUser) {
    struct Case {
        const char* name;
        const char* scenario;
        bool accepted;
        bool accessibility;
        bool replay;
        bool forced;
        Step first;
        bool isReplay;
    };
    for (const auto& c : std::vector<Case>{
             {"terms not accepted", "{}", false, true, false, false, Step::legal, false},
             {"the workspace disconnected",
              R"({"workspace":{"snapshot":{"state":"disconnected"}}})", true, true, false, false,
              Step::workspace, false},
             {"Accessibility missing",
              R"({"workspace":{"snapshot":{"state":"connected","readGrants":["gmail"]}}})", true,
              false, false, false, Step::accessibility, false},
             {"everything but Screen Recording's check",
              R"({"workspace":{"snapshot":{"state":"connected","readGrants":["gmail"]}}})", true,
              true, false, false, Step::screenRecording, false},
             {"a replay from the settings", "{}", true, true, true, false, Step::firstDay, true},
             // A forced onboarding signs the stored user out: the run begins on the sign-in step.
             {"onboarding forced from the environment", "{}", false, true, false, true, Step::intro,
              true},
         }) {
        SCOPED_TRACE(c.name);
        SignedIn setup(c.scenario, [&](SessionHarness& h) {
            if (c.forced) {
                h.sessionEnvironment["TORVANE_FORCE_ONBOARDING"] = "1";
            }
        });
        setup.loadWorkspace();
        if (c.accepted) {
            setup.acceptLegal();
        }
        if (c.forced) {
            ASSERT_EQ(setup.s->phase(), AppPhase::signedOut);
        }
        grants().setAccessibility(c.accessibility);
        if (c.replay) {
            await(setup.s->replaySetup());
        }
        setup.flow.shown();
        EXPECT_EQ(setup.flow.step(), c.first);
        // The run begins on the step it enters; the sign-in step is not reported while signed in.
        EXPECT_EQ(funnel(setup.h, "onboarding_step_viewed", "step"),
                  std::vector<std::string>{
                      onboarding::OnboardingAnalytics::snakeCase(OnboardingFlow::name(c.first))});
        EXPECT_EQ(funnel(setup.h, "onboarding_started", "resumed"),
                  std::vector<std::string>{c.first == Step::intro ? "false" : "true"});
        EXPECT_EQ(funnel(setup.h, "onboarding_started", "isReplay"),
                  std::vector<std::string>{c.isReplay ? "true" : "false"});
    }
}

TEST_F(OnboardingFlowTest, TheFlowWalksItsStepsWithThePrivacyDetourAndSignOutStartsOver) {
    SignedIn setup(R"({"workspace":{"snapshot":{"state":"disconnected"}}})");
    auto& flow = setup.flow;
    AppSessionProbe(*setup.s).setPhase(AppPhase::signedOut);
    flow.shown();
    ASSERT_EQ(flow.step(), Step::intro);
    EXPECT_EQ(funnel(setup.h, "onboarding_started", "resumed"), std::vector<std::string>{"false"});
    AppSessionProbe(*setup.s).setPhase(AppPhase::ready);
    ASSERT_EQ(flow.step(), Step::legal);

    // Continue waits for the box; one "legal_accepted".
    flow.acceptLegal();
    EXPECT_EQ(flow.step(), Step::legal);
    flow.setAgreedToLegal(true);
    flow.acceptLegal();
    EXPECT_EQ(flow.step(), Step::firstDay);
    EXPECT_EQ(funnel(setup.h, "onboarding_action", "action"),
              std::vector<std::string>{"legal_accepted"});
    flow.getStarted();
    EXPECT_EQ(flow.step(), Step::privacy);
    EXPECT_FALSE(flow.isDetour());
    flow.continueFrom("privacy");
    EXPECT_EQ(flow.step(), Step::workspace);
    EXPECT_EQ(flow.progressPosition(), 0);
    flow.continueFrom("workspace");
    ASSERT_EQ(flow.step(), Step::accessibility);
    EXPECT_EQ(flow.progressPosition(), 1);

    // A detour from Accessibility returns there.
    flow.showPrivacy();
    EXPECT_EQ(flow.step(), Step::privacy);
    EXPECT_TRUE(flow.isDetour());
    EXPECT_EQ(flow.progressPosition(), -1) << "no bar on the privacy step";
    flow.continueFrom("privacy");
    EXPECT_EQ(flow.step(), Step::accessibility);
    EXPECT_EQ(flow.progressPosition(), 1);
    EXPECT_FALSE(flow.isDetour());

    // Signing out forgets the tick and a pending return.
    flow.showPrivacy();
    AppSessionProbe(*setup.s).setPhase(AppPhase::signedOut);
    EXPECT_EQ(flow.step(), Step::intro);
    EXPECT_FALSE(flow.agreedToLegal());
    EXPECT_FALSE(flow.isDetour());
    EXPECT_EQ(funnel(setup.h, "onboarding_step_viewed", "step"),
              (std::vector<std::string>{"intro", "legal", "first_day", "privacy", "workspace",
                                        "accessibility", "privacy", "accessibility", "privacy",
                                        "intro"}));
}

TEST_F(OnboardingFlowTest, AfterScreenRecordingTheChromeStepShowsOnlyWhenItsExtensionIsMissing) {
    struct Case {
        const char* name;
        bool chrome;
        const char* scenario;
        Step next;
    };
    const char* installed =
        R"({"runs":{"browser":{"connection":{"enabled":true,"profile":"Default","profiles":[],"state":"ready"},"tasks":[]}}})";
    for (const auto& c : std::vector<Case>{
             {"no Chrome", false, "{}", Step::finish},
             {"Chrome with the extension", true, installed, Step::finish},
             {"Chrome without it", true, "{}", Step::chrome},
         }) {
        SCOPED_TRACE(c.name);
        SignedIn setup(c.scenario);
        if (c.chrome) {
            setup.workspace->setInstalled(OnboardingFlow::chromeBundleIdentifier,
                                          "/usr/bin/google-chrome");
        }
        setup.flow.shown();
        setup.flow.continueFrom("screenRecording");
        ASSERT_TRUE(spinUntil([&] { return setup.flow.step() != Step::legal; }));
        EXPECT_EQ(setup.flow.step(), c.next);
    }
}

TEST_F(OnboardingFlowTest, FinishingWithAPermissionOrTheWorkspaceMissingGoesBackToIt) {
    struct Case {
        const char* name;
        const char* workspace;
        bool accessibility;
        bool screenRecording;
        const char* reason;
        Step back;
    };
    for (const auto& c : std::vector<Case>{
             {"Screen Recording revoked", "connected", true, false, "permissions_missing",
              Step::screenRecording},
             {"both revoked", "connected", false, false, "permissions_missing",
              Step::accessibility},
             {"the workspace to reconnect", "reconnect_required", true, false, "workspace_missing",
              Step::workspace},
         }) {
        SCOPED_TRACE(c.name);
        SignedIn setup(std::string(R"({"workspace":{"snapshot":{"state":")") + c.workspace +
                       R"(","readGrants":["gmail"]}}})");
        setup.loadWorkspace();
        setup.acceptLegal();
        setup.flow.shown();
        setup.flow.continueFrom("chrome");
        ASSERT_EQ(setup.flow.step(), Step::finish);
        grants().setAccessibility(c.accessibility);
        grants().setScreenCapture(c.screenRecording);
        setup.flow.finishShown();
        EXPECT_EQ(setup.flow.step(), c.back);
        EXPECT_EQ(funnel(setup.h, "onboarding_action", "action").back(), "finish_blocked");
        EXPECT_EQ(funnel(setup.h, "onboarding_action", "reason").back(), c.reason);
    }
}

TEST_F(OnboardingFlowTest, TwoQuickPressesOfStartWalkthroughStartOneHandOff) {
    SignedIn setup;
    int fades = 0;
    auto& services = OnboardingFlow::services();
    const auto saved = services;
    QWindow window;
    services.keyWindow = [&window] { return &window; };
    services.fade = [&fades](QWindow*, double seconds) -> QCoro::Task<void> {
        EXPECT_EQ(seconds, 0.4);
        ++fades;
        co_return;
    };
    setup.acceptLegal();
    ASSERT_TRUE(spinUntil([&] { return setup.s->recording()->hasSnapshot(); }));
    setup.flow.shown();
    setup.flow.continueFrom("chrome");
    setup.flow.startWalkthrough();
    EXPECT_TRUE(setup.flow.isLeaving());
    setup.flow.startWalkthrough();
    ASSERT_TRUE(spinUntil([&] { return setup.h.timers->untilNext() == 300ms; }));
    setup.h.timers->advance(300ms);
    ASSERT_TRUE(spinUntil([&] { return !setup.flow.isLeaving(); }));
    EXPECT_EQ(fades, 1);
    EXPECT_TRUE(setup.s->hasCompletedOnboarding());
    EXPECT_EQ(funnel(setup.h, "onboarding_action", "action"),
              std::vector<std::string>{"finish_requested"});
    EXPECT_EQ(funnel(setup.h, "onboarding_completed", "reason"),
              std::vector<std::string>{"completed"});
    services = saved;
}

TEST_F(OnboardingFlowTest, TheHandOffsFadeClosesTheWindowWithItsOpacityBack) {
    QWindow window;
    window.show();
    auto fade = runtime::testing::watch(OnboardingFlow::fadeOutAndClose(&window, 0.05));
    ASSERT_TRUE(spinUntil([&] { return fade->done; }));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.opacity(), 1.0);
}

TEST_F(OnboardingFlowTest, TheSignInButtonFollowsThePhaseAndContinuesOnlyWithAnAction) {
    SignedIn setup;
    onboarding::SignInModel model;
    model.setSession(setup.s.get());
    struct Case {
        AppPhase phase;
        const char* title;
        bool busy;
    };
    for (const auto& c : {Case{AppPhase::starting, "Starting\u2026", true},
                          Case{AppPhase::signedOut, "Sign in with Google", false},
                          Case{AppPhase::ready, "Continue", false},
                          Case{AppPhase::failed, "Sign in with Google", false}}) {
        AppSessionProbe(*setup.s).setPhase(c.phase);
        EXPECT_EQ(model.title(), c.title);
        EXPECT_EQ(model.busy(), c.busy) << c.title;
    }
    EXPECT_TRUE(model.error().isEmpty());
    AppSessionProbe(*setup.s).setStartupError("The runtime stopped.");
    EXPECT_EQ(model.error(), "The runtime stopped.");
    QSignalSpy continued(&model, &onboarding::SignInModel::continued);
    AppSessionProbe(*setup.s).setPhase(AppPhase::ready);
    model.press(false);
    model.press(true);
    EXPECT_EQ(continued.count(), 1) << "without an action Continue changes nothing";
    EXPECT_EQ(funnel(setup.h, "ui_action", "controlId"),
              (std::vector<std::string>{"AppShellView.sign_in_or_continue",
                                        "AppShellView.sign_in_or_continue"}));
}

TEST(InviteGate, APastedLinkOrCodeGivesTheCodeAlone) {
    for (const auto& [text, code] : std::vector<std::pair<QString, QString>>{
             {"https://x/invite/AB-12?y=1", "AB-12"},
             {"https://x/join?code=Q7z&b=1", "Q7z"},
             {"https://x/join?a=1&code=Q7z&b=1", "Q7z"},
             {" AB-12 \n", "AB-12"},
             {"  two words  ", "two words"},
             {"/Invite/ABC", "/Invite/ABC"},
             {"torvane://invite/XY-9", "XY-9"},
             {"/invite/?nothing after", "/invite/?nothing after"},
         }) {
        EXPECT_EQ(onboarding::InviteGateModel::code(text), code) << text.toStdString();
    }
}

TEST_F(OnboardingFlowTest, TheGateRedeemsATrimmedCodeOnceAtATime) {
    FakeProvider provider;
    provider.access = false;
    SessionHarness h(sourceDir());
    h.useProvider(provider);
    h.writeScenario("{}");
    auto session = h.makeSession();
    HostEndsCleanly hostEnds(*session);
    await(session->start());
    ASSERT_FALSE(await(session->signIn()).error);
    ASSERT_EQ(session->phase(), AppPhase::needsInvite);
    struct {
        AppSession* s;
    } setup{session.get()};
    onboarding::InviteGateModel gate;
    gate.setSession(setup.s);
    EXPECT_FALSE(gate.joinEnabled()) << "a blank field";
    setup.s->setInviteCodeText(QStringLiteral(" \t "));
    EXPECT_FALSE(gate.joinEnabled());

    setup.s->setInviteCodeText(QStringLiteral("NOPE"));
    gate.join();
    gate.join();
    EXPECT_TRUE(gate.isBusy());
    ASSERT_TRUE(spinUntil([&] { return !gate.isBusy(); }));
    EXPECT_EQ(gate.error(), "This invite code is not valid.");
    EXPECT_EQ(setup.s->inviteCodeText(), "NOPE") << "kept for another try";

    // A code with a space and a line break around it, accepted: the refreshed account still
    // has no access here, so the gate stays with an empty field and no error.
    setup.s->setInviteCodeText(QStringLiteral("  TORVANE-INVITE\n"));
    gate.join();
    EXPECT_TRUE(gate.error().isEmpty()) << "cleared by a new redemption";
    ASSERT_TRUE(spinUntil([&] { return !gate.isBusy(); }));
    EXPECT_TRUE(gate.error().isEmpty());
    EXPECT_EQ(setup.s->inviteCodeText(), "");
    EXPECT_EQ(setup.s->phase(), AppPhase::needsInvite);
    std::vector<std::string> codes;
    for (const auto& params : sentParams(*session, "dataApi.call")) {
        if (params.member("path") == runtime::JSONValue("invites/redeem")) {
            codes.emplace_back(params.member("body")->member("code")->stringValue().value_or(""));
        }
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"NOPE", "TORVANE-INVITE"}));
}

TEST_F(OnboardingFlowTest, TheWaitlistQuestionIsAnsweredOncePerMachine) {
    struct Case {
        const char* name;
        bool configured;
        bool answeredBefore;
    };
    for (const auto& c : std::vector<Case>{{"analytics configured", true, false},
                                           {"analytics off", false, false},
                                           {"answered before", true, true}}) {
        SCOPED_TRACE(c.name);
        SignedIn setup("{}", [&](SessionHarness& h) {
            if (!c.configured) {
                h.processEnvironment.erase("POSTHOG_API_KEY");
            }
            h.defaults.set("heardFromAnswered", c.answeredBefore);
        });
        onboarding::InviteGateModel gate;
        gate.setSession(setup.s.get());
        EXPECT_EQ(gate.answeredBefore(), c.answeredBefore);
        EXPECT_EQ(gate.answers().size(), 8);
        gate.chooseAnswer("google");
        gate.chooseAnswer("friend");
        EXPECT_EQ(gate.answer(), c.answeredBefore ? "" : "google") << "the thank-you at once";
        ASSERT_TRUE(spinUntil([&] {
            return c.answeredBefore ||
                   (!sentParams(*setup.s, "dataApi.call").empty() &&
                    sentParams(*setup.s, "dataApi.call").back().member("path") ==
                        runtime::JSONValue("invites/heard-from"));
        }));
        std::vector<std::string> answers;
        for (const auto& params : sentParams(*setup.s, "dataApi.call")) {
            if (params.member("path") == runtime::JSONValue("invites/heard-from")) {
                answers.emplace_back(
                    params.member("body")->member("answer")->stringValue().value_or(""));
            }
        }
        EXPECT_EQ(answers, c.answeredBefore ? std::vector<std::string>{}
                                            : std::vector<std::string>{"google"});
        std::size_t told = 0;
        for (const auto& e : setup.h.analyticsClient.captured) {
            if (e.event == "heard_from_answered") {
                ++told;
                EXPECT_EQ(e.properties.at("$set_once").at("heardFrom"), "google");
            }
        }
        EXPECT_EQ(told, c.configured && !c.answeredBefore ? 1u : 0u);
        EXPECT_TRUE(setup.h.defaults.boolValue("heardFromAnswered"));
    }
}

TEST_F(OnboardingFlowTest, TheInviteLinkLoadsCopiesAndSaysCopiedForAMoment) {
    SignedIn setup(R"({"invites":{"remaining":1}})");
    onboarding::InviteLinkModel link;
    link.setSession(setup.s.get());
    EXPECT_EQ(link.countSentence(),
              "Anyone with your link skips the waitlist \u00b7 3 invites left")
        << "three while loading";
    link.load();
    ASSERT_TRUE(spinUntil([&] { return link.hasInvite(); }));
    EXPECT_EQ(link.remaining(), 1);
    EXPECT_EQ(link.countSentence(),
              "Anyone with your link skips the waitlist \u00b7 1 invite left");
    for (const auto& [count, text] : std::vector<std::pair<int, QString>>{
             {0, "0 invites left"}, {1, "1 invite left"}, {2, "2 invites left"}}) {
        EXPECT_EQ(onboarding::InviteLinkModel::invitesLeft(count), text);
    }

    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    link.copyShowingCopied("GiveTimeBackSection.copy_link");
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), link.url());
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
    EXPECT_TRUE(link.copied());
    setup.timers->advance(1000ms);
    link.copyShowingCopied("GiveTimeBackSection.copy_link");
    setup.timers->advance(599ms);
    EXPECT_TRUE(link.copied());
    setup.timers->advance(1ms);
    EXPECT_FALSE(link.copied()) << "a second copy does not prolong it";
    EXPECT_EQ(funnel(setup.h, "ui_action", "controlId"),
              (std::vector<std::string>{"GiveTimeBackSection.copy_link",
                                        "GiveTimeBackSection.copy_link"}));
}

TEST_F(OnboardingFlowTest, AnInviteLinkAnswerWithoutItsURLFailsTheLoad) {
    SignedIn setup(
        R"({"dataApi":{"invites":[{"respond":{"result":{"status":200,"contentType":"application/json","server":"x","body":"{\"remaining\":2}"}}}]}})");
    onboarding::InviteLinkModel link;
    link.setSession(setup.s.get());
    link.load();
    ASSERT_TRUE(spinUntil([&] { return !link.error().isEmpty(); }));
    EXPECT_FALSE(link.hasInvite());
    EXPECT_NE(link.error().indexOf("url"), -1) << link.error().toStdString();
}

TEST(LegalDocuments, ThePageStaysOnItsOriginAndOnlyAClickLeavesForTheBrowser) {
    onboarding::LegalPageController controller;
    std::vector<QUrl> opened;
    auto& opener = onboarding::LegalPageController::opener();
    const auto saved = opener;
    opener = [&opened](const QUrl& url) { opened.push_back(url); };
    controller.setPage(QUrl("https://torvane.example/legal/terms"));
    struct Case {
        const char* url;
        bool mainFrame;
        bool clicked;
        bool loads;
        bool opens;
    };
    for (const auto& c : std::vector<Case>{
             {"https://torvane.example/legal/privacy#data", true, true, true, false},
             {"https://torvane.example:443/legal/terms", true, false, true, false},
             {"https://elsewhere.example/page", true, true, false, true},
             {"https://elsewhere.example/page", true, false, false, false},
             {"https://elsewhere.example/frame", false, true, false, false},
             {"http://torvane.example/legal/terms", true, true, false, true},
             {"file:///etc/passwd", true, true, false, false},
             {"mailto:privacy@torvane.example", true, true, false, true},
         }) {
        opened.clear();
        EXPECT_EQ(controller.decide(QUrl(c.url), c.mainFrame, c.clicked), c.loads) << c.url;
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    }
    opened.clear();
    controller.newWindowRequested(QUrl("https://elsewhere.example/popup"), false);
    controller.newWindowRequested(QUrl("https://elsewhere.example/link"), true);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://elsewhere.example/link")});
    opener = saved;
}

TEST(LegalDocuments, OnlyAWebAddressIsShownAndAPlainOneOnlyOnThisMachine) {
    for (const auto& [raw, shown] : std::vector<std::pair<QByteArray, QString>>{
             {"https://torvane.example/terms", "https://torvane.example/terms"},
             {"http://127.0.0.1:4000/legal/terms", "http://127.0.0.1:4000/legal/terms"},
             {"http://localhost:4000/legal/terms", "http://localhost:4000/legal/terms"},
             {"http://torvane.example/terms", ""},
             {"file:///tmp/terms.html", ""},
             {"https://user@torvane.example/terms", ""},
             {"not an address", ""},
             {"", ""},
         }) {
        qputenv("TORVANE_TERMS_URL", raw);
        EXPECT_EQ(OnboardingFlow::documentURL(OnboardingFlow::LegalDocument::terms).toString(),
                  shown)
            << raw.toStdString();
    }
    qunsetenv("TORVANE_TERMS_URL");
    EXPECT_EQ(OnboardingFlow::title(OnboardingFlow::LegalDocument::privacy), "Privacy Policy");
    EXPECT_EQ(OnboardingFlow::legalDocument("terms"), OnboardingFlow::LegalDocument::terms);
    EXPECT_EQ(OnboardingFlow::legalDocument("Terms"), std::nullopt);
}

int main(int argc, char** argv) {
    // The clipboard and windows need the GUI application.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
