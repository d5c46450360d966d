#pragma once
// Finds the one place a quoted text refers to inside an element's value and turns it into
// a selection range in UTF-16 units.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

enum class TextSelectionMode { text, cursorBefore, cursorAfter };

std::string_view rawValue(TextSelectionMode mode);
std::optional<TextSelectionMode> textSelectionMode(std::string_view rawValue);
const std::vector<TextSelectionMode>& allTextSelectionModes();

struct TextSelectionTarget {
    long long location = 0;
    long long length = 0;
    long long matchedLocation = 0;
    long long matchedLength = 0;
    TextSelectionMode selectionMode = TextSelectionMode::text;
    friend bool operator==(const TextSelectionTarget&, const TextSelectionTarget&) = default;
};

class TextSelectionResolverError : public std::exception {
public:
    enum class Kind { ambiguous, emptyText, notFound };

    static TextSelectionResolverError ambiguous(int occurrenceCount) {
        return {Kind::ambiguous, occurrenceCount};
    }
    static TextSelectionResolverError emptyText() { return {Kind::emptyText, 0}; }
    static TextSelectionResolverError notFound() { return {Kind::notFound, 0}; }

    Kind kind() const { return kind_; }
    int occurrenceCount() const { return occurrenceCount_; }
    const char* what() const noexcept override;
    friend bool operator==(const TextSelectionResolverError& a,
                           const TextSelectionResolverError& b) {
        return a.kind_ == b.kind_ && a.occurrenceCount_ == b.occurrenceCount_;
    }

private:
    TextSelectionResolverError(Kind kind, int count)
        : kind_(kind)
        , occurrenceCount_(count) {}
    Kind kind_;
    int occurrenceCount_;
};

namespace TextSelectionResolver {

// Throws TextSelectionResolverError.
TextSelectionTarget resolve(std::string_view value, std::string_view text,
                            const std::optional<std::string>& prefix,
                            const std::optional<std::string>& suffix, TextSelectionMode selection);

} // namespace TextSelectionResolver

} // namespace kinesto
