#include "packages/KinestoKit/Sources/KinestoKit/TextSelectionResolver.h"

#include <QString>

namespace kinesto {

std::string_view rawValue(TextSelectionMode mode) {
    switch (mode) {
    case TextSelectionMode::text:
        return "text";
    case TextSelectionMode::cursorBefore:
        return "cursor_before";
    case TextSelectionMode::cursorAfter:
        return "cursor_after";
    }
    return "text";
}

const std::vector<TextSelectionMode>& allTextSelectionModes() {
    static const std::vector<TextSelectionMode> all = {
        TextSelectionMode::text, TextSelectionMode::cursorBefore, TextSelectionMode::cursorAfter};
    return all;
}

std::optional<TextSelectionMode> textSelectionMode(std::string_view raw) {
    for (auto m : allTextSelectionModes()) {
        if (rawValue(m) == raw) {
            return m;
        }
    }
    return std::nullopt;
}

const char* TextSelectionResolverError::what() const noexcept {
    switch (kind_) {
    case Kind::ambiguous:
        return "ambiguous";
    case Kind::emptyText:
        return "emptyText";
    case Kind::notFound:
        return "notFound";
    }
    return "notFound";
}

namespace TextSelectionResolver {

namespace {

QString utf16(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Every occurrence, overlapping ones included, searching again one unit after each start.
std::vector<long long> occurrences(const QString& needle, const QString& haystack) {
    std::vector<long long> out;
    if (haystack.isEmpty() || needle.isEmpty()) {
        return out;
    }
    qsizetype start = 0;
    while (start < haystack.size()) {
        auto hit = haystack.indexOf(needle, start, Qt::CaseSensitive);
        if (hit < 0) {
            break;
        }
        out.push_back(hit);
        start = hit + 1;
    }
    return out;
}

} // namespace

TextSelectionTarget resolve(std::string_view value, std::string_view text,
                            const std::optional<std::string>& prefix,
                            const std::optional<std::string>& suffix, TextSelectionMode selection) {
    if (text.empty()) {
        throw TextSelectionResolverError::emptyText();
    }
    QString before = prefix ? utf16(*prefix) : QString();
    QString after = suffix ? utf16(*suffix) : QString();
    QString quote = utf16(text);
    QString haystack = utf16(value);
    QString needle = before + quote + after;
    auto hits = occurrences(needle, haystack);
    if (hits.empty()) {
        // Canonically equivalent spellings match too: try both in composed form, where
        // the value already is (so its offsets stay the same).
        QString composedValue = haystack.normalized(QString::NormalizationForm_C);
        if (composedValue == haystack) {
            QString composedNeedle = needle.normalized(QString::NormalizationForm_C);
            if (composedNeedle != needle) {
                hits = occurrences(composedNeedle, haystack);
                if (hits.size() == 1) {
                    before = before.normalized(QString::NormalizationForm_C);
                    quote = quote.normalized(QString::NormalizationForm_C);
                }
            }
        }
    }
    if (hits.empty()) {
        throw TextSelectionResolverError::notFound();
    }
    if (hits.size() > 1) {
        throw TextSelectionResolverError::ambiguous(int(hits.size()));
    }
    TextSelectionTarget t;
    t.matchedLocation = hits[0] + before.size();
    t.matchedLength = quote.size();
    t.selectionMode = selection;
    switch (selection) {
    case TextSelectionMode::text:
        t.location = t.matchedLocation;
        t.length = t.matchedLength;
        break;
    case TextSelectionMode::cursorBefore:
        t.location = t.matchedLocation;
        t.length = 0;
        break;
    case TextSelectionMode::cursorAfter:
        t.location = t.matchedLocation + t.matchedLength;
        t.length = 0;
        break;
    }
    return t;
}

} // namespace TextSelectionResolver

} // namespace kinesto
