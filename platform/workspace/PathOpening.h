#pragma once
// How a path is handed to the desktop on the user's behalf, decided in one place for every
// caller (the runtime host's "openPath" and links in message text): a folder, or a document
// that runs nothing (text, an image, a PDF, audio, video, an office document), opens with its
// default handler, and only when it lies inside one of the app's own data folders; everything
// else is shown in the file manager, which runs nothing.

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torvane::platform::workspace {

struct PathOpening {
    enum class Action { open, reveal };
    Action action = Action::reveal;
    // The path as it really is, links resolved: what was judged, and what the desktop gets.
    std::filesystem::path real;

    friend bool operator==(const PathOpening&, const PathOpening&) = default;
};

// None when the path is not absolute or names nothing that exists.
std::optional<PathOpening> pathOpening(const std::string& path,
                                       const std::vector<std::filesystem::path>& openableFolders);

// Whether a real path (links resolved) is one of the folders or lies below one.
bool liesInside(const std::filesystem::path& real,
                const std::vector<std::filesystem::path>& openableFolders);

// Whether items of this type (a MIME type name) open with their default handler.
bool isDocumentType(const QString& type);

} // namespace torvane::platform::workspace
