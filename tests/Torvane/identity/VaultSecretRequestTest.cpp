#include "Torvane/identity/VaultSecretRequest.h"

#include "Torvane/core/Errors.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace torvane::identity;

namespace {

torvane::platform::AppBundle bundle() {
    return torvane::platform::AppBundle(QString("/r"),
                                        QJsonObject{{"TorvaneKeychainService", "svc"}});
}

struct Outcome {
    bool done = false;
    std::optional<std::string> value;
    std::string error;
};

QCoro::Task<void> run(AppTask<std::optional<std::string>> task, Outcome& out) {
    try {
        out.value = co_await std::move(task);
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    out.done = true;
}

// The provider here answers at once, so the request finishes without waiting.
Outcome serve(AppTask<std::optional<std::string>> task) {
    Outcome out;
    run(std::move(task), out);
    EXPECT_TRUE(out.done);
    return out;
}

std::string failureText(AppTask<std::optional<std::string>> task) {
    return serve(std::move(task)).error;
}

} // namespace

TEST(VaultSecretRequest, NeedsATokenForTheSameUserBeforeTheKeychain) {
    InMemoryKeychain keychain;
    KeychainStore store(keychain, bundle());
    std::vector<std::string> asked;
    IDTokenProvider signedInAsA = [&](std::string user) -> AppTask<std::string> {
        asked.push_back(user);
        if (user != "A") {
            throw std::runtime_error("The signed-in user does not match.");
        }
        co_return "token";
    };

    EXPECT_EQ(failureText(serveVaultSecret(store, nullptr, "A", "device", "s")),
              "Native authentication is unavailable.");
    EXPECT_EQ(failureText(serveVaultSecret(store, &signedInAsA, "B", "device", "s")),
              "The signed-in user does not match.");
    EXPECT_EQ(keychain.calls, 0);
    EXPECT_EQ(failureText(serveVaultSecret(store, &signedInAsA, "A", "vault", "s")),
              "The credential stored in the keyring is invalid.");
    EXPECT_EQ(keychain.calls, 0);

    EXPECT_EQ(serve(serveVaultSecret(store, &signedInAsA, "A", "workspace", "s")).value, "s");
    EXPECT_EQ(serve(serveVaultSecret(store, &signedInAsA, "A", "workspace", {})).value, "s");
    EXPECT_EQ(asked, (std::vector<std::string>{"B", "A", "A", "A"}));
}
