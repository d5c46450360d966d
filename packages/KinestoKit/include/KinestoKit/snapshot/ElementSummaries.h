#pragma once
// The rules that keep long tables, links and text-only groups short in an outline.

#include "KinestoKit/snapshot/ElementText.h"

#include <optional>
#include <string>
#include <vector>

namespace kinesto {

// Rows
ElementList onScreenRows(const ElementList& rows, const Element& parent);
bool rowShows(const ax::Rect& rowFrame, const ax::Rect& visible);
ElementList visibleRows(const ElementList& rows, const Element& parent);
std::optional<std::string> outlineRowSummary(const Element& element, std::string_view role);
std::vector<std::string> flattenedRowTexts(const Element& row, const SnapshotTextLimit& limit);
std::vector<std::string> descendantTexts(const Element& element, int depth,
                                         const SnapshotTextLimit& limit);

// Links
std::optional<std::string> markdownLinkText(const Element& link,
                                            const std::optional<std::string>& title,
                                            const std::optional<std::string>& label,
                                            const std::optional<std::string>& value,
                                            const SnapshotTextLimit& limit);
std::optional<std::string> summaryTextForLink(const Element& link, const SnapshotTextLimit& limit);
std::string summaryMarkdownLinkText(std::string_view text, std::string_view url);
std::string markdownEscapedLinkText(std::string_view text);

// Text summaries
std::optional<std::string> summarizedGenericText(const Element& element, std::string_view role,
                                                 const ElementList& childElements,
                                                 const SnapshotTextLimit& limit,
                                                 int minimumTextCount);
bool isPlainGenericTextContainer(const Element& element, const ElementList& children, int depth);
std::vector<std::string> descendantTextsForSummary(const Element& element, int depth,
                                                   const SnapshotTextLimit& limit);
bool shouldMergeTextOnlySiblings(const std::vector<std::string>& texts);
bool isSiblingCounterText(std::string_view text);
bool isStandaloneTimeRangeText(std::string_view text);
ElementList summaryImageDescendants(const Element& element, int depth);
bool shouldRenderGenericTextSummaryAsChildren(const std::optional<std::string>& summary,
                                              std::size_t summaryImageCount);
bool shouldRenderCompactGenericActionTarget(std::string_view role, bool hasPrimaryClickAction,
                                            const std::optional<ax::Rect>& localFrame,
                                            bool hasActionableLinkDescendant);

} // namespace kinesto
