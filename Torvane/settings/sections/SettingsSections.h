#pragma once
// Places the sections of this module in the Settings window (SettingsPages): on the Access tab
// Google Workspace, then the synced folders with the whole tab as their drop target; on the
// Privacy tab the meetings switch, before data contribution; on the Account tab the phone,
// right after the account; on the Time Back tab the time saved with ideas for spending it.
//
// Once at start-up, before the first Settings window (GUI thread); a second call adds nothing.

#include <QString>
#include <QUrl>

namespace torvane::settings {

// A component of this module, by file name.
QUrl sectionComponent(const QString& file);

void registerSections();

} // namespace torvane::settings
