#pragma once
// The texts of the synced-folder rows: a folder's status line, the prompt about files gone
// from the computer, and the app folder's detail, with the number, size and relative-time
// formats they use. Pure functions of their inputs and the moment "now", so tables test them.

#include "Torvane/contracts/SyncedFolderRecords.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace torvane::settings::SyncedFolderText {

// A count with the locale's grouping ("1,234").
QString number(std::int64_t value);
// A byte count in the file style, decimal units, zero spelled out: "Zero KB", "999 bytes",
// "12 KB", "1.2 MB", "1.23 GB".
QString size(std::int64_t bytes);
// A moment relative to `now` in words: "now", "2 hours ago", "yesterday", "in 5 minutes".
QString relative(const QDateTime& at, const QDateTime& now);
// The timestamp text as a moment; invalid when it is none.
QDateTime moment(const std::optional<std::string>& text);

QString status(const contracts::SyncedFolder& folder, const QDateTime& now);
QString deletionPrompt(std::int64_t pendingDeletions);
QString appFolderDetail(const contracts::AppFolderStatus& status, const QDateTime& now);

} // namespace torvane::settings::SyncedFolderText
