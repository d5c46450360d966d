#include "ResearchCalls.h"

#include "Torvane/runtime/RuntimeCalls.h"

namespace torvane::runtime::RuntimeCalls {

QCoro::Task<identity::ResearchConsent> research(RuntimeClient& client,
                                                const ResearchParameters& params) {
    return client.call<identity::ResearchConsent>("research", params, oneDay);
}

QCoro::Task<std::optional<identity::ResearchConsent>> researchReread(RuntimeClient& client) {
    return client.call<std::optional<identity::ResearchConsent>>(
        "research", ResearchParameters{.action = "get", .enabled = std::nullopt, .revision = ""});
}

} // namespace torvane::runtime::RuntimeCalls
