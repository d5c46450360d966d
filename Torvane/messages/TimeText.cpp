#include "Torvane/messages/TimeText.h"

namespace torvane::messages {

QString withoutSecondsField(const QString& format) {
    // The seconds field ("s" or "ss") goes, with the one character before it, whatever the
    // locale writes there, unless that is an hour, minute or day-half field or a space. Done by
    // hand: as a pattern it made every view that shows a time compile it and load the matcher.
    const auto keptBefore = [](QChar c) {
        return c == u'h' || c == u'H' || c == u'm' || c == u'a' || c == u'A' || c == u'p' ||
               c == u'P' || c == u' ';
    };
    QString out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size();) {
        const auto at = [&](qsizetype j) { return j < format.size() ? format[j] : QChar(); };
        // One character before the field, as a whole code point.
        const qsizetype lead = at(i).isHighSurrogate() && at(i + 1).isLowSurrogate() ? 2 : 1;
        if (!keptBefore(at(i)) && at(i + lead) == u's') {
            i += lead + (at(i + lead + 1) == u's' ? 2 : 1);
        } else if (at(i) == u's') {
            i += 1;
        } else {
            out += format.mid(i, lead);
            i += lead;
        }
    }
    return out;
}

QString timeOfDayText(const QTime& time, const QLocale& locale) {
    return locale.toString(time, withoutSecondsField(locale.timeFormat(QLocale::ShortFormat)));
}

} // namespace torvane::messages
