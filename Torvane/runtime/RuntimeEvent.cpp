#include "RuntimeEvent.h"

#include "ThreadFreeQueue.h"

#include <array>
#include <string_view>

namespace torvane::runtime {
namespace {

using contracts::Codec;
using contracts::CodingPath;
using contracts::DecodingError;
using contracts::PathScope;
using Object = boost::json::object;

template <class T>
T required(const Object& object, std::string_view key, CodingPath& path) {
    const auto* found = object.if_contains(key);
    if (!found) {
        throw DecodingError::keyNotFound(path, key);
    }
    PathScope scope(path, key);
    if (found->is_null()) {
        throw DecodingError::valueNotFound(path, "a value");
    }
    return Codec<T>::read(*found, path);
}

std::optional<std::string> optionalText(const Object& object, std::string_view key,
                                        CodingPath& path) {
    const auto* found = object.if_contains(key);
    if (!found || found->is_null()) {
        return std::nullopt;
    }
    PathScope scope(path, key);
    return Codec<std::string>::read(*found, path);
}

using Payload = RuntimeEvent::Payload;
using Reader = Payload (*)(const Object&, CodingPath&);

// Each event reads only its own members; every other member of the object is ignored.
template <class E, class Record, Record E::*member>
Payload readOne(const Object& o, CodingPath& path, std::string_view key) {
    E event;
    event.*member = required<Record>(o, key, path);
    return event;
}

#define TORVANE_RECORD_EVENT(Event, member, Record, key)                                           \
    [](const Object& o, CodingPath& p) -> Payload {                                                \
        return readOne<RuntimeEvent::Event, Record, &RuntimeEvent::Event::member>(o, p, key);      \
    }

struct EventEntry {
    std::string_view type;
    Reader read;
};

// In the order of the alternatives.
const std::array<EventEntry, 20> events = {{
    {"versions.changed",
     [](const Object& o, CodingPath& p) -> Payload {
         RuntimeEvent::VersionsChanged e;
         e.version = optionalText(o, "version", p);
         e.source = optionalText(o, "source", p);
         e.arm = optionalText(o, "arm", p);
         e.flags = contracts::lenientVersionFlags(o.if_contains("flags"));
         e.revision = required<std::int64_t>(o, "revision", p);
         return e;
     }},
    {"browser.updated",
     TORVANE_RECORD_EVENT(BrowserUpdated, snapshot, contracts::BrowserSnapshot, "snapshot")},
    {"browser.page",
     TORVANE_RECORD_EVENT(BrowserPage, event, contracts::BrowserPageEvent, "event")},
    {"suggestions.updated", TORVANE_RECORD_EVENT(SuggestionsUpdated, snapshot,
                                                 contracts::SuggestionsSnapshot, "snapshot")},
    {"suggestion.shown",
     TORVANE_RECORD_EVENT(SuggestionShown, suggestion, contracts::Suggestion, "suggestion")},
    {"firstSuggestion.checkpoint",
     TORVANE_RECORD_EVENT(FirstSuggestionCheckpoint, checkpoint, std::int64_t, "checkpoint")},
    {"executions.updated",
     TORVANE_RECORD_EVENT(ExecutionsUpdated, snapshot, contracts::ExecutionsSnapshot, "snapshot")},
    {"roruz.updated",
     TORVANE_RECORD_EVENT(RoruzUpdated, snapshot, contracts::RoruzSnapshot, "snapshot")},
    {"recorder.updated",
     TORVANE_RECORD_EVENT(RecorderUpdated, snapshot, RecorderSnapshot, "snapshot")},
    {"privacy.updated",
     TORVANE_RECORD_EVENT(PrivacyUpdated, snapshot, contracts::PrivacySnapshot, "snapshot")},
    {"syncedFolders.updated", TORVANE_RECORD_EVENT(SyncedFoldersUpdated, snapshot,
                                                   contracts::SyncedFoldersSnapshot, "snapshot")},
    {"chat.updated", TORVANE_RECORD_EVENT(ChatUpdated, update, contracts::ChatUpdate, "update")},
    {"workspace.updated",
     TORVANE_RECORD_EVENT(WorkspaceUpdated, snapshot, contracts::WorkspaceSnapshot, "snapshot")},
    {"runtime.updateRequired",
     [](const Object& o, CodingPath& p) -> Payload {
         return RuntimeEvent::RuntimeUpdateRequired{optionalText(o, "message", p)};
     }},
    {"runtime.connection",
     [](const Object& o, CodingPath& p) -> Payload {
         RuntimeEvent::RuntimeConnection e;
         e.connected = required<bool>(o, "connected", p);
         e.error = optionalText(o, "error", p);
         e.status = optionalText(o, "status", p);
         return e;
     }},
    {"meeting.updated",
     TORVANE_RECORD_EVENT(MeetingUpdated, update, contracts::MeetingUpdate, "update")},
    {"meetings.updated",
     TORVANE_RECORD_EVENT(MeetingsUpdated, snapshot, contracts::MeetingsSnapshot, "snapshot")},
    {"phone.updated",
     TORVANE_RECORD_EVENT(PhoneUpdated, snapshot, contracts::PhoneSnapshot, "snapshot")},
    {"homeFolders.updated", TORVANE_RECORD_EVENT(HomeFoldersUpdated, snapshot,
                                                 contracts::HomeFoldersSnapshot, "snapshot")},
    {"agent.acting", TORVANE_RECORD_EVENT(AgentActing, acting, bool, "acting")},
}};

} // namespace

const RuntimeEvent::Payload& RuntimeEvent::none() {
    static const Payload empty;
    return empty;
}

void RuntimeEvent::freeThrough(const std::shared_ptr<ThreadFreeQueue>& queue) {
    if (!payload_ || payload_.use_count() != 1) {
        return; // handed on already: others read it
    }
    // Moved rather than copied: the payload's blocks stay the ones the decoding made.
    auto* moved = new Payload(std::move(const_cast<Payload&>(*payload_)));
    payload_ = std::shared_ptr<const Payload>(moved, [queue](const Payload* p) { queue->free(p); });
}

RuntimeEvent RuntimeEvent::decode(boost::json::value&& value, CodingPath& path) {
    const auto* object = value.if_object();
    if (!object) {
        throw DecodingError::typeMismatch(path, "an object", value);
    }
    const std::string type = required<std::string>(*object, "type", path);
    for (const auto& entry : events) {
        if (entry.type == type) {
            return RuntimeEvent(entry.read(*object, path));
        }
    }
    PathScope scope(path, std::string_view("type"));
    throw DecodingError::dataCorrupted(path, "Unknown event type \"" + type + "\".");
}

} // namespace torvane::runtime
