#pragma once
// How an element's texts, role word, state words, title and frame are read and made
// printable.

#include "KinestoKit/snapshot/AXReadCache.h"
#include "KinestoKit/snapshot/SnapshotLimits.h"

#include <optional>
#include <string>
#include <vector>

namespace kinesto {

// Line feeds become a backslash and "n", the ends are trimmed, and a text longer than the
// limit keeps its first characters followed by "...".
std::string sanitizeText(std::string_view text, const SnapshotTextLimit& limit);
// Keeps the first `count` grapheme clusters; appends "..." when anything was cut.
std::string truncateCharacters(std::string_view text, int count);
// The number of grapheme clusters.
int characterCount(std::string_view text);
// A number as the platform prints it: 42, 0.5.
std::string numberText(double value);

std::optional<std::string> sanitizedValue(const Element& element, const SnapshotTextLimit& limit);
std::optional<std::string> placeholderValue(const Element& element, const SnapshotTextLimit& limit);
std::optional<std::string> urlValue(const Element& element, std::string_view attribute,
                                    const SnapshotTextLimit& limit);
std::optional<std::string> displayIdentifier(const std::optional<std::string>& identifier);
std::string roleDescription(const Element& element, std::string_view role,
                            const std::optional<std::string>& subrole);
std::string humanizeAXToken(std::string_view token);
std::string splitCamelCase(std::string_view text);
std::vector<std::string> summarizeTraits(const Element& element);
std::optional<std::string> valueTypeTrait(const Element& element);
bool numericValueRepresentsBoolean(const Element& element, const OptionalValue& value);
std::optional<std::string> preferredDisplayTitle(const Element& element, std::string_view role,
                                                 const std::optional<std::string>& label,
                                                 const std::optional<std::string>& identifier,
                                                 const std::optional<std::string>& explicitValue,
                                                 const std::vector<std::string>& rowTexts,
                                                 const SnapshotTextLimit& limit);
std::optional<ax::Rect> resolveLocalFrame(const Element& element,
                                          const std::optional<ax::Rect>& windowBounds);
ax::Rect windowRelativeFrame(const ax::Rect& elementFrame, const ax::Rect& windowBounds);

// Lower-cases a UTF-8 text (Unicode rules).
std::string lowercased(std::string_view text);
// Replaces every occurrence of `from` by `to`.
std::string replacingAll(std::string_view text, std::string_view from, std::string_view to);

} // namespace kinesto
