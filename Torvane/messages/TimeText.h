#pragma once
// How the app writes a time of day: the locale's short form, hours and minutes, with AM/PM where
// the locale uses it. Never seconds: the C locale's short form (the one a system set to C or
// C.UTF-8 gives) carries them, and a message, a log row or a sync line is not timed to the second.

#include <QLocale>
#include <QString>
#include <QTime>

namespace torvane::messages {

// A time format with its seconds field and the separator before it taken out.
QString withoutSecondsField(const QString& format);
QString timeOfDayText(const QTime& time, const QLocale& locale = QLocale());

} // namespace torvane::messages
