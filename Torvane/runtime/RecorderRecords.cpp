#include "RecorderRecords.h"

#include "Torvane/contracts/RecordCoding.h"

#include <boost/describe/class.hpp>

namespace torvane::runtime {
BOOST_DESCRIBE_STRUCT(RecorderSnapshot, (), (state))
BOOST_DESCRIBE_STRUCT(SemanticUITreeNode, (), (uiElement, content, isUserFocused, children))
BOOST_DESCRIBE_STRUCT(CaptureSemanticTreeUpdate, (), (kind, reason, contextKey, tree))
BOOST_DESCRIBE_STRUCT(CaptureActionLabel, (), (start, end, caption))
BOOST_DESCRIBE_STRUCT(CaptureEnrichment, (),
                      (status, provider, model, generatedAt, denseCaption, semanticTreeUpdate,
                       actions, warnings, error))
BOOST_DESCRIBE_STRUCT(CaptureRecord, (), (id, enrichment, startedAt, completedAt))
BOOST_DESCRIBE_STRUCT(ArtifactPathResponse, (), (chatId, revision, title, path))
BOOST_DESCRIBE_STRUCT(RuntimeProtocolResponse, (), (protocolVersion))
} // namespace torvane::runtime

TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::RecorderSnapshot)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::SemanticUITreeNode)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::CaptureSemanticTreeUpdate)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::CaptureActionLabel)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::CaptureEnrichment)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::CaptureRecord)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::ArtifactPathResponse)
TORVANE_DEFINE_RECORD_CODEC(torvane::runtime::RuntimeProtocolResponse)
