#pragma once
// Defines one typed call with a parameter record from its catalogue entry.

#include "RuntimeCalls.h"

#define TORVANE_RUNTIME_DEFINE_CALL_1(fn, name, P, kind, R, timeout)                               \
    QCoro::Task<TORVANE_RUNTIME_RESULT_##kind(R)> fn(RuntimeClient& client, const P& params) {     \
        std::optional<RuntimeClient::Timeout> limit;                                               \
        if constexpr ((timeout) != 0) {                                                            \
            limit = RuntimeClient::Timeout(timeout);                                               \
        }                                                                                          \
        return client.call<TORVANE_RUNTIME_RESULT_##kind(R)>(name, params, limit);                 \
    }
