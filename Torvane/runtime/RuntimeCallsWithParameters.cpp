#include "RuntimeCalls.h"

namespace torvane::runtime::RuntimeCalls {

#define TORVANE_RUNTIME_DEFINE_CALL_1(fn, name, P, kind, R, timeout)                               \
    QCoro::Task<TORVANE_RUNTIME_RESULT_##kind(R)> fn(RuntimeClient& client, const P& params) {     \
        std::optional<RuntimeClient::Timeout> limit;                                               \
        if constexpr ((timeout) != 0) {                                                            \
            limit = RuntimeClient::Timeout(timeout);                                               \
        }                                                                                          \
        return client.call<TORVANE_RUNTIME_RESULT_##kind(R)>(name, params, limit);                 \
    }

TORVANE_RUNTIME_CALLS_WITH_PARAMETERS(TORVANE_RUNTIME_DEFINE_CALL_1)

} // namespace torvane::runtime::RuntimeCalls
