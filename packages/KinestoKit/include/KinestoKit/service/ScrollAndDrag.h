#pragma once
// The scroll and drag tools' choices: whole page counts, the bound on pages, and which path a
// drag took, told to the caller in a note.

#include "KinestoKit/service/ToolCallResult.h"
#include "KinestoKit/support/TimingLog.h"

#include <optional>
#include <string_view>

namespace kinesto {

enum class DragDeliveryPath { appPost, global };
std::string_view rawValue(DragDeliveryPath path);

// The most pages one scroll goes: each page is a page action or 12 wheel steps, so the bound
// keeps one call from scrolling without end.
inline constexpr double maxScrollPages = 100;
// A page of scrolling, in wheel lines (and in a scroll bar's own steps).
inline constexpr double scrollWheelLinesPerPage = 12;

// The whole number of pages, when `pages` lies within 1e-6 of one (at least 1).
std::optional<long long> integralScrollPageCount(double pages);
// global when global pointer fallbacks are allowed, else appPost.
DragDeliveryPath dragDeliveryPath(const Environment& environment);
std::string_view dragDeliveryNote(DragDeliveryPath path);
// The note as a text item in front of the first image item (at the end when there is none).
ToolCallResult appendingDragDeliveryNote(ToolCallResult result, DragDeliveryPath path);

} // namespace kinesto
