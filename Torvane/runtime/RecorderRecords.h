#pragma once
// The protocol records the runtime host sends beside the contract records: the background
// recorder's state, its captures with the runtime's enrichment, an artifact revision's file and
// the host's protocol version. The app only reads them.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace torvane::runtime {

// The background recorder's state.
enum class RecorderState { stopped, recording, paused };

// The recorder as the host reports it: result of "recorder.snapshot", payload of
// "recorder.updated".
struct RecorderSnapshot {
    RecorderState state{};
};

// How an enrichment ended.
enum class CaptureEnrichmentStatus { complete, failed, skipped };

// One node of a semantic interface tree; nested through its children.
struct SemanticUITreeNode {
    std::string uiElement;
    std::string content;
    bool isUserFocused = false;
    std::optional<std::vector<SemanticUITreeNode>> children{};
};

// An update of the semantic interface tree seen in a capture.
struct CaptureSemanticTreeUpdate {
    // What the update holds. Its JSON strings are snake_case.
    enum class Kind { fullTree, smallUpdate, sameTree };

    Kind kind{};
    std::optional<std::string> reason{};
    std::string contextKey;
    std::optional<std::vector<SemanticUITreeNode>> tree{};
};

// One captioned span of a capture, in the host's unit.
struct CaptureActionLabel {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string caption;
};

// The runtime's analysis of one capture. No check across members: a failed enrichment may come
// without an error.
struct CaptureEnrichment {
    CaptureEnrichmentStatus status{};
    std::string provider;
    std::string model;
    std::string generatedAt; // the host's timestamp text
    std::optional<std::string> denseCaption{};
    std::optional<CaptureSemanticTreeUpdate> semanticTreeUpdate{};
    std::optional<std::vector<CaptureActionLabel>> actions{};
    std::optional<std::vector<std::string>> warnings{};
    std::optional<std::string> error{};
};

// One background capture, identified by its id; an element of "recorder.listCaptures".
struct CaptureRecord {
    std::string id;
    std::optional<CaptureEnrichment> enrichment{};
    std::string startedAt;   // the host's timestamp text
    std::string completedAt; // the host's timestamp text
};

// Where the file of one artifact revision lies: result of "executions.artifactPath".
struct ArtifactPathResponse {
    std::string chatId;
    std::int64_t revision = 0;
    std::string title;
    std::string path; // a local file path, not a URL
};

// The protocol version the host speaks: result of "app.configure". The app speaks version 1.
struct RuntimeProtocolResponse {
    std::int64_t protocolVersion = 0;
};

} // namespace torvane::runtime

namespace torvane::contracts {

template <>
struct EnumTable<runtime::RecorderState> {
    static constexpr std::string_view name = "RecorderState";
    static constexpr EnumEntry<runtime::RecorderState> entries[] = {
        {runtime::RecorderState::stopped, "stopped"},
        {runtime::RecorderState::recording, "recording"},
        {runtime::RecorderState::paused, "paused"},
    };
};

template <>
struct EnumTable<runtime::CaptureEnrichmentStatus> {
    static constexpr std::string_view name = "CaptureEnrichmentStatus";
    static constexpr EnumEntry<runtime::CaptureEnrichmentStatus> entries[] = {
        {runtime::CaptureEnrichmentStatus::complete, "complete"},
        {runtime::CaptureEnrichmentStatus::failed, "failed"},
        {runtime::CaptureEnrichmentStatus::skipped, "skipped"},
    };
};

template <>
struct EnumTable<runtime::CaptureSemanticTreeUpdate::Kind> {
    using Kind = runtime::CaptureSemanticTreeUpdate::Kind;
    static constexpr std::string_view name = "Kind";
    static constexpr EnumEntry<Kind> entries[] = {
        {Kind::fullTree, "full_tree"},
        {Kind::smallUpdate, "small_update"},
        {Kind::sameTree, "same_tree"},
    };
};

// Records of the runtime link whose coding is defined in its own .cpp files.
TORVANE_DECLARE_RECORD_CODEC(runtime::RecorderSnapshot)
TORVANE_DECLARE_RECORD_CODEC(runtime::SemanticUITreeNode)
TORVANE_DECLARE_RECORD_CODEC(runtime::CaptureSemanticTreeUpdate)
TORVANE_DECLARE_RECORD_CODEC(runtime::CaptureActionLabel)
TORVANE_DECLARE_RECORD_CODEC(runtime::CaptureEnrichment)
TORVANE_DECLARE_RECORD_CODEC(runtime::CaptureRecord)
TORVANE_DECLARE_RECORD_CODEC(runtime::ArtifactPathResponse)
TORVANE_DECLARE_RECORD_CODEC(runtime::RuntimeProtocolResponse)

} // namespace torvane::contracts
