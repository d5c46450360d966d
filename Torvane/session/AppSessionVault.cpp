// The encrypted workspace on this machine: unlocking it with a pairing or recovery code,
// offering a pairing code to another machine, and the recovery code itself.

#include "Torvane/core/PrivateFile.h"
#include "Torvane/runtime/RuntimeCalls.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/SessionSupport.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QPointer>

namespace torvane::session {

namespace {

using identity::AppTask;

QCoro::Task<std::optional<runtime::JSONValue>> joinWithPairingCode(runtime::RuntimeClient& client,
                                                                   const std::string& code) {
    auto joined = runtime::RuntimeCalls::vaultPairingJoin(client, code);
    co_await joined;
    co_return std::nullopt; // the reply is not read
}

} // namespace

// ---- unlocking this machine ---------------------------------------------------------------

AppTask<void> AppSession::unlock(UnlockRequest request, std::string code,
                                 UnlockSucceeded succeeded) {
    if (pairingBusy_) {
        co_return;
    }
    auto service = identity_;
    if (!service || !service->session()) {
        co_return;
    }
    QPointer<AppSession> self(this);
    const auto starting = *service->session();
    const auto active = activeUserID_;
    setPairingBusy(true);
    setPairingError(std::nullopt);
    // The code goes as the user typed it: the host judges it.
    auto sent = attempt(request(*runtime_, code));
    auto answer = co_await sent;
    if (!self) {
        co_return;
    }
    const auto now = identity_ ? identity_->session() : std::nullopt;
    if (!now || now->userId != starting.userId || activeUserID_ != active) {
        // Meant for a user who is no longer signed in (whose sign-out also cancelled the
        // request): dropped without a word.
        setPairingBusy(false);
        co_return;
    }
    if (answer.error) {
        setPairingError(runtime::describe(answer.error));
        setPairingBusy(false);
        co_return;
    }
    // Prepares the workspace again; now that it is unlocked the session goes to the host.
    auto applying = attempt(applyIdentitySession(starting));
    const auto applied = co_await applying;
    if (!self) {
        co_return;
    }
    if (applied.error) {
        setPairingError(runtime::describe(applied.error));
    } else {
        succeeded(*this, std::move(*answer.value));
    }
    setPairingBusy(false);
}

AppTask<void> AppSession::pairDevice() {
    auto unlocked = unlock(joinWithPairingCode, pairingCode_,
                           [](AppSession& s, const std::optional<runtime::JSONValue>&) {
                               if (!s.pairingCode_.empty()) {
                                   s.setPairingCode("");
                               }
                           });
    co_await unlocked;
}

AppTask<void> AppSession::useRecoveryCode() {
    auto unlocked = unlock(runtime::RuntimeCalls::vaultRecoveryUse, recoveryEntry_,
                           [](AppSession& s, std::optional<runtime::JSONValue> result) {
                               s.setRecoveryEntry("");
                               s.analytics_.capture("recovery_code_used");
                               if (!result) {
                                   return;
                               }
                               bool contributed = false;
                               try {
                                   contributed = result->decode<runtime::Recovered>().contributed;
                               } catch (...) {
                                   return; // not the answer expected: contribution is not resumed
                               }
                               if (contributed) {
                                   // The workspace contributed before: turn contribution back on
                                   // once it may be.
                                   s.later([&s] { s.keepContributing(); });
                               }
                           });
    co_await unlocked;
}

// ---- a pairing code for another machine ----------------------------------------------------

AppTask<void> AppSession::startDevicePairing() {
    if (pairingBusy_) {
        co_return;
    }
    QPointer<AppSession> self(this);
    setPairingBusy(true);
    setPairingError(std::nullopt);
    const auto generation = ++pairingGeneration_;
    auto asked = attempt(runtime::RuntimeCalls::vaultPairingStart(*runtime_));
    auto started = co_await asked;
    if (!self) {
        co_return;
    }
    if (started.error) {
        setPairingError(runtime::describe(started.error));
    } else if (generation == pairingGeneration_) {
        setDevicePairing(std::move(*started.value));
    }
    setPairingBusy(false);
}

AppTask<void> AppSession::refreshDevicePairing() {
    if (!devicePairing_) {
        co_return;
    }
    QPointer<AppSession> self(this);
    const bool wasDone = devicePairing_->done;
    const auto generation = pairingGeneration_;
    auto asked = attempt(runtime::RuntimeCalls::vaultPairingStatus(*runtime_));
    auto answer = co_await asked;
    // A failed status removes the code as a null one does; there is nothing to tell the user.
    const auto status = answer.error ? std::nullopt : std::move(*answer.value);
    if (!self || generation != pairingGeneration_) {
        // The code was withdrawn or replaced meanwhile: this answer is about the old one.
        co_return;
    }
    setDevicePairing(status);
    if (status && status->done && !wasDone) {
        // The other machine holds the workspace now, which may change the consent.
        auto read = research(std::nullopt, researchConsent_.revision);
        co_await read;
    }
}

AppTask<void> AppSession::cancelDevicePairing() {
    QPointer<AppSession> self(this);
    const auto generation = ++pairingGeneration_;
    // Withdrawn here whatever the host answers.
    auto cancelled = attempt(runtime::RuntimeCalls::vaultPairingCancel(*runtime_));
    co_await cancelled;
    if (self && generation == pairingGeneration_) {
        setDevicePairing(std::nullopt);
    }
}

// ---- recovery codes ------------------------------------------------------------------------

AppTask<void> AppSession::refreshRecoveryStatus() {
    QPointer<AppSession> self(this);
    const auto user = activeUserID_;
    auto asked = attempt(runtime::RuntimeCalls::vaultRecoveryStatus(*runtime_));
    const auto status = co_await asked;
    // A failure or no answer changes nothing and shows nothing.
    if (self && !status.error && *status.value && activeUserID_ == user) {
        setRecoveryCodeSet((*status.value)->set);
    }
}

AppTask<void> AppSession::createRecoveryCode() {
    if (recoveryBusy_) {
        co_return;
    }
    QPointer<AppSession> self(this);
    const auto user = activeUserID_;
    setRecoveryBusy(true);
    setRecoveryError(std::nullopt);
    auto asked = attempt(runtime::RuntimeCalls::vaultRecoveryCreate(*runtime_));
    auto created = co_await asked;
    if (!self) {
        co_return;
    }
    if (activeUserID_ != user) {
        co_return; // another user's code is never shown; the reset has cleared the flags
    }
    if (created.error) {
        setRecoveryError(runtime::describe(created.error));
        setRecoveryBusy(false);
        co_return;
    }
    // Shown once, never logged and never reported.
    setRecoveryCode(std::move(created.value->code));
    setRecoveryCodeSet(true);
    analytics_.capture("recovery_code_created");
    auto read = research(std::nullopt, researchConsent_.revision);
    co_await read;
    if (!self) {
        co_return;
    }
    if (researchConsent_.rotating.value_or(false)) {
        // A key rotation is still pending: the new code is a good moment to finish it.
        auto rotated = research(false, "");
        co_await rotated;
        if (!self) {
            co_return;
        }
    }
    setRecoveryBusy(false);
}

AppTask<void> AppSession::retryKeyRotation() {
    auto rotated = research(false, "");
    co_await rotated;
}

std::string AppSession::recoveryFile(const std::string& code, const QDate& today) {
    const std::string made = QLocale().toString(today, QLocale::LongFormat).toStdString();
    const char* const lines[] = {
        "Torvane recovery code",
        "",
        nullptr, // the code
        "",
        nullptr, // the date it was made
        "",
        "If you lose every device signed in to Torvane, this code unlocks your data on a new "
        "computer:",
        "",
        "1. Install Torvane and sign in with the same Google account.",
        "2. On \u201cUnlock your workspace,\u201d click \u201cOr use your recovery code.\u201d",
        "3. Enter this code.",
        "",
        "Keep it somewhere safe, like your password manager, and not only on this computer. "
        "Torvane can\u2019t recover it for you.",
        "",
        "Making a new code in Settings \u2192 Account replaces this one, and this one stops "
        "working.",
    };
    std::string out;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        if (i == 2) {
            out += code;
        } else if (i == 4) {
            out += "Made " + made + ".";
        } else {
            out += lines[i];
        }
        out += '\n';
    }
    return out;
}

QString AppSession::saveRecoveryCode(identity::PrivateFile& file) {
    if (!recoveryCode_) {
        return QStringLiteral("There is no new recovery code to save.");
    }
    const QDate today = QDateTime::fromSecsSinceEpoch(identity::unixSeconds(deps_.clock->now()))
                            .toLocalTime()
                            .date();
    if (auto error = file.commit(recoveryFile(*recoveryCode_, today)); !error.isEmpty()) {
        // The code stays, so that another place can be chosen; the next creation replaces it.
        return error;
    }
    // Once the user holds it, the app does not.
    setRecoveryCode(std::nullopt);
    return {};
}

void AppSession::forgetRecoveryCode() {
    setRecoveryCode(std::nullopt);
}

} // namespace torvane::session
