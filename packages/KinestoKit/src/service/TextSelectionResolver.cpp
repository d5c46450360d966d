#include "KinestoKit/service/TextSelectionResolver.h"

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

// A text in decomposed form, with the way back: `original[k]` is the position in the given
// text of decomposed position k when k starts (or ends) a whole character with its marks,
// and -1 inside one.
struct Decomposed {
    QString text;
    std::vector<qsizetype> original;
};

Decomposed decompose(const QString& s) {
    Decomposed d;
    d.text.reserve(s.size());
    std::vector<std::pair<qsizetype, qsizetype>> starts; // decomposed, original
    qsizetype i = 0;
    while (i < s.size()) {
        // A segment is one code point without a combining class and the marks after it.
        qsizetype end = i;
        bool first = true;
        while (end < s.size()) {
            char32_t cp = s.at(end).unicode();
            qsizetype width = 1;
            if (QChar::isHighSurrogate(cp) && end + 1 < s.size() &&
                s.at(end + 1).isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(s.at(end), s.at(end + 1));
                width = 2;
            }
            if (!first && QChar::combiningClass(cp) == 0) {
                break;
            }
            first = false;
            end += width;
        }
        starts.emplace_back(d.text.size(), i);
        auto segment = s.mid(i, end - i);
        bool ascii = segment.size() == 1 && segment.at(0).unicode() < 0x80;
        d.text += ascii ? segment : segment.normalized(QString::NormalizationForm_D);
        i = end;
    }
    d.original.assign(std::size_t(d.text.size()) + 1, -1);
    for (auto [k, h] : starts) {
        d.original[std::size_t(k)] = h;
    }
    d.original.back() = s.size();
    return d;
}

// Every occurrence, overlapping ones included, searching again one unit after each start.
// Canonically equivalent spellings match (a composed letter and the letter with its
// combining mark), but only over whole characters; the ranges are in the haystack's units.
std::vector<std::pair<qsizetype, qsizetype>> occurrences(const QString& needle,
                                                         const Decomposed& haystack) {
    std::vector<std::pair<qsizetype, qsizetype>> out;
    if (haystack.text.isEmpty() || needle.isEmpty()) {
        return out;
    }
    auto decomposedNeedle = needle.normalized(QString::NormalizationForm_D);
    qsizetype start = 0;
    while (start < haystack.text.size()) {
        auto hit = haystack.text.indexOf(decomposedNeedle, start, Qt::CaseSensitive);
        if (hit < 0) {
            break;
        }
        auto from = haystack.original[std::size_t(hit)];
        auto to = haystack.original[std::size_t(hit + decomposedNeedle.size())];
        if (from >= 0 && to >= 0) {
            out.emplace_back(from, hit);
        }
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
    auto haystack = decompose(utf16(value));
    auto hits = occurrences(before + quote + after, haystack);
    if (hits.empty()) {
        throw TextSelectionResolverError::notFound();
    }
    if (hits.size() > 1) {
        throw TextSelectionResolverError::ambiguous(int(hits.size()));
    }
    // Back from the decomposed match to the value's own units; where the quote's edges fall
    // inside a character, its given lengths are used as they are.
    auto [location, decomposedLocation] = hits[0];
    auto quoteStart = decomposedLocation + before.normalized(QString::NormalizationForm_D).size();
    auto quoteEnd = quoteStart + quote.normalized(QString::NormalizationForm_D).size();
    auto mapped = [&](qsizetype k) {
        return k <= haystack.text.size() ? haystack.original[std::size_t(k)] : -1;
    };
    TextSelectionTarget t;
    auto start = mapped(quoteStart);
    auto end = mapped(quoteEnd);
    t.matchedLocation = start >= 0 ? start : location + before.size();
    t.matchedLength = start >= 0 && end >= start ? end - start : quote.size();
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
