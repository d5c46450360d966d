#pragma once
// The knowledge wiki: its jobs' status, the page tree and single pages.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// One of the knowledge wiki's jobs.
enum class RoruzJob { lint, update };
template <>
struct EnumTable<RoruzJob> {
    static constexpr std::string_view name = "RoruzJob";
    static constexpr EnumEntry<RoruzJob> entries[] = {
        {RoruzJob::lint, "lint"},
        {RoruzJob::update, "update"},
    };
};

// The outside coding agent that carries out the wiki's jobs; it has exactly one value.
enum class AgentBackend { codex };
template <>
struct EnumTable<AgentBackend> {
    static constexpr std::string_view name = "AgentBackend";
    static constexpr EnumEntry<AgentBackend> entries[] = {
        {AgentBackend::codex, "codex"},
    };
};

// Status of the wiki's jobs.
struct RoruzStatus {
    AgentBackend backend{};
    std::optional<RoruzJob> currentJob{};
    std::optional<std::string> error{};
    std::optional<std::string> lastLintAt{};
    std::optional<std::string> lastUpdateAt{};
    std::optional<std::string> nextLintAt{};
    std::optional<std::string> nextUpdateAt{};
    std::int64_t pageCount = 0;
    bool running = false;

    friend bool operator==(const RoruzStatus&, const RoruzStatus&);
};
TORVANE_DESCRIBE_RECORD(RoruzStatus, (backend, currentJob, error, lastLintAt, lastUpdateAt,
                                      nextLintAt, nextUpdateAt, pageCount, running))

// One node of the page tree: a folder when it has `children` (even none), a page otherwise.
struct RoruzTreeNode {
    std::optional<std::vector<RoruzTreeNode>> children{};
    std::string name;
    std::string path;

    bool isFolder() const { return children.has_value(); }

    friend bool operator==(const RoruzTreeNode&, const RoruzTreeNode&);
};
TORVANE_DESCRIBE_RECORD(RoruzTreeNode, (children, name, path))

// The wiki's status and page tree: result of "roruz.snapshot" and "roruz.runNow", payload of
// "roruz.updated".
struct RoruzSnapshot {
    RoruzStatus status;
    std::vector<RoruzTreeNode> tree;

    friend bool operator==(const RoruzSnapshot&, const RoruzSnapshot&);
};
TORVANE_DESCRIBE_RECORD(RoruzSnapshot, (status, tree))

// Parameters of "roruz.getPage".
struct RoruzPageParameters {
    std::string path;

    friend bool operator==(const RoruzPageParameters&, const RoruzPageParameters&);
};
TORVANE_DESCRIBE_RECORD(RoruzPageParameters, (path))

// One page of the wiki: result of "roruz.getPage".
struct RoruzPage {
    std::optional<std::string> category{};
    std::optional<double> confidence{};
    std::optional<std::string> lastUpdated{};
    std::string markdown;
    std::string path;
    std::string title;

    // A page is identified by its path.
    const std::string& id() const { return path; }

    friend bool operator==(const RoruzPage&, const RoruzPage&);
};
TORVANE_DESCRIBE_RECORD(RoruzPage, (category, confidence, lastUpdated, markdown, path, title))

} // namespace torvane::contracts
