#include "RuntimeEvent.h"

#include <algorithm>

namespace torvane::runtime {

const std::array<std::string_view, 20>& RuntimeEvent::eventTypes() {
    static const std::array<std::string_view, 20> names = {
        "versions.changed",    "browser.page",           "browser.updated",
        "suggestions.updated", "suggestion.shown",       "firstSuggestion.checkpoint",
        "executions.updated",  "roruz.updated",          "recorder.updated",
        "privacy.updated",     "syncedFolders.updated",  "chat.updated",
        "workspace.updated",   "runtime.updateRequired", "runtime.connection",
        "meeting.updated",     "meetings.updated",       "phone.updated",
        "homeFolders.updated", "agent.acting",
    };
    return names;
}

RuntimeEvent RuntimeEvent::decode(boost::json::value&& value, contracts::CodingPath& path) {
    auto* obj = value.if_object();
    if (!obj) {
        throw contracts::DecodingError::typeMismatch(path, "an object", value);
    }
    const auto* typeValue = obj->if_contains("type");
    if (!typeValue) {
        throw contracts::DecodingError::keyNotFound(path, "type");
    }
    std::string type;
    {
        contracts::PathScope scope(path, std::string("type"));
        type = contracts::Codec<std::string>::read(*typeValue, path);
        const auto& names = eventTypes();
        if (std::find(names.begin(), names.end(), type) == names.end()) {
            throw contracts::DecodingError::dataCorrupted(path,
                                                          "Unknown event type \"" + type + "\".");
        }
    }
    return RuntimeEvent{std::move(type), JSONValue::fromJSON(std::move(value))};
}

} // namespace torvane::runtime
