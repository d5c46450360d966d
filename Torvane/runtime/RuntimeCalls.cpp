#include "RuntimeCalls.h"

#include "RuntimeMethod.h"

namespace torvane::runtime::RuntimeCalls {

#define TORVANE_RUNTIME_DEFINE_CALL_0(fn, name, kind, R, timeout)                                  \
    QCoro::Task<TORVANE_RUNTIME_RESULT_##kind(R)> fn(RuntimeClient& client) {                      \
        if constexpr ((timeout) == 0) {                                                            \
            return client.call<TORVANE_RUNTIME_RESULT_##kind(R)>(name);                            \
        } else {                                                                                   \
            return client.callWithin<TORVANE_RUNTIME_RESULT_##kind(R)>(                            \
                name, RuntimeClient::Timeout{timeout});                                            \
        }                                                                                          \
    }

TORVANE_RUNTIME_CALLS_WITHOUT_PARAMETERS(TORVANE_RUNTIME_DEFINE_CALL_0)

QCoro::Task<void> sessionSet(RuntimeClient& client,
                             const contracts::RuntimeSessionParameters& params,
                             SessionSetPurpose purpose) {
    std::optional<RuntimeClient::Timeout> timeout;
    if (purpose == SessionSetPurpose::signedInSession) {
        timeout = oneDay;
    }
    return client.call(RuntimeMethod::sessionSet, params, timeout);
}

QCoro::Task<std::optional<contracts::Chat>>
chatGetForArtifact(RuntimeClient& client, const contracts::ChatIDParameters& params) {
    return client.call<std::optional<contracts::Chat>>(RuntimeMethod::chatGet, params,
                                                       artifactChatTimeout);
}

QCoro::Task<void> sessionClear(RuntimeClient& client, SessionClearReason reason) {
    if (reason == SessionClearReason::withdrawal) {
        return client.call(RuntimeMethod::sessionClear, SignOutParameters{}, sessionClearTimeout);
    }
    return client.call(RuntimeMethod::sessionClear, sessionClearTimeout);
}

QCoro::Task<void> meetingTranscribe(RuntimeClient& client,
                                    const contracts::MeetingTranscribeParameters& params,
                                    MeetingTranscribeContent content) {
    return client.call(RuntimeMethod::meetingTranscribe, params,
                       content == MeetingTranscribeContent::audio ? meetingAudioTimeout
                                                                  : meetingMissingAudioTimeout);
}

QCoro::Task<void> meetingTranscribe(RuntimeClient& client, const JSONValue& params,
                                    MeetingTranscribeContent content) {
    return client.call(RuntimeMethod::meetingTranscribe, params,
                       content == MeetingTranscribeContent::audio ? meetingAudioTimeout
                                                                  : meetingMissingAudioTimeout);
}

QCoro::Task<void> vaultPairingJoin(RuntimeClient& client, const std::string& code) {
    return client.call("vault.pairing.join", CodeParameters{code}, vaultPairingJoinTimeout);
}

QCoro::Task<std::optional<JSONValue>> vaultRecoveryUse(RuntimeClient& client,
                                                       const std::string& code) {
    return client.call<std::optional<JSONValue>>("vault.recovery.use", CodeParameters{code},
                                                 vaultPairingJoinTimeout);
}

} // namespace torvane::runtime::RuntimeCalls
