#pragma once
// What the session reads from the bodies of backend replies ("dataApi.call").

#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/onboarding/OnboardingSession.h"
#include "Torvane/runtime/CallerRecords.h"

#include <cstdint>
#include <string>

namespace torvane::session {

// The user's invite link, as the invite link's model shows it.
using InviteLink = onboarding::InviteLink;

// Whether the backend admitted the account ("invites/claim").
struct AccessClaim {
    bool access = false;
};

// The explanation that a rejected backend request carries.
struct BackendFailure {
    std::string detail;
};

} // namespace torvane::session

namespace torvane::contracts {

TORVANE_DECLARE_RECORD_CODEC(session::InviteLink)
TORVANE_DECLARE_RECORD_CODEC(session::AccessClaim)
TORVANE_DECLARE_RECORD_CODEC(session::BackendFailure)

} // namespace torvane::contracts
