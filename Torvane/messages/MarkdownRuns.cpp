#include "Torvane/messages/MarkdownRuns.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cstring>

namespace torvane::messages {

namespace {

constexpr const char* extensionNames[] = {"table", "strikethrough", "tasklist", "autolink"};

struct ParserDeleter {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct NodeDeleter {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};
struct IterDeleter {
    void operator()(cmark_iter* i) const { cmark_iter_free(i); }
};

bool typeIs(cmark_node* node, const char* name) {
    return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

QString literal(cmark_node* node) {
    const char* text = cmark_node_get_literal(node);
    return text ? QString::fromUtf8(text) : QString();
}

TextAlignment alignment(std::uint8_t code) {
    switch (code) {
    case 'l':
        return TextAlignment::left;
    case 'c':
        return TextAlignment::center;
    case 'r':
        return TextAlignment::right;
    default:
        return TextAlignment::natural;
    }
}

// Walks the document, keeping the open blocks and the inline state, and emits the leaves.
class RunCollector {
public:
    std::vector<MarkdownRun> runs;

    explicit RunCollector(int identityBase)
        : lastIdentity_(identityBase) {}

    int lastIdentity() const { return lastIdentity_; }

    void enter(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
            push(node, {BlockKind::paragraph});
            return;
        case CMARK_NODE_HEADING:
            push(node, {BlockKind::header, 0, cmark_node_get_heading_level(node)});
            return;
        case CMARK_NODE_LIST: {
            const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
            push(node, {ordered ? BlockKind::orderedList : BlockKind::unorderedList});
            // The next item's ordinal.
            ordinals_.push_back(ordered ? cmark_node_get_list_start(node) : 1);
            return;
        }
        case CMARK_NODE_ITEM: {
            BlockEntry item{BlockKind::listItem};
            item.value = ordinals_.empty() ? 1 : ordinals_.back()++;
            if (typeIs(node, "tasklist")) {
                item.checked = cmark_gfm_extensions_get_tasklist_item_checked(node);
            }
            push(node, item);
            return;
        }
        case CMARK_NODE_BLOCK_QUOTE:
            push(node, {BlockKind::blockQuote});
            return;
        case CMARK_NODE_CODE_BLOCK:
            push(node, {BlockKind::codeBlock});
            leaf(literal(node), 0);
            pop();
            return;
        case CMARK_NODE_HTML_BLOCK: {
            // Shown as written, as a paragraph of its own.
            QString text = literal(node);
            while (text.endsWith(QLatin1Char('\n'))) {
                text.chop(1);
            }
            push(node, {BlockKind::paragraph});
            leaf(text, 0);
            pop();
            return;
        }
        case CMARK_NODE_THEMATIC_BREAK:
            // Nothing to show: the break has no text.
            return;
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
            leaf(literal(node), 0);
            return;
        case CMARK_NODE_CODE:
            leaf(literal(node), InlineFlag::code);
            return;
        case CMARK_NODE_SOFTBREAK:
            leaf(QStringLiteral("\n"), InlineFlag::softBreak);
            return;
        case CMARK_NODE_LINEBREAK:
            leaf(QStringLiteral("\n"), InlineFlag::lineBreak);
            return;
        case CMARK_NODE_EMPH:
            ++emphasis_;
            return;
        case CMARK_NODE_STRONG:
            ++strong_;
            return;
        case CMARK_NODE_LINK:
            links_.push_back(QString::fromUtf8(cmark_node_get_url(node)));
            return;
        default:
            break;
        }
        if (typeIs(node, "table")) {
            const auto count = cmark_gfm_extensions_get_table_columns(node);
            const std::uint8_t* codes = cmark_gfm_extensions_get_table_alignments(node);
            auto columns = std::make_shared<std::vector<TextAlignment>>();
            for (int i = 0; i < count; ++i) {
                columns->push_back(alignment(codes ? codes[i] : 0));
            }
            BlockEntry table{BlockKind::table};
            table.columns = std::move(columns);
            push(node, table);
            rows_.push_back(0);
        } else if (typeIs(node, "table_header")) {
            push(node, {BlockKind::tableHeaderRow});
            columns_.push_back(0);
        } else if (typeIs(node, "table_row")) {
            push(node, {BlockKind::tableRow, 0, rows_.empty() ? 1 : ++rows_.back()});
            columns_.push_back(0);
        } else if (typeIs(node, "table_cell")) {
            push(node, {BlockKind::tableCell, 0, columns_.empty() ? 0 : columns_.back()++});
        } else if (typeIs(node, "strikethrough")) {
            ++strikethrough_;
        }
        // Images and anything else add nothing of their own: their children show.
    }

    void exit(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_PARAGRAPH:
        case CMARK_NODE_HEADING:
        case CMARK_NODE_ITEM:
        case CMARK_NODE_BLOCK_QUOTE:
            pop();
            return;
        case CMARK_NODE_LIST:
            pop();
            ordinals_.pop_back();
            return;
        case CMARK_NODE_EMPH:
            --emphasis_;
            return;
        case CMARK_NODE_STRONG:
            --strong_;
            return;
        case CMARK_NODE_LINK:
            links_.pop_back();
            return;
        default:
            break;
        }
        if (typeIs(node, "table")) {
            pop();
            rows_.pop_back();
        } else if (typeIs(node, "table_header") || typeIs(node, "table_row")) {
            pop();
            columns_.pop_back();
        } else if (typeIs(node, "table_cell")) {
            pop();
        } else if (typeIs(node, "strikethrough")) {
            --strikethrough_;
        }
    }

private:
    void push(cmark_node*, BlockEntry entry) {
        entry.identity = ++lastIdentity_;
        open_.push_back(std::move(entry));
        path_.reset();
    }
    void pop() {
        open_.pop_back();
        path_.reset();
    }

    // The open blocks, innermost first; made once for all leaves of a block.
    const BlockPath& path() {
        if (!path_) {
            path_ = std::make_shared<const std::vector<BlockEntry>>(open_.rbegin(), open_.rend());
        }
        return path_;
    }

    void leaf(const QString& text, unsigned flags) {
        if (emphasis_ > 0) {
            flags |= InlineFlag::emphasized;
        }
        if (strong_ > 0) {
            flags |= InlineFlag::stronglyEmphasized;
        }
        if (strikethrough_ > 0) {
            flags |= InlineFlag::strikethrough;
        }
        std::optional<QString> link;
        if (!links_.empty()) {
            link = links_.back();
        }
        const auto& blocks = path();
        // Neighbouring text of the same look is one run; breaks stay runs of their own.
        constexpr unsigned breaks = InlineFlag::softBreak | InlineFlag::lineBreak;
        if (!runs.empty() && !(flags & breaks) && !(runs.back().flags & breaks) &&
            runs.back().path == blocks && runs.back().flags == flags && runs.back().link == link) {
            runs.back().text += text;
            return;
        }
        if (text.isEmpty()) {
            return;
        }
        runs.push_back({text, blocks, flags, std::move(link)});
    }

    std::vector<BlockEntry> open_;
    BlockPath path_;
    std::vector<int> ordinals_;
    std::vector<int> rows_;
    std::vector<int> columns_;
    std::vector<QString> links_;
    int lastIdentity_;
    int emphasis_ = 0;
    int strong_ = 0;
    int strikethrough_ = 0;
};

} // namespace

namespace {

// A top-level block as the walk meets it.
struct TopLevelEntry {
    int startLine = 0;
    int endLine = 0;
    std::size_t firstRun = 0;
    int identitiesBefore = 0;
};

// The byte offsets where the text's lines begin, the first line's (0) included, and whether the
// last line is complete. Lines end as cmark ends them: at a line feed, a carriage return, or
// both together.
struct LineStarts {
    std::vector<std::size_t> starts{0};
    bool lastComplete = false;
};

LineStarts lineStarts(std::string_view text) {
    LineStarts lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        if (text[i] == '\n' || text[i] == '\r') {
            lines.starts.push_back(i + 1);
        }
    }
    lines.lastComplete = lines.starts.back() == text.size();
    if (lines.lastComplete) {
        // No line begins at the very end.
        lines.starts.pop_back();
    }
    return lines;
}

std::optional<TopLevelBlock> resumableBlock(std::string_view markdown,
                                            const std::vector<TopLevelEntry>& blocks) {
    if (blocks.empty()) {
        return std::nullopt;
    }
    const LineStarts lines = lineStarts(markdown);
    // Lines count from 1; the complete ones are all but an unfinished last line.
    const int completeLines = int(lines.starts.size()) - (lines.lastComplete ? 0 : 1);
    // Where a block says it lies. cmark gives no lines to some blocks (the paragraph a table's
    // header row splits off lies on line 0), so only blocks with lines take part.
    const auto placed = [&](std::size_t i) {
        return blocks[i].startLine >= 1 && blocks[i].endLine >= blocks[i].startLine;
    };
    for (std::size_t i = blocks.size(); i-- > 0;) {
        const auto& block = blocks[i];
        if (!placed(i) || std::size_t(block.startLine) > lines.starts.size()) {
            continue;
        }
        // A block that begins on the unfinished last line begins there in a longer text only
        // when the block before it had closed before that line came: more text may make the
        // line one that goes on with that block.
        const bool unfinished = block.startLine > completeLines;
        if (i > 0 && (!placed(i - 1) ||
                      blocks[i - 1].endLine >= block.startLine - (unfinished ? 1 : 0))) {
            // An earlier block may do.
            continue;
        }
        const std::size_t offset = lines.starts[std::size_t(block.startLine - 1)];
        if (offset > 0 && markdown.substr(offset, 3) == "\xEF\xBB\xBF") {
            // A byte order mark is skipped only at the start of a text; read alone, this line
            // would lose it.
            return std::nullopt;
        }
        if (mayDefineLinks(markdown.substr(0, offset))) {
            return std::nullopt;
        }
        return TopLevelBlock{offset, block.firstRun, block.identitiesBefore};
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<MarkdownRun>> parseMarkdownRuns(std::string_view markdown) {
    auto blocks = parseMarkdownBlocks(markdown);
    if (!blocks) {
        return std::nullopt;
    }
    return std::move(blocks->runs);
}

bool mayDefineLinks(std::string_view markdown) {
    return markdown.find("]:") != std::string_view::npos;
}

std::optional<MarkdownBlocks> parseMarkdownBlocks(std::string_view markdown, int identityBase) {
    cmark_gfm_core_extensions_ensure_registered();
    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    if (!parser) {
        return std::nullopt;
    }
    for (const char* name : extensionNames) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
            cmark_parser_attach_syntax_extension(parser.get(), extension);
        }
    }
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    std::unique_ptr<cmark_node, NodeDeleter> document(cmark_parser_finish(parser.get()));
    if (!document) {
        return std::nullopt;
    }
    std::unique_ptr<cmark_iter, IterDeleter> it(cmark_iter_new(document.get()));
    if (!it) {
        return std::nullopt;
    }
    RunCollector collector(identityBase);
    std::vector<TopLevelEntry> topLevel;
    for (auto event = cmark_iter_next(it.get()); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(it.get())) {
        cmark_node* node = cmark_iter_get_node(it.get());
        if (node == document.get()) {
            continue;
        }
        if (event == CMARK_EVENT_ENTER) {
            if (cmark_node_parent(node) == document.get()) {
                topLevel.push_back({cmark_node_get_start_line(node), cmark_node_get_end_line(node),
                                    collector.runs.size(), collector.lastIdentity()});
            }
            collector.enter(node);
        } else if (event == CMARK_EVENT_EXIT) {
            collector.exit(node);
        }
    }
    MarkdownBlocks out;
    out.resumable = resumableBlock(markdown, topLevel);
    out.runs = std::move(collector.runs);
    return out;
}

} // namespace torvane::messages
