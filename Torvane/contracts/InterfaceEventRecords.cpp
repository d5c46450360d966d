#include "Torvane/contracts/InterfaceEventRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

UIEventParameters UIEventParameters::dockToggled(bool visible, DockToggleTrigger trigger) {
    return {.event = Event::dockToggled, .trigger = trigger, .visible = visible};
}

UIEventParameters UIEventParameters::overlayDismissed(SuggestionSurface surface,
                                                      OverlayDismissMethod method,
                                                      std::optional<std::string> chatId) {
    return {.event = Event::overlayDismissed,
            .chatId = std::move(chatId),
            .method = method,
            .surface = surface};
}

UIEventParameters UIEventParameters::privacyViewed() {
    return {.event = Event::privacyViewed};
}

UIEventParameters UIEventParameters::privacyActivityToggled(bool expanded) {
    return {.event = Event::privacyActivityToggled, .expanded = expanded};
}

TORVANE_DEFINE_RECORD(UIEventParameters)
TORVANE_DEFINE_RECORD(VersionFlags)
TORVANE_DEFINE_RECORD(VersionsStatus::Assigned)
TORVANE_DEFINE_RECORD(VersionsStatus)

std::optional<VersionFlags> lenientVersionFlags(const boost::json::value* flags) {
    if (!flags || flags->is_null()) {
        return std::nullopt;
    }
    try {
        return decode<VersionFlags>(*flags);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

std::map<std::string, std::string> analyticsProperties(const VersionFlags& flags) {
    std::map<std::string, std::string> properties;
    const boost::json::value json = encode(flags);
    for (const auto& [key, value] : json.as_object()) {
        if (const auto* text = value.if_string()) {
            properties.emplace("flag_" + std::string(key), std::string(*text));
        }
    }
    return properties;
}

} // namespace torvane::contracts
