// The one consumer of the runtime host's events: each event, in the order of the host's lines,
// goes to the models that take it and then to the session's own state.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/capture/RoruzModel.h"
#include "Torvane/chat/ChatModel.h"
#include "Torvane/home/folders/HomeOrganization.h"
#include "Torvane/insitu/mark/InSituMarker.h"
#include "Torvane/insitu/mark/InSituPage.h"
#include "Torvane/meetings/MeetingsModel.h"
#include "Torvane/overlays/pointer/CursorInteractionModel.h"
#include "Torvane/permissions/PrivacyModel.h"
#include "Torvane/runs/BrowserModel.h"
#include "Torvane/runs/ExecutionsModel.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/SessionSupport.h"
#include "Torvane/session/WindowCoordinator.h"
#include "Torvane/settings/PhoneSettingsModel.h"
#include "Torvane/settings/sections/SyncedFoldersModel.h"
#include "Torvane/settings/sections/WorkspaceSettingsModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"

#include <QPointer>
#include <variant>

namespace torvane::session {

void AppSession::observeEvents() {
    // One loop at a time: it survives failed starts and host exits, since the link keeps one
    // stream for its whole life and events of a later host reach the same loop.
    if (eventTask_) {
        return;
    }
    std::stop_source stop;
    auto task = readEvents(this, runtime_->events(), stop.get_token());
    eventTask_.emplace(EventLoop{std::move(stop), std::move(task)});
}

OwnedTask AppSession::readEvents(AppSession* session, runtime::RuntimeEventStream& stream,
                                 std::stop_token stop) {
    QPointer<AppSession> self(session);
    for (;;) {
        // A named awaiter: GCC 12 mishandles temporaries inside co_await expressions.
        auto next = stream.next();
        runtime::RuntimeEvent event = co_await next;
        if (stop.stop_requested() || !self) {
            co_return; // the event is dropped
        }
        // Applied to the end before the next event is read.
        self->apply(event);
    }
}

void AppSession::apply(const runtime::RuntimeEvent& event) {
    // The models first, in their order; each acts only on its own events.
    browser_->apply(event);
    suggestions_->apply(event);
    executions_->apply(event);
    // Then each artifact window's model, hidden windows too.
    windows_->apply(event);
    recording_->apply(event);
    roruz_->apply(event);
    chats_->apply(event);
    folders_->apply(event);
    privacy_->apply(event);
    workspace_->apply(event);
    syncedFolders_->apply(event);
    phone_->apply(event);
    meetings_->apply(event);
    using E = runtime::RuntimeEvent;
    std::visit(Overloaded{
                   [&](const E::VersionsChanged& e) {
                       // An older revision than the one in force is dropped; an equal one taken.
                       analytics_.running(e.version, e.source, e.arm, e.flags, e.revision);
                   },
                   // A live suggestion goes to the pointer, which decides whether it shows.
                   [&](const E::SuggestionShown& e) { cursor_->showLiveSuggestion(e.suggestion); },
                   [&](const E::FirstSuggestionCheckpoint& e) {
                       setFirstSuggestionCheckpoint(e.checkpoint);
                   },
                   [&](const E::RuntimeUpdateRequired& e) { setUpdateRequired(e.message); },
                   // What the pointer does on a mark a Chrome page draws itself.
                   [&](const E::BrowserPage& e) {
                       if (marker_ && marker_->page()) {
                           marker_->page()->apply(e.event);
                       }
                   },
                   [&](const E::RuntimeConnection& e) {
                       setRuntimeConnected(e.connected);
                       setRuntimeConnectionError(e.error);
                       setRuntimeConnectionStatus(e.status);
                   },
                   [](const auto&) {},
               },
               event.payload());
}

} // namespace torvane::session
