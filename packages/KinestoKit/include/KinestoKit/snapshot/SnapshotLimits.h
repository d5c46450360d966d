#pragma once
// The size limits a snapshot is taken with, and the toolkit's fixed limit constants.

#include <optional>
#include <stdexcept>
#include <string_view>

namespace kinesto {

struct AccessibilityTreeLimits {
    static constexpr int defaultMaxNodeCount = 1200;
    static constexpr int defaultMaxDepth = 64;

    int maxNodeCount = defaultMaxNodeCount;
    int maxDepth = defaultMaxDepth;

    static AccessibilityTreeLimits defaults() { return {}; }
    AccessibilityTreeLimits replacing(std::optional<int> nodeCount,
                                      std::optional<int> depth) const {
        return {nodeCount.value_or(maxNodeCount), depth.value_or(maxDepth)};
    }
    friend bool operator==(const AccessibilityTreeLimits&,
                           const AccessibilityTreeLimits&) = default;
};

// The most characters (grapheme clusters) of one text value a snapshot shows.
struct SnapshotTextLimit {
    std::optional<int> maxCount;

    SnapshotTextLimit()
        : maxCount(500) {}
    // A count of zero or less is a caller error.
    explicit SnapshotTextLimit(std::optional<int> count)
        : maxCount(count) {
        if (count && *count <= 0) {
            throw std::invalid_argument("a text limit must be positive");
        }
    }
    static SnapshotTextLimit defaults() { return SnapshotTextLimit(500); }
    static SnapshotTextLimit max() { return SnapshotTextLimit(std::nullopt); }
    static constexpr std::string_view maxKeyword = "max";
    friend bool operator==(const SnapshotTextLimit&, const SnapshotTextLimit&) = default;
};

inline constexpr int accessibilityTreeMaxNodeCount = 1200;
inline constexpr int accessibilityTreeMaxDepth = 64;
inline constexpr int defaultTextLimit = 500;
inline constexpr double screenshotCaptureTimeout = 5.0;
inline constexpr int screenshotResultMaxPNGBytes = 900000;
inline constexpr int screenshotResultMaxDimension = 1280;
inline constexpr double screenshotResultMinScale = 0.25;
inline constexpr double windowVisibilityRecoveryDelay = 0.7;
inline constexpr std::string_view axWebAreaRole = "AXWebArea";
inline constexpr int webAreaRewalkAttempts = 30;
inline constexpr double webAreaRewalkInterval = 0.1;
inline constexpr std::string_view axContentsAttribute = "AXContents";
inline constexpr std::string_view axVisibleChildrenAttribute = "AXVisibleChildren";
inline constexpr double compactGenericActionTargetMaxWidth = 240;
inline constexpr double compactGenericActionTargetMaxHeight = 120;
inline constexpr int maxOnScreenRows = 100;

} // namespace kinesto
