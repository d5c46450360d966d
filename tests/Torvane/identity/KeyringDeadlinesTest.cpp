// Every keyring call ends, whatever the desktop's Secret Service does: the test starts its own
// session bus (dbus-run-session) and a stand-in Secret Service on it that leaves calls
// unanswered, leaves its unlock prompt open, dismisses it, or has it answered after the call's
// time is up. Time is moved by hand: the call's answer limit and each message's step limit.
#include "Torvane/core/Errors.h"
#include "Torvane/identity/KeychainStore.h"
#include "Torvane/identity/SecretServiceKeychain.h"
#include "tests/Torvane/identity/StandInSecretService.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane::identity;
using namespace torvane::identity::test;
using namespace std::chrono_literals;

namespace {

const char* const insideMarker = "TORVANE_TEST_PRIVATE_BUS";

torvane::platform::AppBundle bundle() {
    return torvane::platform::AppBundle(
        QString("/nonexistent"), QJsonObject{{"TorvaneKeychainService", "app.torvane.deadlines"}});
}

// Lets the bus and the stand-in work until `done`, for a generous time at most.
bool settleUntil(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

template <class T>
bool answered(const AppTask<T>& task) {
    return settleUntil([&] { return task.isReady(); });
}

// The text a store call failed with; empty when it did not fail.
template <class T>
std::string failureOf(const AppTask<T>& task) {
    try {
        task.result();
    } catch (const KeychainError& e) {
        return e.what();
    }
    return {};
}

const std::string lockedText = "Keyring access failed: The keyring is locked.";
const std::string noAnswerText = "Keyring access failed: The keyring did not answer in time.";

class KeyringDeadlines : public ::testing::Test {
protected:
    KeyringDeadlines() {
        // An item to read, stored while the keyring was open.
        auto added = store.addIfAbsent("old", store.service(), "item");
        EXPECT_TRUE(answered(added));
        timers.once.clear();
    }
    ~KeyringDeadlines() override {
        // Whatever still waits ends, so that the next test's calls find the queue free.
        service.holdCalls = false;
        service.answerHeldCalls();
        service.answerPrompts(true);
        timers.fireOnce();
        auto last = store.string(store.service(), "item");
        EXPECT_TRUE(answered(last));
        timers.fireOnce();
    }

    static QDBusConnection serviceBus() {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, "stand-in");
    }

    ManualScheduler timers;
    StandInSecretService service{serviceBus()};
    SecretServiceKeychain keychain{timers, 60s, 25s};
    KeychainStore store{keychain, bundle()};
};

} // namespace

TEST_F(KeyringDeadlines, APromptNobodyAnswersEndsTheCallAsLockedAndHoldsUpNoOtherCall) {
    service.locked = true;
    service.prompts = StandInSecretService::Prompts::leaveOpen;
    auto read = store.string(store.service(), "item");
    ASSERT_TRUE(settleUntil([&] { return service.openPrompts() == 1; }));
    // The user is away from the unlock prompt: the call's time is up, the prompt stays.
    timers.fireAfter(60s);
    ASSERT_TRUE(answered(read));
    EXPECT_EQ(failureOf(read), lockedText);
    EXPECT_EQ(service.openPrompts(), 1u) << "the prompt is the user's to answer";
    // The user tries again: the call goes to the keyring at once, not behind the first.
    auto again = store.string(store.service(), "item");
    ASSERT_TRUE(settleUntil([&] { return service.openPrompts() == 2; }));
    EXPECT_EQ(service.count("Prompt"), 2u) << "each call shows its own prompt";
    // They answer: the keyring opens, and the call that waits reads the item.
    service.answerPrompts(false);
    ASSERT_TRUE(answered(again));
    EXPECT_EQ(again.result(), "old");
}

TEST_F(KeyringDeadlines, ADismissedPromptEndsTheCallAtOnce) {
    service.locked = true;
    service.prompts = StandInSecretService::Prompts::dismiss;
    auto read = store.string(store.service(), "item");
    ASSERT_TRUE(answered(read));
    EXPECT_EQ(failureOf(read), "Keyring access failed: The keyring's prompt was dismissed.");
    EXPECT_TRUE(timers.once.empty()) << "ended before its time was up, which waits no more";
}

TEST_F(KeyringDeadlines, AnAnsweredCallLeavesNoLimitWaitingAndAnUnansweredOneEndsAtItsLimit) {
    struct Case {
        const char* what;
        bool answers;
    };
    for (const auto& c : {Case{"answered", true}, Case{"left unanswered", false}}) {
        SCOPED_TRACE(c.what);
        service.holdCalls = !c.answers;
        const auto searches = service.count("SearchItems");
        auto read = store.string(store.service(), "item");
        if (c.answers) {
            ASSERT_TRUE(answered(read));
            EXPECT_EQ(read.result(), "old");
            EXPECT_TRUE(timers.once.empty()) << "a limit of an answered call or message waits";
            continue;
        }
        ASSERT_TRUE(settleUntil([&] { return service.count("SearchItems") == searches + 1; }));
        EXPECT_EQ(timers.waiting(60s), 1u) << "the call's limit";
        EXPECT_EQ(timers.waiting(25s), 1u) << "the unanswered message's limit";
        timers.fireAfter(60s);
        ASSERT_TRUE(answered(read));
        EXPECT_EQ(failureOf(read), noAnswerText);
        // The message's own limit ends the work that still waited for it; then nothing waits.
        timers.fireAfter(25s);
        EXPECT_TRUE(settleUntil([&] { return timers.once.empty(); }));
    }
}

TEST_F(KeyringDeadlines, APromptAnsweredAfterTheCallsTimeWritesNothingAndARetryDoes) {
    service.locked = true;
    service.prompts = StandInSecretService::Prompts::leaveOpen;
    const auto writes = service.count("CreateItem");
    auto written = store.replace("new", store.service(), "item");
    ASSERT_TRUE(settleUntil([&] { return service.openPrompts() == 1; }));
    timers.fireAfter(60s);
    ASSERT_TRUE(answered(written));
    EXPECT_EQ(failureOf(written), lockedText) << "a locked keyring is not a write of unknown fate";
    // The user answers late: the keyring opens, but the write that waited has stopped.
    service.answerPrompts(false);
    auto read = store.string(store.service(), "item");
    ASSERT_TRUE(answered(read));
    EXPECT_EQ(read.result(), "old");
    EXPECT_EQ(service.count("CreateItem"), writes);
    // Trying again writes.
    auto retried = store.replace("new", store.service(), "item");
    ASSERT_TRUE(answered(retried));
    EXPECT_NO_THROW(retried.result());
    EXPECT_EQ(service.secrets().at("item"), QByteArray("new").toBase64());
}

TEST_F(KeyringDeadlines, AServiceThatNeverAnswersEndsTheCallAndEachMessageAtItsLimit) {
    service.holdCalls = true;
    // Counted by their kind: a message the fixture's own calls left on the bus may still come in
    // while the machine is busy.
    const auto searches = service.count("SearchItems");
    auto read = store.string(store.service(), "item");
    ASSERT_TRUE(settleUntil([&] { return service.count("SearchItems") == searches + 1; }))
        << "the item's search reached the service";
    timers.fireAfter(60s);
    ASSERT_TRUE(answered(read));
    EXPECT_EQ(failureOf(read), noAnswerText);
    // The next call waits behind the message the service left unanswered (it has sent nothing
    // and waits for no answer of its own), until that message's own limit has passed.
    auto next = store.string(store.service(), "item");
    EXPECT_EQ(timers.waiting(25s), 1u);
    timers.fireAfter(25s);
    ASSERT_TRUE(settleUntil([&] { return service.count("SearchItems") == searches + 2; }));
    EXPECT_FALSE(next.isReady());
    // The service answers again.
    service.holdCalls = false;
    service.answerHeldCalls();
    ASSERT_TRUE(answered(next));
    EXPECT_EQ(next.result(), "old");
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty(insideMarker)) {
        // Run this same program again on a private session bus, where no keyring runs.
        QCoreApplication app(argc, argv);
        if (QStandardPaths::findExecutable("dbus-run-session").isEmpty()) {
            fprintf(stderr, "dbus-run-session is needed\n");
            return 1;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(insideMarker, "1");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args{"--", QCoreApplication::applicationFilePath()};
        for (int i = 1; i < argc; ++i) {
            args << QString::fromLocal8Bit(argv[i]);
        }
        child.start("dbus-run-session", args);
        if (!child.waitForFinished(120000)) {
            child.kill();
            child.waitForFinished();
            return 1;
        }
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
