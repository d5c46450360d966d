// The user's data-contribution consent, kept by the runtime host: reading and changing it, and
// turning contribution back on after a recovery-code unlock.

#include "Torvane/runtime/bridge/ResearchCalls.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/SessionSupport.h"

#include <QPointer>

namespace torvane::session {

using namespace std::chrono_literals;

identity::AppTask<void> AppSession::updateResearch(std::optional<bool> enabled) {
    auto done = research(enabled, researchConsent_.revision);
    co_await done;
}

identity::AppTask<void> AppSession::research(std::optional<bool> enabled, std::string revision) {
    if (researchBusy_ || !activeUserID_) {
        co_return;
    }
    QPointer<AppSession> self(this);
    const std::string user = *activeUserID_;
    const auto generation = ++researchGeneration_;
    // Only the answer of the newest request, for the user who asked, is applied.
    const auto current = [&] { return self && researchGeneration_ == generation; };
    setResearchBusy(true);
    setResearchError(std::nullopt);
    setRequestedResearch(enabled);
    if (enabled == false) {
        // Events stop being marked as contributed before the host confirms.
        auto consent = analytics_.consent();
        consent.enabled = false;
        analytics_.setConsent(std::move(consent));
    }
    runtime::ResearchParameters params{
        .action = enabled ? "set" : "get", .enabled = enabled, .revision = std::move(revision)};
    auto asked = attempt(runtime::RuntimeCalls::research(*runtime_, params));
    const auto answer = co_await asked;
    if (!answer.error) {
        if (current() && activeUserID_ == user) {
            applyConsent(*answer.value);
        }
    } else if (current()) {
        if (auto action = identity::UIInteraction::active()) {
            action->status = "failed";
        }
        setResearchError(runtime::describe(answer.error));
        if (enabled == false) {
            // The turn-off may have gone through in part: show what the host really holds.
            auto again = attempt(runtime::RuntimeCalls::researchReread(*runtime_));
            const auto reread = co_await again;
            // Applied only while it still answers the newest request of the same user.
            if (!reread.error && *reread.value && current() && activeUserID_ == user) {
                applyConsent(**reread.value);
            }
        }
    }
    if (current()) {
        setResearchBusy(false);
        setRequestedResearch(std::nullopt);
    }
}

void AppSession::applyConsent(const identity::ResearchConsent& consent) {
    setResearchConsent(consent);
    analytics_.setConsent(consent);
    analytics_.dataSharing(consent.enabled);
}

identity::AppTask<void> AppSession::keepContributing() {
    if (!activeUserID_) {
        co_return;
    }
    QPointer<AppSession> self(this);
    const std::string user = *activeUserID_;
    while (self && activeUserID_ == user) {
        auto read = research(std::nullopt, researchConsent_.revision);
        co_await read;
        if (!self) {
            co_return;
        }
        if (researchConsent_.enabled) {
            co_return;
        }
        // While the keys still rotate, or another request runs, only read.
        if (!researchConsent_.rotating.value_or(false) && !researchBusy_ && !researchError_) {
            auto turnOn = research(true, researchConsent_.revision);
            co_await turnOn;
            if (!self || researchConsent_.enabled || researchError_) {
                co_return; // on, or the first refusal ends the attempts
            }
        }
        auto waited = sleep(5s);
        co_await waited;
    }
}

} // namespace torvane::session
