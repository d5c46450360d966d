#pragma once

#include "cmd/torvane-browser/PageSession.h"

// Putting local files into a tab: through a file input (found directly, through its label, or by
// catching the chooser a click opens), or by dropping them on an element. When the browser
// refuses local paths, the bytes are copied into the page in chunks and turned into files there.
namespace torvane::browser {

struct UploadFile {
    std::string path;
    std::string name;
    std::string mimeType;
    std::int64_t lastModified = 0;
    std::int64_t size = 0;
};

inline constexpr std::size_t kUploadChunkSize = 393216;
inline constexpr std::int64_t kMaxStagedUpload = 52428800;

std::vector<UploadFile> statUploadFiles(const std::vector<std::string>& paths);
std::string mimeTypeForExtension(const std::string& extension);
json::object uploadFiles(ActionRunner& runner, std::int64_t tab, const std::string& selector,
                         const std::vector<std::string>& paths, bool drop);

} // namespace torvane::browser
