#include "Torvane/messages/MarkdownText.h"

#include "Torvane/messages/MarkdownRuns.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <charconv>
#include <cstdint>
#include <deque>
#include <iterator>
#include <list>
#include <unordered_map>

namespace torvane::messages::MarkdownText {

namespace {

// Ordered lists hang their ordinal by 1.8 em, bullets (and task boxes) by 1.4 em.
constexpr double orderedIndent = 1.8;
constexpr double bulletIndent = 1.4;
constexpr double paragraphSpacing = 0.6;
constexpr double listSpacing = 0.3;
constexpr double quoteIndent = 1.0;
constexpr double afterTableSpacing = 0.6;
constexpr double codeSize = 0.92;
constexpr double cellPadding = 0.3;
constexpr double cellSidePadding = 0.5;

QString pointSizeText(double size) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, size);
    QString text = QString::fromLatin1(buffer, error == std::errc() ? int(end - buffer) : 0);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1Char('n'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

// A name that tells faces of one family apart, as a face's own name does.
QString fontName(const FontFace& font) {
    QString name = font.family;
    if (font.bold || font.italic) {
        name += QLatin1Char('-');
        name += font.bold ? QStringLiteral("Bold") : QString();
        name += font.italic ? QStringLiteral("Italic") : QString();
    }
    return name;
}

ParagraphStyle cellStyle(const std::shared_ptr<const TextTable>& table, int row, int column,
                         TextAlignment alignment, const FontFace& font) {
    const double em = font.pointSize;
    ParagraphStyle style;
    style.cell = TableCellBlock{table, row, column, 1.0, cellPadding * em, cellSidePadding * em};
    style.alignment = alignment == TextAlignment::center  ? TextAlignment::center
                      : alignment == TextAlignment::right ? TextAlignment::right
                                                          : TextAlignment::natural;
    return style;
}

} // namespace

// The styling pass's own state lives outside the anonymous namespace: a resume point (declared
// in the header) holds it.
struct LastCell {
    int row = 0;
    int column = 0;
    std::shared_ptr<const ParagraphStyle> style;
};

struct OpenTable {
    int identity = 0;
    std::shared_ptr<const TextTable> table;
};

// What the styling pass carries from run to run, and how long the result is at that point:
// taken before a top-level block's first run, it lets the pass go on from there.
struct RenderState {
    int length = 0;
    TextAttributes previous;
    bool seenBlock = false;
    std::optional<int> lastBlock;
    std::optional<int> markedItem;
    std::optional<OpenTable> table;
    std::optional<LastCell> lastCell;
    bool afterTable = false;
};

// Where a rendering's Markdown may be read again from (UTF-16 offset of the line its last open
// top-level block begins on), the identities the blocks before it took, and the styling pass's
// state right before it.
struct ResumePoint {
    qsizetype markdownOffset = 0;
    int identitiesBefore = 0;
    RenderState state;
};

namespace {

class Renderer {
public:
    explicit Renderer(const FontFace& base)
        : base_(base)
        , em_(base.pointSize)
        , code_(codeFont(base)) {
        baseAttributes_.font = base;
    }

    // Going on from a state taken over `before`, whose first `state.length` characters stay.
    Renderer(const FontFace& base, const StyledText& before, const RenderState& state)
        : Renderer(base) {
        result_ = before.left(state.length);
        state_ = state;
    }

    // Renders the runs; `keep`: the index of the run before which to take the state (the runs'
    // count: after the last run).
    StyledText render(const std::vector<MarkdownRun>& runs, std::optional<std::size_t> keep = {},
                      RenderState* kept = nullptr) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (keep && *keep == i) {
                *kept = taken();
            }
            add(runs[i]);
        }
        if (keep && *keep >= runs.size()) {
            *kept = taken();
        }
        finish();
        return std::move(result_);
    }

private:
    RenderState taken() const {
        RenderState state = state_;
        state.length = result_.length();
        return state;
    }

    void add(const MarkdownRun& run) {
        static const std::vector<BlockEntry> noBlocks;
        const auto& path = run.path ? *run.path : noBlocks;
        QString text = run.text;

        TextAttributes attributes = baseAttributes_;
        FontFace font = base_;
        ParagraphStyle style;
        style.paragraphSpacing = paragraphSpacing * em_;

        // Lists indent by the sum of their levels.
        bool inList = false;
        double listHead = 0;
        for (const auto& entry : path) {
            if (entry.kind == BlockKind::orderedList || entry.kind == BlockKind::unorderedList) {
                inList = true;
                listHead += listIndent(entry.kind == BlockKind::orderedList, base_);
            }
        }
        if (inList) {
            style.headIndent = listHead;
            style.firstLineHeadIndent = listHead;
            style.paragraphSpacing = listSpacing * em_;
        }

        // The blocks, innermost first; sizes always come from the base font.
        bool inCell = false;
        int column = 0;
        int row = 0;
        // -1: no table (yet).
        int tableIdentity = -1;
        std::shared_ptr<const std::vector<TextAlignment>> tableColumns;
        for (const auto& entry : path) {
            switch (entry.kind) {
            case BlockKind::header: {
                const double factor = entry.value == 1 ? 1.3 : entry.value == 2 ? 1.15 : 1.0;
                font = sized(base_, factor, true);
                break;
            }
            case BlockKind::codeBlock:
                font = code_;
                if (text.endsWith(QLatin1Char('\n'))) {
                    text.chop(1);
                }
                break;
            case BlockKind::blockQuote:
                style.headIndent += quoteIndent * em_;
                style.firstLineHeadIndent += quoteIndent * em_;
                attributes.foreground = {ColorRole::secondaryLabel};
                break;
            case BlockKind::tableHeaderRow:
                font = base_;
                font.bold = true;
                break;
            case BlockKind::tableCell:
                inCell = true;
                column = entry.value;
                row = 0;
                tableIdentity = -1;
                tableColumns.reset();
                break;
            case BlockKind::tableRow:
                if (inCell) {
                    row = entry.value;
                }
                break;
            case BlockKind::table:
                if (inCell) {
                    tableIdentity = entry.identity;
                    tableColumns = entry.columns;
                }
                break;
            default:
                break;
            }
        }

        // Block boundary: a line feed ends the previous block.
        const std::optional<int> block =
            path.empty() ? std::nullopt : std::optional<int>(path.front().identity);
        bool sameBlock = false;
        if (!state_.seenBlock) {
            // Nothing before to end.
        } else if (!path.empty() && block == state_.lastBlock) {
            sameBlock = true;
        } else {
            result_.append(QStringLiteral("\n"), state_.previous);
        }
        state_.lastBlock = block;
        if (!path.empty()) {
            state_.seenBlock = true;
        }

        if (!sameBlock) {
            tables(inCell, row, column, tableIdentity, tableColumns);
        }

        // The first run of a list item hangs its marker one level to the left.
        const BlockEntry* item = nullptr;
        const BlockEntry* list = nullptr;
        for (const auto& entry : path) {
            if (!item && entry.kind == BlockKind::listItem) {
                item = &entry;
            }
            if (!list &&
                (entry.kind == BlockKind::orderedList || entry.kind == BlockKind::unorderedList)) {
                list = &entry;
            }
        }
        if (item && (!state_.markedItem || *state_.markedItem != item->identity)) {
            const bool ordered = list && list->kind == BlockKind::orderedList;
            QString marker;
            double factor = bulletIndent;
            if (ordered) {
                marker = QString::number(item->value) + QLatin1Char('.');
                factor = orderedIndent;
            } else if (item->checked) {
                // A task shows its box in the bullet's place: U+2611 done, U+2610 open.
                marker = *item->checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
            } else {
                marker = QStringLiteral("\u2022");
            }
            style.firstLineHeadIndent = style.headIndent - factor * em_;
            style.tabStops = {style.headIndent};
            text = marker + QLatin1Char('\t') + text;
            state_.markedItem = item->identity;
        }

        // Inline traits, in this order.
        if (run.flags & InlineFlag::code) {
            font = code_;
            attributes.background = ColorRole::quaternaryLabel;
        }
        if (run.flags & InlineFlag::stronglyEmphasized) {
            font.bold = true;
        }
        if (run.flags & InlineFlag::emphasized) {
            font = italic(font);
        }
        if (run.flags & InlineFlag::strikethrough) {
            attributes.strikethrough = true;
        }
        if (run.flags & InlineFlag::softBreak) {
            text = QStringLiteral(" ");
        }
        if (run.flags & InlineFlag::lineBreak) {
            text = QString(QChar::LineSeparator);
        }

        if (run.link) {
            attributes.link = linkURL(*run.link);
            attributes.foreground = {ColorRole::controlAccent};
        }
        attributes.font = font;
        if (state_.afterTable) {
            style.paragraphSpacingBefore = afterTableSpacing * em_;
        }
        if (inCell) {
            attributes.paragraph = state_.lastCell ? state_.lastCell->style : nullptr;
        } else {
            attributes.paragraph = std::make_shared<const ParagraphStyle>(std::move(style));
        }
        result_.append(text, attributes);
        state_.previous = attributes;
        state_.previous.link.reset();
        state_.previous.background.reset();
    }

    void tables(bool inCell, int row, int column, int tableIdentity,
                const std::shared_ptr<const std::vector<TextAlignment>>& tableColumns) {
        int continueFrom = -1;
        if (state_.lastCell && state_.table) {
            if (inCell && tableIdentity == state_.table->identity && row == state_.lastCell->row) {
                continueFrom = state_.lastCell->column;
            } else {
                padRow(state_.lastCell->row, state_.lastCell->column + 1, columnCount());
                state_.lastCell.reset();
            }
        }
        bool closedNow = false;
        if (state_.table && !inCell) {
            state_.table.reset();
            state_.afterTable = true;
            closedNow = true;
        }
        if (inCell && tableIdentity >= 0 &&
            (!state_.table || state_.table->identity != tableIdentity)) {
            auto table = std::make_shared<TextTable>();
            table->identity = tableIdentity;
            if (tableColumns) {
                table->columns = *tableColumns;
            }
            state_.table = OpenTable{tableIdentity, std::move(table)};
            continueFrom = -1;
        }
        if (inCell && state_.table && tableIdentity == state_.table->identity) {
            padRow(row, continueFrom + 1, column);
            state_.lastCell =
                LastCell{row, column,
                         std::make_shared<const ParagraphStyle>(cellStyle(
                             state_.table->table, row, column, alignmentOf(column), base_))};
            state_.afterTable = false;
        }
        if (!inCell && !closedNow) {
            state_.afterTable = false;
        }
    }

    // After the last run: a short last row is filled up, and the text ends in a zero-width
    // space instead of the padded cell's line feed.
    void finish() {
        if (state_.lastCell && state_.table && state_.lastCell->column + 1 < columnCount()) {
            result_.append(QStringLiteral("\n"), state_.previous);
            padRow(state_.lastCell->row, state_.lastCell->column + 1, columnCount());
            result_.replaceLastCharacter(QChar(0x200B));
        }
    }

    // Empty cells for the columns [from, to) of a row.
    void padRow(int row, int from, int to) {
        for (int c = from; c < to; ++c) {
            TextAttributes empty = baseAttributes_;
            empty.paragraph = std::make_shared<const ParagraphStyle>(
                cellStyle(state_.table->table, row, c, alignmentOf(c), base_));
            result_.append(QStringLiteral("\n"), empty);
        }
    }

    int columnCount() const { return state_.table ? int(state_.table->table->columns.size()) : 0; }
    TextAlignment alignmentOf(int column) const {
        const auto& columns = state_.table->table->columns;
        return column >= 0 && column < int(columns.size()) ? columns[std::size_t(column)]
                                                           : TextAlignment::natural;
    }

    // A scheme-less absolute path is a file; every other address stays as written.
    static QUrl linkURL(const QString& link) {
        const QUrl url(link);
        if (url.scheme().isEmpty() && url.authority().isEmpty() &&
            url.path().startsWith(QLatin1Char('/'))) {
            return QUrl::fromLocalFile(url.path());
        }
        return url;
    }

    FontFace base_;
    double em_;
    FontFace code_;
    TextAttributes baseAttributes_;
    StyledText result_;
    RenderState state_;
};

} // namespace

namespace {

// The UTF-16 units of valid UTF-8 (as Qt writes it): one per character, two for a character
// beyond the basic plane.
qsizetype utf16Length(std::string_view utf8) {
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            units += byte >= 0xF0 ? 2 : 1;
        }
    }
    return units;
}

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace

std::optional<qsizetype> Rendering::resumeAt() const {
    return resume_ ? std::optional<qsizetype>(resume_->markdownOffset) : std::nullopt;
}

Rendering render(const QString& markdown, const FontFace& font) {
    Rendering out;
    out.markdown_ = markdown;
    out.font_ = font;
    const QByteArray utf8 = markdown.toUtf8();
    const auto blocks = parseMarkdownBlocks(view(utf8));
    if (!blocks) {
        TextAttributes base;
        base.font = font;
        out.text_ = std::make_shared<const StyledText>(markdown, base);
        return out;
    }
    RenderState kept;
    const auto& resumable = blocks->resumable;
    out.text_ = std::make_shared<const StyledText>(Renderer(font).render(
        blocks->runs, resumable ? std::optional(resumable->firstRun) : std::nullopt, &kept));
    if (resumable) {
        out.resume_ = std::make_shared<const ResumePoint>(
            ResumePoint{utf16Length(view(utf8).substr(0, resumable->offset)),
                        resumable->identitiesBefore, std::move(kept)});
    }
    return out;
}

Rendering render(const QString& markdown, const FontFace& font, const Rendering& before) {
    if (!before.resume_ || !before.text_ || !(before.font_ == font) ||
        before.markdown_.size() > markdown.size() || !markdown.startsWith(before.markdown_)) {
        return render(markdown, font);
    }
    const ResumePoint& at = *before.resume_;
    const QByteArray utf8 = QStringView(markdown).mid(at.markdownOffset).toUtf8();
    // A definition in the new text may give a label to a link in any block before it.
    if (mayDefineLinks(view(utf8))) {
        return render(markdown, font);
    }
    const auto blocks = parseMarkdownBlocks(view(utf8), at.identitiesBefore);
    if (!blocks) {
        return render(markdown, font);
    }
    Rendering out;
    out.markdown_ = markdown;
    out.font_ = font;
    out.readFrom_ = at.markdownOffset;
    RenderState kept;
    const auto& resumable = blocks->resumable;
    out.text_ = std::make_shared<const StyledText>(
        Renderer(font, *before.text_, at.state)
            .render(blocks->runs, resumable ? std::optional(resumable->firstRun) : std::nullopt,
                    &kept));
    if (resumable) {
        out.resume_ = std::make_shared<const ResumePoint>(
            ResumePoint{at.markdownOffset + utf16Length(view(utf8).substr(0, resumable->offset)),
                        resumable->identitiesBefore, std::move(kept)});
    }
    return out;
}

StyledText parse(const QString& markdown, const FontFace& font) {
    return *render(markdown, font).text();
}

QString cacheKey(const QString& markdown, const FontFace& font) {
    return fontName(font) + QLatin1Char(' ') + pointSizeText(font.pointSize) + QLatin1Char('\n') +
           markdown;
}

namespace {

// A hash of a cache key's text that goes on where it left off: the key of a reply that grew is
// hashed from its last version's hash and the new end, so a lookup costs the append, not the
// reply's length (hashing a 50 KB reply anew takes longer than rendering an append).
class KeyHash {
public:
    void add(QStringView text) {
        length_ += std::uint64_t(text.size());
        const char16_t* units = text.utf16();
        qsizetype i = 0;
        const auto take = [&] {
            pending_ |= std::uint64_t(units[i++]) << (16 * pendingUnits_);
            if (++pendingUnits_ == 4) {
                mix(pending_);
                pending_ = 0;
                pendingUnits_ = 0;
            }
        };
        while (pendingUnits_ > 0 && i < text.size()) {
            take();
        }
        // Four units a word, as `take` would put them together.
        for (; i + 4 <= text.size(); i += 4) {
            mix(std::uint64_t(units[i]) | std::uint64_t(units[i + 1]) << 16 |
                std::uint64_t(units[i + 2]) << 32 | std::uint64_t(units[i + 3]) << 48);
        }
        while (i < text.size()) {
            take();
        }
    }
    std::size_t value() const {
        KeyHash last = *this;
        last.mix(last.pending_ ^ (last.length_ << 8) ^ std::uint64_t(last.pendingUnits_));
        return std::size_t(last.state_ ^ (last.state_ >> 31));
    }

private:
    void mix(std::uint64_t word) {
        state_ = (state_ ^ word) * 0x9FB21C651E98DF25ull;
        state_ ^= state_ >> 29;
    }

    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
    std::uint64_t pending_ = 0;
    int pendingUnits_ = 0;
    std::uint64_t length_ = 0;
};

// A cache key as its two parts (the font's, up to and with the line feed, and the text), and
// its hash, taken once.
struct Key {
    QString font;
    QString markdown;
    std::size_t hash = 0;

    friend bool operator==(const Key& a, const Key& b) {
        return a.hash == b.hash && a.markdown.size() == b.markdown.size() && a.font == b.font &&
               a.markdown == b.markdown;
    }
};

struct KeyHasher {
    std::size_t operator()(const Key& key) const { return key.hash; }
};

// The render cache: the renderings of the keys used last, as many as `cacheBytes` holds.
class RenderCache {
public:
    const std::shared_ptr<const StyledText>* object(const Key& key) {
        const auto it = index_.find(key);
        if (it == index_.end()) {
            return nullptr;
        }
        used_.splice(used_.begin(), used_, it->second);
        return &it->second->text;
    }
    void insert(const Key& key, std::shared_ptr<const StyledText> text) {
        remove(key);
        const std::size_t size = cost(key, *text);
        used_.push_front(Entry{key, std::move(text), size});
        index_.emplace(key, used_.begin());
        bytes_ += size;
        // The newest stays even when it alone is over the limit: the view that asked for it
        // asks again each time its row is made.
        while (bytes_ > cacheBytes && used_.size() > 1) {
            drop(std::prev(used_.end()));
        }
    }
    void remove(const Key& key) {
        if (const auto it = index_.find(key); it != index_.end()) {
            drop(it->second);
        }
    }
    void clear() {
        index_ = {};
        used_ = {};
        bytes_ = 0;
    }

private:
    struct Entry {
        Key key;
        std::shared_ptr<const StyledText> text;
        std::size_t cost = 0;
    };

    // The key's two texts, the rendering and the entry's own blocks (its list and index nodes,
    // the text's own object, the texts' headers).
    static std::size_t cost(const Key& key, const StyledText& text) {
        constexpr std::size_t entryBlocks = 256;
        return std::size_t(key.font.size() + key.markdown.size()) * sizeof(QChar) +
               text.footprint() + entryBlocks;
    }
    void drop(std::list<Entry>::iterator entry) {
        bytes_ -= entry->cost;
        index_.erase(entry->key);
        used_.erase(entry);
    }

    std::list<Entry> used_;
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHasher> index_;
    std::size_t bytes_ = 0;
};

RenderCache& cache() {
    static RenderCache renderings;
    return renderings;
}

// A rendering made on a miss, with its key's hash so far.
struct Recent {
    Rendering rendering;
    KeyHash hash;
};

// The last renderings made on a miss, newest first.
std::deque<Recent>& recent() {
    static std::deque<Recent> renderings;
    return renderings;
}

} // namespace

std::shared_ptr<const StyledText> attributed(const QString& markdown, const FontFace& font) {
    const QString fontPart = cacheKey(QString(), font);
    // The longest recent rendering in the same font whose text `markdown` is or goes on from.
    auto& renderings = recent();
    auto from = renderings.end();
    for (auto it = renderings.begin(); it != renderings.end(); ++it) {
        const qsizetype size = it->rendering.markdown().size();
        if (size <= markdown.size() &&
            (from == renderings.end() || size > from->rendering.markdown().size()) &&
            it->rendering.font() == font && markdown.startsWith(it->rendering.markdown())) {
            from = it;
        }
    }
    KeyHash hash;
    if (from != renderings.end()) {
        hash = from->hash;
        hash.add(QStringView(markdown).mid(from->rendering.markdown().size()));
    } else {
        hash.add(fontPart);
        hash.add(markdown);
    }
    const Key key{fontPart, markdown, hash.value()};
    if (const auto* hit = cache().object(key)) {
        return *hit;
    }
    // On a miss, render from that recent rendering, reading again only its end (or the whole
    // text where it allows no less); the longer text takes its place, here and in the cache: a
    // reply streaming in keeps one rendering of itself, not one for each of its last appends
    // (hundreds of megabytes for a long reply). A view asks for the newest text only.
    Rendering rendering =
        from != renderings.end() ? render(markdown, font, from->rendering) : render(markdown, font);
    if (from != renderings.end()) {
        cache().remove(Key{fontPart, from->rendering.markdown(), from->hash.value()});
        renderings.erase(from);
    }
    auto rendered = rendering.text();
    renderings.push_front(Recent{std::move(rendering), hash});
    while (renderings.size() > std::size_t(recentLimit)) {
        renderings.pop_back();
    }
    cache().insert(key, rendered);
    return rendered;
}

void releaseRenderings() {
    cache().clear();
    recent() = {};
}

double listIndent(bool ordered, const FontFace& font) {
    return (ordered ? orderedIndent : bulletIndent) * font.pointSize;
}

FontFace sized(const FontFace& font, double factor, bool bold) {
    FontFace out = font;
    out.pointSize = font.pointSize * factor;
    out.bold = out.bold || bold;
    return out;
}

FontFace italic(const FontFace& font) {
    FontFace out = font;
    out.italic = true;
    return out;
}

FontFace codeFont(const FontFace& base) {
    FontFace out;
    out.family = fixedFontFamily();
    out.pointSize = base.pointSize * codeSize;
    out.fixedPitch = true;
    return out;
}

QString fixedFontFamily() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QStringLiteral("monospace");
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace torvane::messages::MarkdownText
