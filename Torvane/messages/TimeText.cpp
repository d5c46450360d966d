#include "Torvane/messages/TimeText.h"

#include <QRegularExpression>

namespace torvane::messages {

QString timeOfDayText(const QTime& time, const QLocale& locale) {
    auto format = locale.timeFormat(QLocale::ShortFormat);
    // The seconds field with the separator before it, whatever the locale writes there.
    static const QRegularExpression seconds(QStringLiteral("[^hHmaApP ]?s{1,2}"));
    format.remove(seconds);
    return locale.toString(time, format);
}

} // namespace torvane::messages
