#include "Torvane/contracts/HomeFolderRecords.h"

#include "Torvane/contracts/RecordCoding.h"
#include "Torvane/contracts/TextEquality.h"

#include <algorithm>

namespace torvane::contracts {

TORVANE_DEFINE_RECORD(HomeFolder)
TORVANE_DEFINE_RECORD(HomeFolderBook)
TORVANE_DEFINE_RECORD(HomeFolderSortSummary)
TORVANE_DEFINE_RECORD(HomeFolderSort)
TORVANE_DEFINE_RECORD(HomeFoldersSnapshot)

std::string HomeFolderBook::folderSignature() const {
    std::vector<std::string> parts;
    parts.reserve(folders.size());
    for (const auto& folder : folders) {
        parts.push_back(folder.id + "=" + folder.name + "=" + folder.description.value_or(""));
    }
    std::sort(parts.begin(), parts.end());
    std::string signature;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            signature += '|';
        }
        signature += parts[i];
    }
    return signature;
}

bool HomeFolderBook::classificationIsCurrent() const {
    return textEquals(classifiedFor, folderSignature());
}

HomeFolderBook HomeFoldersSnapshot::bookInForce() const {
    if (folderMode == HomeFolderMode::manual) {
        return manual;
    }
    return auto_.value_or(HomeFolderBook{});
}

} // namespace torvane::contracts
