#pragma once
// Markdown read into what the renderer styles: runs of text in order, each with the blocks it
// sits in (innermost first, every block with an identity unique in the document), its inline
// traits and its link. cmark-gfm reads the text, in GitHub's dialect: tables, strikethrough,
// task lists and bare web and mail addresses.
//
// Raw HTML is kept as the text it was written as; an image shows its alternative text and
// names nothing to fetch.

#include "Torvane/messages/StyledText.h"

#include <QString>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace torvane::messages {

enum class BlockKind {
    paragraph,
    header,
    orderedList,
    unorderedList,
    listItem,
    codeBlock,
    blockQuote,
    thematicBreak,
    table,
    tableHeaderRow,
    tableRow,
    tableCell,
};

struct BlockEntry {
    BlockKind kind = BlockKind::paragraph;
    int identity = 0;
    // header: the level (1 to 6); listItem: the ordinal; tableRow: the row (the header row is
    // row 0, body rows count from 1); tableCell: the column.
    int value = 0;
    // table: one alignment per column.
    std::shared_ptr<const std::vector<TextAlignment>> columns{};
    // listItem of a task list: whether it is done.
    std::optional<bool> checked{};
};

// Innermost block first. Runs of one block share their path.
using BlockPath = std::shared_ptr<const std::vector<BlockEntry>>;

enum InlineFlag : unsigned {
    emphasized = 1u << 0,
    stronglyEmphasized = 1u << 1,
    code = 1u << 2,
    strikethrough = 1u << 3,
    softBreak = 1u << 4,
    lineBreak = 1u << 5,
};

struct MarkdownRun {
    QString text;
    BlockPath path;
    unsigned flags = 0;
    std::optional<QString> link{};
};

// The runs of a Markdown text; none when the text could not be read at all.
std::optional<std::vector<MarkdownRun>> parseMarkdownRuns(std::string_view markdown);

// A top-level block of a text: where the line it begins on starts (in bytes of the text), the
// index of its first run, and the identities the blocks before it took.
struct TopLevelBlock {
    std::size_t offset = 0;
    std::size_t firstRun = 0;
    int identitiesBefore = 0;
};

struct MarkdownBlocks {
    std::vector<MarkdownRun> runs;
    // The last top-level block that a longer text beginning with this one may read again on its
    // own, with the blocks before it unchanged: the blocks before it ended on earlier lines, and
    // the line it begins on opens it in any longer text (the line is complete, or the block
    // before had closed before it). None when there is no such block, and when a link
    // reference definition may stand before it (its label could change how any later block
    // reads).
    std::optional<TopLevelBlock> resumable;
};

// The runs of a Markdown text, as parseMarkdownRuns, with the block a longer text may be read
// again from. `identityBase`: the identities that blocks before the text took (the text being
// the end of a longer one, read again from one of its top-level blocks).
std::optional<MarkdownBlocks> parseMarkdownBlocks(std::string_view markdown, int identityBase = 0);

// Whether the text may hold a link reference definition: every definition's label ends in "]:".
bool mayDefineLinks(std::string_view markdown);

} // namespace torvane::messages
