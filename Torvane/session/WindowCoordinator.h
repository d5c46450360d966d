#pragma once
// The app's fixed window sizes, and the part of the window coordinator that stands on what the
// app has today: which runs' results open in an artifact window of their own, the windows it
// keeps (at most one a chat, kept while hidden), closing them all when the user's session ends,
// and fading a window out before it closes. The session makes the one coordinator and closes the
// user's windows when the host exits unexpectedly, when the user's state is reset and at
// shutdown.
//
// GUI thread only.

#include "Torvane/contracts/ExecutionRecords.h"

#include <QPointer>
#include <QSize>
#include <QWindow>
#include <map>
#include <qcoro/qcorotask.h>
#include <string>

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
    // A succeeded or failed run opens a window of its own only when it can be opened and its
    // result is text or an artifact; every other result is opened by the runtime.
    static bool opensInWindow(const contracts::Execution& run);

    // The artifact window of a chat, if one is kept (visible or hidden).
    QWindow* window(const std::string& chatID) const;
    // Keeps `window` as the chat's window, closing one it replaces.
    void keep(const std::string& chatID, QWindow* window);
    // Closes every kept window, hidden ones too, and forgets them all.
    void closeUserWindows();
    std::size_t count() const { return windows_.size(); }

    // Fades the window out over `seconds`, closes it and gives it back full opacity.
    static QCoro::Task<void> fadeOutAndClose(QWindow* window, double seconds);

private:
    std::map<std::string, QPointer<QWindow>> windows_;
};

} // namespace torvane::session
