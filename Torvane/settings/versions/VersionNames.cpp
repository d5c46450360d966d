#include "Torvane/settings/versions/VersionNames.h"

#include <QRegularExpression>

namespace torvane::settings::versions {

bool followsNameRule(const QString& name) {
    // Compiled on first use, when a name is typed in the pane.
    static const QRegularExpression rule(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,40}")));
    return rule.match(name).hasMatch();
}

QString trimmedOfSpacesAndTabs(const QString& text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first])) {
        ++first;
    }
    while (last > first && blank(text[last - 1])) {
        --last;
    }
    return text.mid(first, last - first);
}

} // namespace torvane::settings::versions
