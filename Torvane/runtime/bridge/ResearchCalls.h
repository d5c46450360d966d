#pragma once
// The runtime method "research", whose result is the identity area's consent record.

#include "Torvane/identity/ResearchConsent.h"
#include "Torvane/runtime/CallerRecords.h"
#include "Torvane/runtime/RuntimeClient.h"

#include <optional>
#include <qcoro/qcorotask.h>

namespace torvane::runtime::RuntimeCalls {

// Reads ("get") or sets ("set") the consent; waits one day and requires the consent.
QCoro::Task<identity::ResearchConsent> research(RuntimeClient& client,
                                                const ResearchParameters& params);
// The second read after a failed attempt to switch research off: "get" with an empty revision,
// without limit, the consent when the host gives one.
QCoro::Task<std::optional<identity::ResearchConsent>> researchReread(RuntimeClient& client);

} // namespace torvane::runtime::RuntimeCalls
