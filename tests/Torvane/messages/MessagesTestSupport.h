#pragma once
// What the message module's tests share: the base font and a rendering in it.

#include "Torvane/messages/MarkdownText.h"

#include <string>

namespace torvane::messages::test {

inline const FontFace base{QStringLiteral("Sans Serif"), 13.0};

inline StyledText render(const QString& markdown, const FontFace& font = base) {
    return *MarkdownText::attributed(markdown, font);
}

inline StyledText render(const char* markdown, const FontFace& font = base) {
    return render(QString::fromUtf8(markdown), font);
}

// Where two styled texts first differ, for a failure message; empty when they are equal.
inline std::string difference(const StyledText& a, const StyledText& b) {
    if (a.text() != b.text()) {
        qsizetype at = 0;
        while (at < a.text().size() && at < b.text().size() && a.text()[at] == b.text()[at]) {
            ++at;
        }
        return "characters differ at " + std::to_string(at) + ": \"" +
               a.text().mid(at, 20).toStdString() + "\" <> \"" +
               b.text().mid(at, 20).toStdString() + "\"";
    }
    const auto& x = a.runs();
    const auto& y = b.runs();
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        if (i >= x.size() || i >= y.size() || x[i].start != y[i].start ||
            x[i].length != y[i].length || !(x[i].attributes == y[i].attributes)) {
            const int start = i < x.size() ? x[i].start : y[i].start;
            return "attributes differ in run " + std::to_string(i) + " at " +
                   std::to_string(start) + ": \"" + a.text().mid(start, 20).toStdString() + "\"";
        }
    }
    return {};
}

} // namespace torvane::messages::test
