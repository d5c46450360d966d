#pragma once
// Characters as a reader of another app's text counts them: user-perceived characters
// (grapheme clusters), with offsets in UTF-16 units.

#include <QString>
#include <QTextBoundaryFinder>
#include <vector>

namespace torvane::insitu::characters {

// The UTF-16 offsets where characters end, in order (the last is the text's length).
inline std::vector<qsizetype> boundaries(const QString& text) {
    std::vector<qsizetype> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (auto at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        out.push_back(at);
    }
    return out;
}

inline int count(const QString& text) {
    return int(boundaries(text).size());
}

// The first `n` characters.
inline QString prefix(const QString& text, int n) {
    if (n <= 0) {
        return {};
    }
    const auto ends = boundaries(text);
    return std::size_t(n) >= ends.size() ? text : text.left(ends[std::size_t(n) - 1]);
}

} // namespace torvane::insitu::characters
