#pragma once
// Product analytics for the runtime link: every call is traced under the user action active
// when it starts, failures carry the link's own error-type names, and an unexpected exit of the
// host is reported.

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/runtime/RuntimeClient.h"

namespace torvane::runtime {

// A failure of the link that names its case for analytics; still a RuntimeClientError with the
// same text for everyone else.
class NamedRuntimeClientError : public RuntimeClientError, public identity::NamedErrorType {
public:
    explicit NamedRuntimeClientError(const RuntimeClientError& error)
        : RuntimeClientError(error) {}
    std::string errorTypeName() const override { return RuntimeClientError::errorTypeName(); }
};

// Installs the analytics capture and the call wrapper of `client`. `analytics` outlives it.
void connectAnalytics(RuntimeClient& client, identity::NativeAnalytics& analytics);

} // namespace torvane::runtime
