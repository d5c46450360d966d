// Backend requests made through the stand-in host: how each reply, each failed request and each
// missing piece is judged, named for analytics and raised; and the invite, waitlist and access
// operations on top of them.

#include "Torvane/session/AppSessionError.h"
#include "tests/Torvane/session/SessionTest.h"

using namespace torvane::session;
using namespace torvane::session::testing;
using namespace std::chrono_literals;
using torvane::identity::test::FakeProvider;
using torvane::runtime::JSONValue;

namespace {

using Objects = std::vector<boost::json::object>;

const std::vector<std::string> failureKeys = {"errorType",    "httpStatus",  "hasDetail",
                                              "bodyBytes",    "contentType", "serverHeader",
                                              "runtimeError", "method",      "stage"};

// A session signed in (with access) whose host scripts "invites/redeem" with `actions`.
std::unique_ptr<AppSession> signedInWith(SessionHarness& h, const std::string& actions) {
    auto s = startSignedIn(h, R"({"dataApi":{"invites/redeem":)" + actions + "}}");
    EXPECT_EQ(s->phase(), AppPhase::ready);
    s->setInviteCode("CODE-1");
    return s;
}

std::string reply(int status, const std::string& contentType, const std::string& server,
                  const std::string& body) {
    return boost::json::serialize(boost::json::object{
        {"respond", boost::json::object{{"result", boost::json::object{{"status", status},
                                                                       {"contentType", contentType},
                                                                       {"server", server},
                                                                       {"body", body}}}}}});
}

} // namespace

TEST_F(SessionTest, ABackendReplyOutsideTwoHundredIsRaisedWithItsDetailOrAPlainText) {
    const std::string longType = "text/html; charset=utf-8; " + std::string(50, 'x');
    const std::string longServer = std::string(58, 's') + "\xc3\xa9" + "tail"; // é spans 2 bytes
    struct Case {
        const char* name;
        std::string reply;
        std::optional<std::string> error; // none: the redemption succeeded
        boost::json::object reported;
    };
    const std::vector<Case> cases = {
        {"204 without a body", reply(204, "text/plain", "api", ""), std::nullopt, {}},
        {"403 with a detail",
         reply(403, "application/json", "api", R"({"detail":"This invite has expired."})"),
         "This invite has expired.",
         {{"errorType", "AppSessionError.dataAPI"},
          {"httpStatus", 403},
          {"hasDetail", true},
          {"bodyBytes", 37},
          {"contentType", "application/json"},
          {"serverHeader", "api"},
          {"method", "invites/redeem"},
          {"stage", "response"}}},
        {"500 with an HTML page",
         reply(500, longType, longServer, "<html>Oops</html>"),
         "Something went wrong. Please try again.",
         {{"errorType", "AppSessionError.dataAPI"},
          {"httpStatus", 500},
          {"hasDetail", false},
          {"bodyBytes", 17},
          {"contentType", longType.substr(0, 60)},
          {"serverHeader", std::string(58, 's') + "\xc3\xa9" + "t"},
          {"method", "invites/redeem"},
          {"stage", "response"}}},
        {"199",
         reply(199, "application/json", "api", "{}"),
         "Something went wrong. Please try again.",
         {{"errorType", "AppSessionError.dataAPI"},
          {"httpStatus", 199},
          {"hasDetail", false},
          {"bodyBytes", 2},
          {"contentType", "application/json"},
          {"serverHeader", "api"},
          {"method", "invites/redeem"},
          {"stage", "response"}}},
        {"300 with a detail that is no text",
         reply(300, "application/json", "api", R"({"detail":7})"),
         "Something went wrong. Please try again.",
         {{"errorType", "AppSessionError.dataAPI"},
          {"httpStatus", 300},
          {"hasDetail", false},
          {"bodyBytes", 12},
          {"contentType", "application/json"},
          {"serverHeader", "api"},
          {"method", "invites/redeem"},
          {"stage", "response"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        auto s = signedInWith(h, "[" + c.reply + "]");
        HostEndsCleanly hostEnds(*s);

        const auto out = await(s->redeemInvite());

        if (!c.error) {
            EXPECT_FALSE(out.error) << out.errorText();
            EXPECT_EQ(s->inviteCode(), "") << "a redeemed code is not sent again";
            EXPECT_TRUE(h.sent("data_api_failed", {}).empty());
        } else {
            const auto e = errorAs<AppSessionError>(out);
            ASSERT_TRUE(e);
            EXPECT_EQ(e->errorCase(), AppSessionError::Case::dataAPI);
            EXPECT_EQ(e->what(), *c.error);
            EXPECT_EQ(e->status(), c.reported.at("httpStatus").as_int64());
            EXPECT_EQ(s->inviteCode(), "CODE-1") << "kept for another try";
            EXPECT_EQ(h.sent("data_api_failed", failureKeys), Objects{c.reported});
            EXPECT_EQ(h.sent("data_api_failed", {"durationMs"}).size(), 1u);
        }
        // The request carried the code, the user's token and this machine's id.
        const auto sent = sentParams(*s, "dataApi.call");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].member("body"), JSONValue::object({{"code", "CODE-1"}}));
        EXPECT_EQ(sent[0].member("token"), JSONValue(s->identity()->session()->token));
        EXPECT_EQ(sent[0].member("deviceId"), JSONValue(AppSessionProbe(*s).device()->id));
        await(s->shutdown());
    }
}

TEST_F(SessionTest, ARequestTheHostCannotMakeIsRaisedAsAPlainFailureAndNamed) {
    struct Case {
        const char* name;
        const char* actions;
        const char* runtimeError;
    };
    for (const auto& c : std::vector<Case>{
             {"host refuses with a sentence",
              R"([{"respond":{"ok":false,"error":"The backend could not be reached."}}])",
              "runtime"},
             {"host refuses with a name", R"([{"respond":{"ok":false,"error":"Forbidden"}}])",
              "Forbidden"},
             {"reply without its members", R"([{"respond":{"result":{"status":200}}}])", "runtime"},
             {"no reply within 65 s", R"([{"journal":"held"},{"hold":true}])", "requestTimedOut"},
             {"host exits", R"([{"exit":1}])", "notRunning"},
         }) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        auto s = signedInWith(h, c.actions);
        HostEndsCleanly hostEnds(*s);

        auto out = watch(s->redeemInvite());
        if (std::string(c.runtimeError) == "requestTimedOut") {
            ASSERT_TRUE(spinUntil([&] { return h.journalCount("held") == 1; }));
            h.timers->advance(64s);
            QCoreApplication::processEvents();
            EXPECT_FALSE(out->done);
            h.timers->advance(1s);
        }
        ASSERT_TRUE(spinUntil([&] { return out->done; }));

        const auto e = errorAs<AppSessionError>(*out);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->errorCase(), AppSessionError::Case::runtimeCall);
        EXPECT_STREQ(e->what(), "Something went wrong. Please try again.");
        EXPECT_EQ(h.sent("data_api_failed", failureKeys),
                  (Objects{{{"errorType", "AppSessionError.runtimeCall"},
                            {"runtimeError", c.runtimeError},
                            {"method", "invites/redeem"},
                            {"stage", "request"}}}));
        EXPECT_EQ(s->inviteCode(), "CODE-1");
        await(s->shutdown());
    }
}

TEST_F(SessionTest, ARequestWithoutIdentityOrDeviceFailsBeforeReachingTheHost) {
    struct Case {
        const char* name;
        std::function<void(SessionHarness&, AppSession&)> arrange;
        AppSessionError::Case error;
        const char* text;
    };
    for (const auto& c : std::vector<Case>{
             {"before start", [](SessionHarness&, AppSession&) {},
              AppSessionError::Case::missingIdentity,
              "The native identity service is unavailable."},
             {"nobody signed in", [](SessionHarness&, AppSession&s) { await(s.start()); },
              AppSessionError::Case::missingIdentity,
              "The native identity service is unavailable."},
             {"no device identity",
              [](SessionHarness&h, AppSession&s) {
                  h.storeSignIn("u1", true);
                  await(s.start());
                  AppSessionProbe(s).forgetDevice();
              },
              AppSessionError::Case::missingDevice, "The Linux device identity is unavailable."},
         }) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        auto s = h.makeSession();
        HostEndsCleanly hostEnds(*s);
        c.arrange(h, *s);

        const auto out = await(s->loadInviteLink());

        const auto e = errorAs<AppSessionError>(out);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->errorCase(), c.error);
        EXPECT_STREQ(e->what(), c.text);
        const auto reported = h.sent("data_api_failed", {"errorType", "method", "stage"});
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].at("method"), "invites");
        EXPECT_EQ(reported[0].at("stage"), "setup");
        if (AppSessionProbe(*s).runtime().isRunning()) {
            EXPECT_TRUE(sentParams(*s, "dataApi.call").empty());
        }
        await(s->shutdown());
    }
}

TEST_F(SessionTest, AGivenTokenIsUsedAsIsAndTheInviteLinkIsReadWithoutABody) {
    auto& s = startSignedIn();

    const auto given = await(probe().dataAPI("invites/claim", std::map<std::string, std::string>{},
                                             std::string("given-token")));
    ASSERT_FALSE(given.error) << given.errorText();
    EXPECT_EQ(*given.value, R"({"access":false})");
    const auto link = await(s.loadInviteLink());
    ASSERT_FALSE(link.error) << link.errorText();
    EXPECT_EQ(*link.value, (InviteLink{3, "https://torvane.invalid/i/stand-in"}));

    const auto sent = sentParams("dataApi.call");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].member("token"), JSONValue("given-token"));
    EXPECT_EQ(sent[0].member("body"), JSONValue::object({}));
    EXPECT_EQ(sent[1].keys(), (std::vector<std::string>{"path", "token", "deviceId"}));
    EXPECT_EQ(sent[1].member("token"), JSONValue(s.identity()->session()->token));
    await(s.shutdown());
}

TEST(BackendReplies, AMalformedReplyFailsWithItsKindPathAndText) {
    using torvane::contracts::DecodingError;
    struct Case {
        std::function<void()> read;
        DecodingError::Kind kind;
        const char* path;
        const char* description;
    };
    const auto claim = [](const char* json) {
        return [json] { torvane::contracts::decodeText<AccessClaim>(json); };
    };
    for (const auto& c : std::vector<Case>{
             {claim("{}"), DecodingError::Kind::keyNotFound, "",
              "No value associated with key \"access\"."},
             {claim(R"({"access":"yes"})"), DecodingError::Kind::typeMismatch, "access",
              "Expected a boolean but found a string instead."},
             {[] { torvane::contracts::decodeText<InviteLink>(R"({"remaining":"3","url":"u"})"); },
              DecodingError::Kind::typeMismatch, "remaining",
              "Expected an integer but found a string instead."},
         }) {
        try {
            c.read();
            ADD_FAILURE() << "read";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.pathText(), c.path);
            EXPECT_EQ(e.description(), c.description);
        }
    }
    EXPECT_TRUE(torvane::contracts::decodeText<AccessClaim>(R"({"access":true,"more":1})").access);
}

TEST_F(SessionTest, AnAccountWithoutAccessJoinsWithAnInviteCode) {
    FakeProvider provider;
    provider.access = false;
    harness.useProvider(provider);
    auto& s = make();
    await(s.start());
    ASSERT_FALSE(await(s.signIn()).error);
    ASSERT_EQ(s.phase(), AppPhase::needsInvite);
    s.onboardingAnalytics().begin("app", false, false);

    // A wrong code: the backend's reason shows, the code stays for another try.
    s.setInviteCode("NOPE");
    const auto wrong = await(s.redeemInvite());
    EXPECT_EQ(wrong.errorText(), "This invite code is not valid.");
    EXPECT_EQ(s.inviteCode(), "NOPE");
    EXPECT_EQ(s.phase(), AppPhase::needsInvite);

    // The waitlist question: delivered, or only reported.
    await(s.bumpWaitlist("A friend"));
    await(s.bumpWaitlist(""));
    EXPECT_EQ(harness.sent("native_failure", {"workflow", "errorType", "httpStatus"}),
              (Objects{{{"workflow", "waitlist_bump"},
                        {"errorType", "AppSessionError.dataAPI"},
                        {"httpStatus", 400}}}));

    // The right code: the backend admits the account, the new token says so, and the session
    // is handed to the host.
    s.setInviteCode("TORVANE-INVITE");
    provider.access = true;
    const auto joined = await(s.redeemInvite());
    ASSERT_FALSE(joined.error) << joined.errorText();
    EXPECT_EQ(s.inviteCode(), "");
    ASSERT_TRUE(spinUntil([&] { return s.phase() == AppPhase::ready; }));
    const auto calls = sentParams("dataApi.call");
    std::vector<JSONValue> bodies;
    for (const auto& call : calls) {
        bodies.push_back(call.member("body").value_or(JSONValue()));
    }
    EXPECT_EQ(bodies, (std::vector<JSONValue>{
                          JSONValue::object({}),                          // the access claim
                          JSONValue::object({{"code", "NOPE"}}),          //
                          JSONValue::object({{"answer", "A friend"}}),    //
                          JSONValue::object({{"answer", ""}}),            //
                          JSONValue::object({{"code", "TORVANE-INVITE"}}) //
                      }));
    EXPECT_EQ(sentParams("session.set").size(), 1u);
    // Each redemption is a timed check of the setup's run.
    EXPECT_EQ(harness.sent("onboarding_check_completed", {"check", "status", "httpStatus"}),
              (Objects{{{"check", "invite_redeem"}, {"status", "failed"}, {"httpStatus", 403}},
                       {{"check", "invite_redeem"}, {"status", "succeeded"}}}));
    await(s.shutdown());
}
