// The encrypted workspace on this machine, against the stand-in host: offering a pairing code to
// another machine, unlocking a new machine with a pairing or recovery code, and recovery codes.

#include "Torvane/core/PrivateFile.h"
#include "tests/Torvane/session/SessionTest.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <variant>

using namespace torvane::session;
using namespace torvane::session::testing;
using namespace std::chrono_literals;
using ::testing::MatchesRegex;
using torvane::runtime::JSONValue;

namespace {

// Every log line written while it lives, every category switched on.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                lines().push_back(text.toStdString());
            });
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};

std::string pairingJSON(const torvane::runtime::DevicePairing& p) {
    return boost::json::serialize(boost::json::object{
        {"code", p.code}, {"expiresAt", p.expiresAt}, {"done", p.done}, {"expired", p.expired}});
}

} // namespace

TEST_F(SessionTest, AnotherMachineJoinsWithTheCodeThisMachineOffers) {
    auto& s = startSignedIn();
    waitForConsent(s);

    // Nothing is shown: polling costs nothing.
    await(s.refreshDevicePairing());
    EXPECT_EQ(count("vault.pairing.status"), 0u);

    await(s.startDevicePairing());
    ASSERT_TRUE(s.devicePairing());
    const std::string code = s.devicePairing()->code;
    EXPECT_THAT(code, MatchesRegex("[0-9]{8}"));
    EXPECT_FALSE(s.pairingBusy());
    EXPECT_EQ(s.devicePairingValue().value("code").toString().toStdString(), code);
    await(s.refreshDevicePairing());
    EXPECT_FALSE(s.devicePairing()->done);

    // The other machine joins; the first answer that says so reads the consent again, once.
    const auto consentReads = count("research");
    ASSERT_FALSE(
        await(probe().runtime().call("vault.pairing.join", JSONValue::object({{"code", code}})))
            .error);
    await(s.refreshDevicePairing());
    ASSERT_TRUE(s.devicePairing());
    EXPECT_TRUE(s.devicePairing()->done);
    EXPECT_EQ(count("research"), consentReads + 1);
    await(s.refreshDevicePairing());
    EXPECT_EQ(count("research"), consentReads + 1);

    await(s.cancelDevicePairing());
    EXPECT_EQ(s.devicePairing(), std::nullopt);
    EXPECT_TRUE(s.devicePairingValue().isEmpty());
    await(s.shutdown());
}

TEST_F(SessionTest, AStatusArrivingAfterTheCodeWasWithdrawnOrReplacedIsDropped) {
    auto& s = startSignedIn(
        R"({"methods":{"vault.pairing.status":[{"journal":"status"},{"hold":true}]}})");

    // Withdrawn while its status was on the way.
    await(s.startDevicePairing());
    const auto first = *s.devicePairing();
    auto refresh = watch(s.refreshDevicePairing());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("status") == 1; }));
    await(s.cancelDevicePairing());
    EXPECT_EQ(s.devicePairing(), std::nullopt);
    release(pairingJSON(first));
    ASSERT_TRUE(spinUntil([&] { return refresh->done; }));
    EXPECT_EQ(s.devicePairing(), std::nullopt) << "the withdrawn code came back";

    // Replaced by a new code while the old one's status was on the way.
    await(s.startDevicePairing());
    const auto old = *s.devicePairing();
    refresh = watch(s.refreshDevicePairing());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("status") == 2; }));
    await(s.startDevicePairing());
    const auto replacement = *s.devicePairing();
    release(pairingJSON(old));
    ASSERT_TRUE(spinUntil([&] { return refresh->done; }));
    ASSERT_TRUE(s.devicePairing());
    EXPECT_EQ(s.devicePairing()->code, replacement.code);
    await(s.shutdown());
}

TEST_F(SessionTest, AFailedStartKeepsTheShownCodeAndAFailedCancelWithdrawsIt) {
    auto& s = startSignedIn(R"({"methods":{
        "vault.pairing.start":[{"respond":{"ok":false,"error":"Pairing is not available."}}],
        "vault.pairing.cancel":[{"respond":{"ok":false,"error":"Nothing to cancel."}}]}})");
    const torvane::runtime::DevicePairing shown{"12345678", 1.0, false, false, std::nullopt};
    probe().setDevicePairing(shown);

    await(s.startDevicePairing());
    EXPECT_EQ(s.pairingError(), "Pairing is not available.");
    EXPECT_EQ(s.devicePairing()->code, "12345678");
    EXPECT_FALSE(s.pairingBusy());

    // The host offers no code: its status (null) removes the one shown, without an error.
    await(s.refreshDevicePairing());
    EXPECT_EQ(s.devicePairing(), std::nullopt);
    probe().setDevicePairing(shown);
    await(s.cancelDevicePairing());
    EXPECT_EQ(s.devicePairing(), std::nullopt);
    EXPECT_EQ(s.pairingError(), "Pairing is not available.");
    await(s.shutdown());
}

TEST_F(SessionTest, ANewMachineUnlocksWithAPairingCode) {
    auto& s = startSignedIn(R"({"vault":{"pairingRequired":true,"joinCode":"24681357"}})");
    ASSERT_EQ(s.phase(), AppPhase::needsPairing);
    EXPECT_EQ(probe().activeUserID(), "u1");
    EXPECT_EQ(count("session.set"), 0u) << "the host gets the session once unlocked";
    probe().setRecoveryCodeSet(true);

    struct Step {
        const char* code;
        AppPhase phase;
        std::optional<std::string> error;
        const char* left; // the code field afterwards
    };
    for (const auto& step : std::vector<Step>{
             {"11111111", AppPhase::needsPairing, "This pairing code is not valid.", "11111111"},
             {"24681357", AppPhase::ready, std::nullopt, ""},
         }) {
        SCOPED_TRACE(step.code);
        s.setPairingCode(step.code);
        await(s.pairDevice());
        EXPECT_EQ(s.phase(), step.phase);
        EXPECT_EQ(s.pairingError(), step.error);
        EXPECT_EQ(s.pairingCode(), step.left);
        EXPECT_FALSE(s.pairingBusy());
        EXPECT_EQ(sentParams("vault.pairing.join").back(),
                  JSONValue::object({{"code", step.code}}));
    }
    EXPECT_EQ(count("session.set"), 1u);
    EXPECT_EQ(s.recoveryCodeSet(), true) << "the same user: nothing was reset";
    await(s.shutdown());
}

TEST_F(SessionTest, ASecondUnlockSendsNothingAndAnAnswerAfterSignOutIsDropped) {
    auto& s = startSignedIn(R"({"vault":{"pairingRequired":true},
        "methods":{"vault.pairing.join":[{"journal":"join"},{"hold":true}]}})");
    s.setPairingCode("24681357");
    auto first = watch(s.pairDevice());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("join") == 1; }));
    EXPECT_TRUE(s.pairingBusy());
    auto second = watch(s.pairDevice());
    EXPECT_TRUE(second->done);

    await(s.signOut());
    ASSERT_TRUE(spinUntil([&] { return first->done; }));
    EXPECT_EQ(harness.journalCount("join"), 1u);
    EXPECT_FALSE(s.pairingBusy());
    EXPECT_EQ(s.pairingError(), std::nullopt);
    EXPECT_EQ(s.phase(), AppPhase::signedOut);
    await(s.shutdown());
}

TEST_F(SessionTest, ARecoveryCodeUnlocksAndTurnsContributionBackOn) {
    auto& s = startSignedIn(R"({"vault":{"pairingRequired":true,"recoveryCode":"RC-1",
                                       "contributed":true},
                              "research":{"enabled":false,"revision":"4","cloud":true}})");
    ASSERT_EQ(s.phase(), AppPhase::needsPairing);

    s.setRecoveryEntry("RC-0");
    await(s.useRecoveryCode());
    EXPECT_EQ(s.pairingError(), "This recovery code is not valid.");
    EXPECT_EQ(s.recoveryError(), std::nullopt) << "creation failures only";
    EXPECT_EQ(s.recoveryEntry(), "RC-0");
    EXPECT_TRUE(harness.sent("recovery_code_used", {}).empty());

    s.setRecoveryEntry("RC-1");
    await(s.useRecoveryCode());
    EXPECT_EQ(s.phase(), AppPhase::ready);
    EXPECT_EQ(s.recoveryEntry(), "");
    EXPECT_EQ(s.pairingError(), std::nullopt);
    EXPECT_EQ(harness.sent("recovery_code_used", {}).size(), 1u);
    EXPECT_EQ(sentParams("vault.recovery.use").back(), JSONValue::object({{"code", "RC-1"}}));
    // The workspace contributed before: contribution is turned on again, after a wait while
    // the session's own consent read was running (on a slow machine that read may have ended
    // already, and it is turned on at once).
    ASSERT_TRUE(spinUntil(
        [&] { return harness.timers->untilNext() == 5s || s.researchConsent().enabled; }));
    waitForConsent(s);
    if (!s.researchConsent().enabled) {
        harness.timers->advance(5s);
    }
    ASSERT_TRUE(spinUntil([&] { return s.researchConsent().enabled; }))
        << ::testing::PrintToString(sentParams("research"));
    EXPECT_EQ(sentParams("research").back(),
              JSONValue::object({{"action", "set"}, {"enabled", true}, {"revision", "4"}}));
    await(s.shutdown());
}

TEST_F(SessionTest, ARecoveryUnlockWithoutContributionLeavesTheConsentAlone) {
    struct Case {
        const char* name;
        const char* scenario;
        AppPhase phase;
    };
    for (const auto& c : std::vector<Case>{
             {"not contributing",
              R"({"vault":{"pairingRequired":true,"recoveryCode":"RC-1","contributed":false}})",
              AppPhase::ready},
             // An answer without the flag; the host still asks for pairing afterwards.
             {"unexpected answer",
              R"({"vault":{"pairingRequired":true,"recoveryCode":"RC-1"},
                  "methods":{"vault.recovery.use":[{"respond":{"result":{}}}]}})",
              AppPhase::needsPairing},
         }) {
        SCOPED_TRACE(c.name);
        SessionHarness h(sourceDir());
        auto s = startSignedIn(h, c.scenario);
        HostEndsCleanly hostEnds(*s);
        s->setRecoveryEntry("RC-1");
        await(s->useRecoveryCode());
        EXPECT_EQ(s->phase(), c.phase);
        EXPECT_EQ(s->recoveryEntry(), "");
        EXPECT_EQ(h.sent("recovery_code_used", {}).size(), 1u);
        if (c.phase == AppPhase::ready) {
            waitForConsent(*s);
        }
        QCoreApplication::processEvents();
        EXPECT_NE(h.timers->untilNext(), 5s) << "nobody waits to turn contribution on";
        for (const auto& params : sentParams(*s, "research")) {
            EXPECT_EQ(params.member("action"), JSONValue("get"));
        }
        await(s->shutdown());
    }
}

TEST_F(SessionTest, ARecoveryCodeIsCreatedOnceShownOnceAndNeverLoggedOrReported) {
    auto& s = startSignedIn();
    waitForConsent(s);
    await(s.refreshRecoveryStatus());
    EXPECT_EQ(s.recoveryCodeSet(), false);

    LogCapture logs;
    auto first = watch(s.createRecoveryCode());
    auto second = watch(s.createRecoveryCode());
    EXPECT_TRUE(second->done);
    EXPECT_TRUE(s.recoveryBusy());
    ASSERT_TRUE(spinUntil([&] { return first->done; }));

    ASSERT_TRUE(s.recoveryCode());
    const std::string code = *s.recoveryCode();
    EXPECT_EQ(count("vault.recovery.create"), 1u);
    EXPECT_EQ(s.recoveryCodeSet(), true);
    EXPECT_FALSE(s.recoveryBusy());
    EXPECT_EQ(harness.sent("recovery_code_created", {}).size(), 1u);
    // The consent is read again after the code was made.
    EXPECT_EQ(sentParams("research").back(),
              JSONValue::object({{"action", "get"}, {"revision", "1"}}));
    for (const auto& line : LogCapture::lines()) {
        EXPECT_EQ(line.find(code), std::string::npos) << line;
    }
    for (const auto& event : harness.analyticsClient.captured) {
        EXPECT_EQ(boost::json::serialize(event.properties).find(code), std::string::npos)
            << event.event;
    }

    // Saved for the user alone, whatever the umask and the file that was there.
    const QString path = harness.dir.filePath(AppSession::recoveryFileName);
    {
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("old");
        before.close();
        ::chmod(path.toLocal8Bit().constData(), 0644);
    }
    const mode_t mask = ::umask(0);
    auto opened = torvane::identity::PrivateFile::open(path);
    ::umask(mask);
    ASSERT_TRUE(std::holds_alternative<torvane::identity::PrivateFile>(opened));
    auto& opening = std::get<torvane::identity::PrivateFile>(opened);
    ASSERT_EQ(s.saveRecoveryCode(opening), QString());
    struct stat info {};
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    ASSERT_EQ(lines.size(), 16) << "fifteen lines, each ended by a line feed";
    EXPECT_EQ(lines[0], "Torvane recovery code");
    EXPECT_EQ(lines[2].toStdString(), code);
    // The session's clock tells the day: 1,780,000,000 s after 1970 is late May 2026.
    const QDate made = QDateTime::fromSecsSinceEpoch(1'780'000'000).toLocalTime().date();
    EXPECT_EQ(lines[4], "Made " + QLocale().toString(made, QLocale::LongFormat) + ".");
    EXPECT_EQ(lines[15], "");
    EXPECT_EQ(QDir(harness.dir.path()).entryList({".torvane-*"}, QDir::Hidden | QDir::Files),
              QStringList());

    // Once the user has it, the app keeps it no longer.
    EXPECT_EQ(s.recoveryCode(), std::nullopt);
    auto again =
        std::get<torvane::identity::PrivateFile>(torvane::identity::PrivateFile::open(path));
    EXPECT_EQ(s.saveRecoveryCode(again), "There is no new recovery code to save.");
    await(s.refreshRecoveryStatus());
    EXPECT_EQ(s.recoveryCodeSet(), true);
    await(s.shutdown());
}

TEST_F(SessionTest, ARecoveryCodeThatCannotBeSavedSaysWhy) {
    auto& s = startSignedIn();
    await(s.createRecoveryCode());
    ASSERT_TRUE(s.recoveryCode());
    // A file whose place went away between its opening and the code: the rename fails.
    QDir(harness.dir.path()).mkdir("going");
    const QString path = harness.dir.filePath("going/Torvane Recovery Code.txt");
    auto file =
        std::get<torvane::identity::PrivateFile>(torvane::identity::PrivateFile::open(path));
    QDir(harness.dir.filePath("going")).removeRecursively();
    EXPECT_EQ(s.saveRecoveryCode(file),
              "\u201c" + path + "\u201d can\u2019t be written: No such file or directory.");
    EXPECT_EQ(s.recoveryError(), std::nullopt) << "the failure is the save's, not the code's";
    EXPECT_TRUE(s.recoveryCode()) << "still held, for another place";
    await(s.shutdown());
}

TEST_F(SessionTest, ANewRecoveryCodeRetriesAPendingKeyRotation) {
    auto& s = startSignedIn(R"({"research":{"enabled":false,"revision":"2","cloud":true,
                                           "rotating":true},"rotationReads":5})");
    waitForConsent(s);
    EXPECT_TRUE(s.rotatingWorkspace());

    await(s.createRecoveryCode());

    const auto research = sentParams("research");
    ASSERT_GE(research.size(), 2u);
    EXPECT_EQ(research[research.size() - 2],
              JSONValue::object({{"action", "get"}, {"revision", "2"}}));
    EXPECT_EQ(research.back(),
              JSONValue::object({{"action", "set"}, {"enabled", false}, {"revision", ""}}));
    EXPECT_FALSE(s.recoveryBusy());
    await(s.shutdown());
}

TEST_F(SessionTest, ARecoveryCodeMadeForAnotherUserIsNeverShown) {
    auto& s = startSignedIn(
        R"({"methods":{"vault.recovery.create":[{"journal":"create"},{"hold":true}]}})");
    auto creating = watch(s.createRecoveryCode());
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("create") == 1; }));
    // Another user takes over meanwhile (as a change of identity does).
    probe().setActiveUserID("u2");
    probe().resetUserState();
    release(R"({"code":"RC-OF-U1"})");
    ASSERT_TRUE(spinUntil([&] { return creating->done; }));
    EXPECT_EQ(s.recoveryCode(), std::nullopt);
    EXPECT_EQ(s.recoveryCodeSet(), std::nullopt);
    EXPECT_FALSE(s.recoveryBusy());
    EXPECT_TRUE(harness.sent("recovery_code_created", {}).empty());
    await(s.shutdown());
}
