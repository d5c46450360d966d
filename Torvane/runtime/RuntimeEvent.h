#pragma once
// An event pushed by the runtime host, in its typed form.

#include "RecorderRecords.h"
#include "Torvane/contracts/BrowserRecords.h"
#include "Torvane/contracts/ChatListRecords.h"
#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/contracts/HomeFolderRecords.h"
#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/contracts/KnowledgeRecords.h"
#include "Torvane/contracts/MeetingRecords.h"
#include "Torvane/contracts/PhoneRecords.h"
#include "Torvane/contracts/PrivacyRecords.h"
#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/contracts/SyncedFolderRecords.h"
#include "Torvane/contracts/WorkspaceRecords.h"

#include <boost/json/value.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace torvane::runtime {

class ThreadFreeQueue;

// One event object of an "event" line: its "type" names one of twenty events and its payload
// members stand beside "type". An event is only ever decoded; it owns its payload.
class RuntimeEvent {
public:
    // "versions.changed": the version the runtime runs changed. Its flags are read leniently:
    // flags that do not read are absent.
    struct VersionsChanged {
        std::optional<std::string> version;
        std::optional<std::string> source;
        std::optional<std::string> arm;
        std::optional<contracts::VersionFlags> flags;
        std::int64_t revision = 0;
    };
    struct BrowserUpdated { // "browser.updated"
        contracts::BrowserSnapshot snapshot;
    };
    struct BrowserPage { // "browser.page"
        contracts::BrowserPageEvent event;
    };
    struct SuggestionsUpdated { // "suggestions.updated"
        contracts::SuggestionsSnapshot snapshot;
    };
    struct SuggestionShown { // "suggestion.shown"
        contracts::Suggestion suggestion;
    };
    struct FirstSuggestionCheckpoint { // "firstSuggestion.checkpoint"
        std::int64_t checkpoint = 0;
    };
    struct ExecutionsUpdated { // "executions.updated"
        contracts::ExecutionsSnapshot snapshot;
    };
    struct RoruzUpdated { // "roruz.updated"
        contracts::RoruzSnapshot snapshot;
    };
    struct RecorderUpdated { // "recorder.updated"
        RecorderSnapshot snapshot;
    };
    struct PrivacyUpdated { // "privacy.updated"
        contracts::PrivacySnapshot snapshot;
    };
    struct SyncedFoldersUpdated { // "syncedFolders.updated"
        contracts::SyncedFoldersSnapshot snapshot;
    };
    struct ChatUpdated { // "chat.updated"
        contracts::ChatUpdate update;
    };
    struct WorkspaceUpdated { // "workspace.updated"
        contracts::WorkspaceSnapshot snapshot;
    };
    struct RuntimeUpdateRequired { // "runtime.updateRequired"
        std::optional<std::string> message;
    };
    struct RuntimeConnection { // "runtime.connection"
        bool connected = false;
        std::optional<std::string> error;
        std::optional<std::string> status;
    };
    struct MeetingUpdated { // "meeting.updated"
        contracts::MeetingUpdate update;
    };
    struct MeetingsUpdated { // "meetings.updated"
        contracts::MeetingsSnapshot snapshot;
    };
    struct PhoneUpdated { // "phone.updated"
        contracts::PhoneSnapshot snapshot;
    };
    struct HomeFoldersUpdated { // "homeFolders.updated"
        contracts::HomeFoldersSnapshot snapshot;
    };
    struct AgentActing { // "agent.acting"
        bool acting = false;
    };

    using Payload =
        std::variant<VersionsChanged, BrowserUpdated, BrowserPage, SuggestionsUpdated,
                     SuggestionShown, FirstSuggestionCheckpoint, ExecutionsUpdated, RoruzUpdated,
                     RecorderUpdated, PrivacyUpdated, SyncedFoldersUpdated, ChatUpdated,
                     WorkspaceUpdated, RuntimeUpdateRequired, RuntimeConnection, MeetingUpdated,
                     MeetingsUpdated, PhoneUpdated, HomeFoldersUpdated, AgentActing>;

    // The event and its payload; consumers select on the alternative.
    // A moved-from event has no payload: it reads as the first kind, empty, and matches none.
    const Payload& payload() const { return payload_ ? *payload_ : none(); }
    template <class E>
    const E* get() const {
        return std::get_if<E>(payload_.get());
    }

    // The payload, once the last copy of this event has gone, goes to `queue` to be freed: on
    // the thread that decoded it, wherever the event was handled. Called once, before the event
    // is handed on.
    void freeThrough(const std::shared_ptr<ThreadFreeQueue>& queue);

    // Reads one event object. Fails with contracts::DecodingError when the value is not an
    // object, when "type" is missing or names no event the app knows (exactly, letter case
    // included), or when a payload member of that event is missing or does not read.
    static RuntimeEvent decode(boost::json::value&& value, contracts::CodingPath& path);

private:
    explicit RuntimeEvent(Payload payload)
        : payload_(std::make_shared<Payload>(std::move(payload))) {}

    static const Payload& none();

    // Shared by copies: it never changes. A move hands it on, so that an event moved from (the
    // value a wait for the next event gave, which may live on in the waiting coroutine) keeps no
    // share of it.
    std::shared_ptr<const Payload> payload_;
};

} // namespace torvane::runtime
