#include "Torvane/contracts/PrivacyRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(PrivacyEntry)
TORVANE_DEFINE_RECORD(PrivacyActivity)
TORVANE_DEFINE_RECORD(PrivacySnapshot)
TORVANE_DEFINE_RECORD(PrivacySetExcludedParameters)
TORVANE_DEFINE_RECORD(PrivacyRemoveEntryParameters)

std::string PrivacyActivity::line() const {
    const auto& subject = website ? website : appName ? appName : bundleId;
    return subject ? *subject + " \u00B7 " + reason : reason;
}

} // namespace torvane::contracts
