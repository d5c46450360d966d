#pragma once
// The app's fixed window sizes, and the part of the window coordinator that stands on what the
// app has today: which runs' results open in an artifact window of their own, opening a run's
// result (an artifact window with its model for text and artifacts, the runs model for the
// rest), handing every runtime event to the artifact windows' models, the windows it keeps (at
// most one a chat, kept while hidden), closing them all when the user's session ends, and fading
// a window out before it closes. The session makes the one coordinator and closes the user's
// windows when the host exits unexpectedly, when the user's state is reset and at shutdown.
//
// GUI thread only.

#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/runs/ArtifactModel.h"
#include "Torvane/runs/ExecutionsModel.h"
#include "Torvane/runtime/RuntimeClient.h"
#include "Torvane/runtime/RuntimeEvent.h"
#include "Torvane/suggestions/JustInTimeModel.h"

#include <QPointer>
#include <QSize>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string>

namespace torvane::home {
class HomeModel;
}

namespace torvane::session {

namespace WindowSizes {
inline constexpr QSize main{920, 596};
inline constexpr QSize settings{780, 640};
inline constexpr QSize settingsMinimum{660, 520};
inline constexpr QSize artifact{900, 680};
inline constexpr QSize legalDocumentMinimum{720, 560};
} // namespace WindowSizes

class WindowCoordinator {
public:
    ~WindowCoordinator() { *alive_ = false; }
    // A succeeded or failed run opens a window of its own only when it can be opened and its
    // result is text or an artifact; every other result is opened by the runtime.
    static bool opensInWindow(const contracts::Execution& run);

    // What opening results needs; the session sets it once.
    struct Services {
        runtime::RuntimeClient* runtime = nullptr;
        identity::NativeAnalytics* analytics = nullptr;
        runs::ExecutionsModel* executions = nullptr;
        // Where an artifact window's "Open chat" selects the run's chat and an accepted
        // just-in-time suggestion opens, with the feed that runs it.
        home::HomeModel* home = nullptr;
    };
    void setServices(Services services) { services_ = services; }
    // The hop that flies an accepted just-in-time suggestion's card into its chat's row, or
    // fades it when the acceptance produced no chat.
    void setDockHop(overlays::DockHop* hop) { dockHop_ = hop; }
    // Makes the artifact window of a model (not yet shown); set by the shell, which owns the
    // views. None leaves text and artifact results unopened.
    std::function<QWindow*(runs::ArtifactModel& model)> makeArtifactWindow;
    // Brings the Home forward, after an artifact window's "Open chat" selected the run's chat
    // there (a chat the Home does not list opens nothing).
    std::function<void(const std::string& chatID)> onOpenChat;
    // Brings the Home forward.
    std::function<void()> onOpenHome;

    // Performs what the user chose on a just-in-time suggestion through the model that shows
    // it: minimising drops it, closing drops it and tells the host with the note's trimmed
    // draft, running and opening its thread accept it first. Returns at once; the rest goes on
    // as a task of the user action under way. A run that cannot start says why in the model's
    // acceptError ("The run couldn't start." when nothing tells more).
    void act(const contracts::JustInTimeSuggestion& suggestion,
             const suggestions::JustInTimeAction& action, suggestions::JustInTimeModel& model);

    // Opens a run's result: text and artifacts in the chat's artifact window (a visible one
    // comes forward, a closed one is replaced), every other result through the runs model; then
    // tells the host. Never fails to its caller.
    QCoro::Task<void> openExecutionResult(contracts::Execution run);
    // Hands a runtime event to the model of every kept artifact window, hidden ones included.
    void apply(const runtime::RuntimeEvent& event);
    // The model of a chat's artifact window, if one is kept.
    runs::ArtifactModel* model(const std::string& chatID) const;

    // The artifact window of a chat, if one is kept (visible or hidden).
    QWindow* window(const std::string& chatID) const;
    // Keeps `window` as the chat's window, closing one it replaces.
    void keep(const std::string& chatID, QWindow* window);
    // Closes every kept window, hidden ones too, and forgets them all.
    void closeUserWindows();
    std::size_t count() const { return windows_.size(); }

private:
    struct Entry {
        QPointer<QWindow> window;
        // The window's model, owned by the window; none for a window kept from outside.
        QPointer<runs::ArtifactModel> model;
        // Made here, so ended here.
        bool owned = false;
    };
    static void end(Entry& entry);

    Services services_;
    QPointer<overlays::DockHop> dockHop_;
    std::map<std::string, Entry> windows_;
    // Lets a task that outlives the coordinator see that it has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::session
