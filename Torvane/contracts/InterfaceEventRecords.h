#pragma once
// Interface events reported to the runtime, and the runtime's version state with its feature
// flags.

#include "Torvane/contracts/ChatCallRecords.h"
#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// The interface event reported.
enum class Event { dockToggled, overlayDismissed, privacyActivityToggled, privacyViewed };
template <>
struct EnumTable<Event> {
    static constexpr std::string_view name = "Event";
    static constexpr EnumEntry<Event> entries[] = {
        {Event::dockToggled, "dock_toggled"},
        {Event::overlayDismissed, "overlay_dismissed"},
        {Event::privacyActivityToggled, "privacy_activity_toggled"},
        {Event::privacyViewed, "privacy_viewed"},
    };
};

// What made the dock toggle.
enum class DockToggleTrigger { attention, dockButton, menuBar, modifierDoubleTap, playground };
template <>
struct EnumTable<DockToggleTrigger> {
    static constexpr std::string_view name = "DockToggleTrigger";
    static constexpr EnumEntry<DockToggleTrigger> entries[] = {
        {DockToggleTrigger::attention, "attention"},
        {DockToggleTrigger::dockButton, "dock_button"},
        {DockToggleTrigger::menuBar, "menu_bar"},
        {DockToggleTrigger::modifierDoubleTap, "modifier_double_tap"},
        {DockToggleTrigger::playground, "playground"},
    };
};

// How a card went away.
enum class OverlayDismissMethod { closeButton, dockHidden, escape, minimize, timeout };
template <>
struct EnumTable<OverlayDismissMethod> {
    static constexpr std::string_view name = "OverlayDismissMethod";
    static constexpr EnumEntry<OverlayDismissMethod> entries[] = {
        {OverlayDismissMethod::closeButton, "close_button"},
        {OverlayDismissMethod::dockHidden, "dock_hidden"},
        {OverlayDismissMethod::escape, "escape"},
        {OverlayDismissMethod::minimize, "minimize"},
        {OverlayDismissMethod::timeout, "timeout"},
    };
};

// Parameters of "analytics.track"; members in declared order, which is not alphabetical.
struct UIEventParameters {
    Event event{};
    std::optional<bool> expanded{};
    std::optional<DockToggleTrigger> trigger{};
    std::optional<bool> visible{};
    std::optional<std::string> chatId{};
    std::optional<OverlayDismissMethod> method{};
    std::optional<SuggestionSurface> surface{};

    // The records of the interface events; every member not named stays absent.
    static UIEventParameters dockToggled(bool visible, DockToggleTrigger trigger);
    static UIEventParameters overlayDismissed(SuggestionSurface surface,
                                              OverlayDismissMethod method,
                                              std::optional<std::string> chatId);
    static UIEventParameters privacyViewed();
    static UIEventParameters privacyActivityToggled(bool expanded);

    friend bool operator==(const UIEventParameters&, const UIEventParameters&);
};
TORVANE_DESCRIBE_RECORD(UIEventParameters,
                        (event, expanded, trigger, visible, chatId, method, surface))

// Where just-in-time suggestions are shown.
enum class JustInTimeShows { list, window };
template <>
struct EnumTable<JustInTimeShows> {
    static constexpr std::string_view name = "JustInTimeShows";
    static constexpr EnumEntry<JustInTimeShows> entries[] = {
        {JustInTimeShows::list, "list"},
        {JustInTimeShows::window, "window"},
    };
};

// The feature flags of the runtime version.
struct VersionFlags {
    JustInTimeShows justInTimeShows{};

    friend bool operator==(const VersionFlags&, const VersionFlags&);
};
TORVANE_DESCRIBE_RECORD(VersionFlags, (justInTimeShows))

// What analytics and the app's flags take of the runtime's versions status (the versions pane
// decodes the whole status): the running version, who chose it, its flags and the assignment.
struct VersionsStatus {
    // The version the runtime was assigned, and when that assignment was synced.
    struct Assigned {
        std::optional<std::string> version{};
        std::optional<std::string> syncedAt{};

        friend bool operator==(const Assigned&, const Assigned&);
    };

    std::string version;
    std::string source;
    std::optional<std::string> arm{};
    std::optional<std::int64_t> revision{};
    std::optional<VersionFlags> flags{};
    Assigned assigned;

    friend bool operator==(const VersionsStatus&, const VersionsStatus&);
};
TORVANE_DESCRIBE_RECORD(VersionsStatus::Assigned, (version, syncedAt))
TORVANE_DESCRIBE_RECORD(VersionsStatus, (version, source, arm, revision, flags, assigned))

// The flags of a "versions.changed" event, read leniently: flags that are missing or cannot be
// read give none, and the event is still taken.
std::optional<VersionFlags> lenientVersionFlags(const boost::json::value* flags);

// The flags as analytics properties: each key of their JSON with "flag_" in front of it, with
// its string value.
std::map<std::string, std::string> analyticsProperties(const VersionFlags& flags);

} // namespace torvane::contracts
