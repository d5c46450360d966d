#pragma once
// What a click on a link in message text does. Message text comes from the agent and from
// chats other people share, so a link can name anything; one rule holds for every view that
// shows message text:
// - web and mail addresses (http, https, mailto) open with the default handler;
// - a file opens with its default handler only when it lies inside the app's own data folders
//   and is a document that runs nothing (the rule of "openPath"); any other file is shown in
//   the file manager;
// - every other address (another scheme, the app's own torvane: links included) opens only
//   after the user has seen its real target and agreed;
// - a relative address, or a file that does not exist, opens nothing.
// A web page on disk (".html", ".htm") that exists and lies inside the app's data folders opens
// in the app's own page window instead when the app offers one and that window takes it (the
// window may read the page's whole folder, so a page elsewhere, in the downloads for one, is
// shown in the file manager like any other file).
//
// Main thread only.

#include "platform/workspace/Workspace.h"

#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace torvane::messages {

struct LinkAction {
    enum class Kind {
        openURL,  // `target` is the address
        openFile, // `target` is the real path
        reveal,   // `target` is the real path
        confirm,  // `target` is the address, written out in full, to show before opening
        none,
        showPage, // `target` is the page's path, shown in the app's page window
    };
    Kind kind = Kind::none;
    QString target;

    friend bool operator==(const LinkAction&, const LinkAction&) = default;
};

// The rule above, for a link and the app's data folders; `pageWindow` when the app offers its
// page window.
LinkAction linkAction(const QUrl& url, const std::vector<std::filesystem::path>& openableFolders,
                      bool pageWindow = false);

class MessageLinks {
public:
    using Folders = std::function<std::vector<std::filesystem::path>()>;

    // The process's links: the desktop's workspace, and no data folders until the app says
    // which they are.
    static MessageLinks& shared();

    MessageLinks(std::unique_ptr<platform::workspace::Workspace> workspace, Folders folders);

    void setWorkspace(std::unique_ptr<platform::workspace::Workspace> workspace);
    void setOpenableFolders(Folders folders);
    // Shows a local web page in the app's page window; false when the window refused it.
    void setPageOpener(std::function<bool(const QString& path)> opener);
    platform::workspace::Workspace& workspace() const { return *workspace_; }
    // The app's data folders whose documents may open.
    std::vector<std::filesystem::path> openableFolders() const {
        return folders_ ? folders_() : std::vector<std::filesystem::path>{};
    }

    // Acts on a click: opens or reveals what the rule allows, and answers what it decided (a
    // `confirm` is left to the caller, which asks the user and then calls openConfirmed()).
    LinkAction activate(const QUrl& url);
    // Opens an address the user has agreed to, with its default handler.
    void openConfirmed(const QString& target);
    // A file the user is attaching to a message right now (chosen, dropped or pasted by them):
    // it opens with its default handler when it is a document that runs nothing, wherever it
    // lies, and is shown in the file manager otherwise. The files of sent messages go through
    // activate() like every other link.
    LinkAction openAttaching(const QString& path);
    // Shows a file that exists in the file manager, selected, whatever kind of file it is:
    // showing runs nothing.
    LinkAction reveal(const QString& path);

private:
    void perform(const LinkAction& action);

    std::shared_ptr<platform::workspace::Workspace> workspace_;
    Folders folders_;
    std::function<bool(const QString& path)> pageOpener_;
};

} // namespace torvane::messages
