#pragma once
// The rule for the names a user gives a new version or a data snapshot: a letter or digit, then up
// to 40 letters, digits, underscores or dashes (ASCII only), matched over the whole text.

#include <QString>

namespace torvane::settings::versions {

bool followsNameRule(const QString& name);

// The text without the spaces and tabs at either end; line breaks stay.
QString trimmedOfSpacesAndTabs(const QString& text);

} // namespace torvane::settings::versions
