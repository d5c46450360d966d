#include "Torvane/messages/MessageTextView.h"

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/MessageLinks.h"
#include "Torvane/messages/MarkdownText.h"
#include "Torvane/messages/MessageClipboard.h"
#include "Torvane/messages/MessageTextAccessible.h"
#include "Torvane/messages/TextSelectionGroup.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <cmath>
#include <limits>

namespace torvane::messages {

namespace {

// A view that shows a chat's content may take over its links (the Home's chat pane does, to
// have them opened by the runtime): an ancestor item offers, as its property "linkRouter", an
// object with the method `open(url)` that applies the one link rule itself.
bool routed(const QQuickItem* view, const QUrl& url) {
    for (const QQuickItem* p = view->parentItem(); p; p = p->parentItem()) {
        if (auto* router = p->property("linkRouter").value<QObject*>()) {
            QString answer;
            return QMetaObject::invokeMethod(router, "open", Q_RETURN_ARG(QString, answer),
                                             Q_ARG(QString, url.toString(QUrl::FullyEncoded)));
        }
    }
    return false;
}

} // namespace

namespace {

identity::NativeAnalytics* analyticsOverride = nullptr;

identity::NativeAnalytics& analytics() {
    return analyticsOverride ? *analyticsOverride : identity::NativeAnalytics::shared();
}

FontFace fontFace(const QFont& font) {
    FontFace face;
    face.family = font.family();
    face.pointSize = font.pointSizeF() > 0 ? font.pointSizeF()
                                           : font.pixelSize() / MessageDocument::pixelsPerPoint();
    face.bold = font.weight() >= QFont::Bold;
    face.italic = font.italic();
    face.fixedPitch = font.fixedPitch();
    return face;
}

TextAlignment textAlignment(int alignment) {
    switch (alignment & Qt::AlignHorizontal_Mask) {
    case Qt::AlignLeft:
        return TextAlignment::left;
    case Qt::AlignRight:
        return TextAlignment::right;
    case Qt::AlignHCenter:
        return TextAlignment::center;
    case Qt::AlignJustify:
        return TextAlignment::justified;
    default:
        return TextAlignment::natural;
    }
}

int graphemes(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

bool isTrailingSpace(QChar c) {
    return c.isSpace() || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Lines laid out in a document, in document order, up to `limit`; the position just past the
// `limit`-th line when there are more.
struct LineCount {
    int lines = 0;
    std::optional<int> cutAt;
};

LineCount countLines(QTextDocument& document, int limit) {
    LineCount count;
    document.documentLayout()->documentSize(); // lays everything out
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout) {
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            ++count.lines;
            if (count.lines == limit) {
                const QTextLine line = layout->lineAt(i);
                count.cutAt = block.position() + line.textStart() + line.textLength();
            }
        }
    }
    if (count.lines <= limit) {
        count.cutAt.reset();
    }
    return count;
}

} // namespace

MessageTextView::MessageTextView(QQuickItem* parent)
    : QQuickItem(parent)
    , font_(QGuiApplication::font())
    , palette_(TextPalette::fromApplication()) {
    installMessageTextAccessibility();
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setFlag(ItemIsFocusScope, false);
}

MessageTextView::~MessageTextView() = default;

void MessageTextView::setAnalytics(identity::NativeAnalytics* analytics) {
    analyticsOverride = analytics;
}

// ---- inputs --------------------------------------------------------------------------------

void MessageTextView::setMarkdown(const QString& markdown) {
    if (markdown_ == markdown) {
        return;
    }
    markdown_ = markdown;
    emit markdownChanged();
    refresh();
}

void MessageTextView::setFont(const QFont& font) {
    if (font_ == font) {
        return;
    }
    font_ = font;
    emit fontChanged();
    refresh();
}

void MessageTextView::setSelectable(bool selectable) {
    if (selectable_ == selectable) {
        return;
    }
    selectable_ = selectable;
    if (!selectable_ && selection_ && selection_->length > 0) {
        setSelectedRange({selection_->location, 0});
    }
    emit isSelectableChanged();
}

void MessageTextView::setLineLimit(int lineLimit) {
    if (lineLimit_ == lineLimit) {
        return;
    }
    lineLimit_ = lineLimit;
    emit lineLimitChanged();
    refresh();
}

void MessageTextView::setColor(const QColor& color) {
    if (color_ == color) {
        return;
    }
    color_ = color;
    emit colorChanged();
    refresh();
}

void MessageTextView::resetColor() {
    setColor(QColor());
}

void MessageTextView::setAlignment(int alignment) {
    if (alignment_ == alignment) {
        return;
    }
    alignment_ = alignment;
    emit alignmentChanged();
    refresh();
}

QVariant MessageTextView::styled() const {
    return styled_ ? QVariant::fromValue(*styled_) : QVariant();
}

void MessageTextView::setStyled(const QVariant& styled) {
    std::optional<StyledText> next;
    if (styled.canConvert<StyledText>()) {
        next = styled.value<StyledText>();
    }
    if (styled_ == next) {
        return;
    }
    styled_ = std::move(next);
    emit styledChanged();
    refresh();
}

TextSelectionGroup* MessageTextView::group() const {
    return group_.data();
}

void MessageTextView::setGroup(TextSelectionGroup* group) {
    if (group_ == group) {
        return;
    }
    group_ = group;
    emit groupChanged();
    if (group && window()) {
        group->registerView(this);
    }
}

void MessageTextView::setChatID(const QString& chatID) {
    if (chatID_ != chatID) {
        chatID_ = chatID;
        emit chatIDChanged();
    }
}

void MessageTextView::setSurface(QQuickItem* surface) {
    if (surface_ == surface) {
        return;
    }
    surface_ = surface;
    document_.reset();
    if (QTextDocument* document = surfaceDocument()) {
        document_ = std::make_unique<MessageDocument>(*document);
    }
    rendered_.reset();
    emit surfaceChanged();
    refresh();
}

void MessageTextView::setPaletteColor(QColor& slot, const QColor& color) {
    if (slot == color) {
        return;
    }
    slot = color;
    emit paletteChanged();
    refresh();
}

QTextDocument* MessageTextView::surfaceDocument() const {
    if (!surface_) {
        return nullptr;
    }
    auto* quick = surface_->property("textDocument").value<QQuickTextDocument*>();
    return quick ? quick->textDocument() : nullptr;
}

// ---- rendering -----------------------------------------------------------------------------

const StyledText& MessageTextView::styledText() const {
    static const StyledText empty;
    return document_ ? document_->text() : empty;
}

void MessageTextView::componentComplete() {
    QQuickItem::componentComplete();
    refresh();
    // A view made inside a window joins with its text, so it shows its part of a selection.
    if (group_ && window()) {
        group_->registerView(this);
    }
}

void MessageTextView::refresh() {
    if (!isComponentComplete() || !document_) {
        return;
    }
    Rendered now{markdown_, font_, styled_, color_, alignment_, lineLimit_, palette_};
    if (rendered_ == now) {
        return;
    }
    rendered_ = std::move(now);
    measuredSizes_.clear();

    StyledText text = styled_ ? *styled_ : *MarkdownText::attributed(markdown_, fontFace(font_));
    if (color_.isValid() && color_ != palette_.label) {
        text.transform([&](TextAttributes& a) { a.foreground = {ColorRole::label, color_}; });
    }
    if (alignment_ != 0) {
        const TextAlignment aligned = textAlignment(alignment_);
        std::map<const ParagraphStyle*, std::shared_ptr<const ParagraphStyle>> restyled;
        text.transform([&](TextAttributes& a) {
            auto& slot = restyled[a.paragraph.get()];
            if (!slot) {
                auto style = a.paragraph ? std::make_shared<ParagraphStyle>(*a.paragraph)
                                         : std::make_shared<ParagraphStyle>();
                style->alignment = aligned;
                slot = std::move(style);
            }
            a.paragraph = slot;
        });
    }
    if (lineLimit_ > 0) {
        // Truncated text shows no inline code backgrounds.
        text.transform([](TextAttributes& a) { a.background.reset(); });
    }
    full_ = std::move(text);
    shownWidth_ = -2;
    layOut();
}

double MessageTextView::layoutWidth() const {
    return widthValid() && width() > 0 ? width() : -1;
}

void MessageTextView::layOut() {
    if (!document_ || !rendered_) {
        return;
    }
    const double w = layoutWidth();
    if (surface_) {
        if (w > 0) {
            surface_->setWidth(w);
        } else {
            surface_->resetWidth();
        }
    }
    // Shares the laid-in text's pieces: keeping it copies little, and comparing skips them.
    const StyledText before = document_->text();
    if (shownWidth_ != w) {
        shownWidth_ = w;
        bool cut = false;
        const StyledText shown = lineLimit_ > 0 ? limited(full_, w, &cut) : full_;
        truncated_ = cut;
        if (const auto change = document_->apply(shown, palette_)) {
            lastChange_ = *change;
            ++applyCount_;
        }
    }
    const QSizeF size = document_->document().documentLayout()->documentSize();
    setImplicitWidth(std::ceil(document_->document().idealWidth()));
    setImplicitHeight(std::ceil(size.height()));
    if (selection_ && selection_->end() > length()) {
        setSelectedRange({std::min(selection_->location, length()), 0});
    }
    showSelection();
    updateLinks();
    const StyledText& after = document_->text();
    if (after.length() != before.length() ||
        StyledText::commonPrefix(before, after) != after.length()) {
        emit textChanged();
        if (QAccessible::isActive()) {
            QAccessibleTextUpdateEvent event(this, 0, before.text(), after.text());
            QAccessible::updateAccessibility(&event);
        }
    }
}

void MessageTextView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        layOut();
    } else if (newGeometry.topLeft() != oldGeometry.topLeft()) {
        updateLinks();
    }
}

void MessageTextView::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window && group_) {
        group_->registerView(this);
    }
}

StyledText MessageTextView::limited(const StyledText& full, double width, bool* cut) const {
    *cut = false;
    // At most one paragraph a line: the paragraphs past the limit never show.
    const auto paragraphs = full.paragraphs();
    StyledText head = full;
    if (int(paragraphs.size()) > lineLimit_) {
        head = full.mid(0, paragraphs[std::size_t(lineLimit_)].start);
    }
    QTextDocument scratch;
    MessageDocument laid(scratch);
    const auto lines = [&](const StyledText& text) {
        laid.apply(text, palette_);
        scratch.setTextWidth(width > 0 ? width : -1);
        return countLines(scratch, lineLimit_);
    };
    const LineCount count = lines(head);
    if (!count.cutAt && head.length() == full.length()) {
        return full;
    }
    *cut = true;
    int keep = count.cutAt ? laid.offsetOf(*count.cutAt) : head.length();
    const auto ellipsized = [&](int length) {
        while (length > 0 && isTrailingSpace(full.text()[length - 1])) {
            --length;
        }
        StyledText out = full.mid(0, length);
        TextAttributes attributes;
        if (const auto* last = full.attributesAt(std::max(length - 1, 0))) {
            attributes = *last;
            attributes.link.reset();
        }
        out.append(QString(QChar(0x2026)), attributes);
        return out;
    };
    // Drop characters until the text and its ellipsis fit the lines.
    for (int step = 1; keep > 0; step = std::min(step * 2, 16)) {
        StyledText candidate = ellipsized(keep);
        if (!lines(candidate).cutAt) {
            return candidate;
        }
        keep -= step;
    }
    return ellipsized(0);
}

QSizeF MessageTextView::measure(const StyledText& text, double width) const {
    QTextDocument scratch;
    MessageDocument laid(scratch);
    laid.apply(text, palette_);
    scratch.setTextWidth(width > 0 ? width : -1);
    const QSizeF size = scratch.documentLayout()->documentSize();
    return {width > 0 ? width : std::ceil(size.width()), std::ceil(size.height())};
}

QSizeF MessageTextView::sizeThatFits(qreal width) {
    const bool constrained = std::isfinite(width) && width > 0;
    const double key = constrained ? width : std::numeric_limits<double>::infinity();
    if (const auto hit = measuredSizes_.find(key); hit != measuredSizes_.end()) {
        return hit->second;
    }
    ++measureCount_;
    QSizeF size;
    if (document_ && constrained && shownWidth_ == width) {
        size = {width, std::ceil(document_->document().documentLayout()->documentSize().height())};
    } else {
        bool cut = false;
        size = measure(lineLimit_ > 0 ? limited(full_, constrained ? width : -1, &cut) : full_,
                       constrained ? width : -1);
    }
    if (measuredSizes_.size() > 8) {
        measuredSizes_.clear();
    }
    measuredSizes_[key] = size;
    return size;
}

// ---- selection -----------------------------------------------------------------------------

void MessageTextView::setSelectedRange(TextRange range) {
    range.location = std::clamp(range.location, 0, length());
    range.length = std::clamp(range.length, 0, length() - range.location);
    if (selection_ == range) {
        return;
    }
    selection_ = range;
    showSelection();
    emit selectionChanged();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent event(this, range.location, range.end());
        QAccessible::updateAccessibility(&event);
    }
}

void MessageTextView::select(int start, int length) {
    setSelectedRange({start, length});
}

QString MessageTextView::selectedText() const {
    if (!selection_) {
        return {};
    }
    return text().mid(selection_->location, selection_->length);
}

void MessageTextView::showSelection() {
    if (!surface_ || !document_) {
        return;
    }
    if (selection_ && selection_->length > 0) {
        QMetaObject::invokeMethod(surface_, "select",
                                  Q_ARG(int, document_->positionOf(selection_->location)),
                                  Q_ARG(int, document_->positionOf(selection_->end())));
    } else {
        QMetaObject::invokeMethod(surface_, "deselect");
    }
}

void MessageTextView::copy() {
    if (!selection_ || selection_->end() > length()) {
        return;
    }
    std::optional<StyledText> copied;
    if (group_ && group_->anchor() == this) {
        copied = group_->selectedText();
    }
    if (!copied) {
        copied = styledText().mid(selection_->location, selection_->length);
    }
    if (copied->isEmpty()) {
        return;
    }
    identity::Properties properties;
    properties["characters"] = graphemes(copied->text());
    if (!chatID_.isEmpty()) {
        properties["chatId"] = chatID_.toStdString();
    }
    const StyledText text = *copied;
    analytics().action("copy_selection", "message", properties,
                       [&text] { MessageClipboard::copy(text); });
}

// ---- pointer and keys ----------------------------------------------------------------------

int MessageTextView::indexAt(qreal x, qreal y) const {
    if (y < 0) {
        return 0;
    }
    if (y > height() || !document_) {
        return length();
    }
    const int position =
        document_->document().documentLayout()->hitTest(QPointF(x, y), Qt::FuzzyHit);
    return position < 0 ? length() : document_->offsetOf(position);
}

int MessageTextView::linkIndex(qreal x, qreal y) const {
    if (!document_ || length() == 0) {
        return -1;
    }
    auto* layout = document_->document().documentLayout();
    // Only a point on a character counts, not one beside the end of a line.
    const QString href = layout->anchorAt(QPointF(x, y));
    if (href.isEmpty()) {
        return -1;
    }
    const int position = layout->hitTest(QPointF(x, y), Qt::ExactHit);
    if (position < 0) {
        return -1;
    }
    // The hit is the nearer edge of the character: the link is on one side of it.
    const int offset = document_->offsetOf(position);
    for (int candidate : {offset, offset - 1}) {
        if (candidate < 0 || candidate >= length()) {
            continue;
        }
        const auto* attributes = styledText().attributesAt(candidate);
        if (attributes->link && attributes->link->toString(QUrl::FullyEncoded) == href) {
            return candidate;
        }
    }
    return -1;
}

void MessageTextView::activateLink(int n) {
    if (n < 0 || n >= links_.size()) {
        return;
    }
    const QUrl url(links_[n].toMap().value(QStringLiteral("url")).toString());
    if (routed(this, url)) {
        return;
    }
    const auto action = MessageLinks::shared().activate(url);
    if (action.kind == LinkAction::Kind::confirm) {
        emit linkConfirmationRequested(action.target);
    }
}

void MessageTextView::openConfirmed(const QString& target) {
    MessageLinks::shared().openConfirmed(target);
}

void MessageTextView::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (event->button() == Qt::RightButton) {
        // No menu of its own while nothing is selected.
        if (selectable_ && selection_ && selection_->length > 0) {
            emit menuRequested(at.x(), at.y());
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (const int index = linkIndex(at.x(), at.y()); index >= 0) {
        // A press on a link opens it and does nothing else.
        const auto& link = *styledText().attributesAt(index)->link;
        if (!routed(this, link)) {
            const auto action = MessageLinks::shared().activate(link);
            if (action.kind == LinkAction::Kind::confirm) {
                emit linkConfirmationRequested(action.target);
            }
        }
        event->accept();
        return;
    }
    if (!selectable_) {
        // The click belongs to the views around the text.
        event->ignore();
        return;
    }
    forceActiveFocus(Qt::MouseFocusReason);
    if (group_) {
        group_->begin(this);
    }
    pressIndex_ = indexAt(at.x(), at.y());
    setSelectedRange({*pressIndex_, 0});
    event->accept();
}

void MessageTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressIndex_) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    const int index = indexAt(at.x(), at.y());
    setSelectedRange({std::min(*pressIndex_, index), std::abs(index - *pressIndex_)});
    // While the drag goes on, the group follows the pointer into the other texts.
    if (group_ && group_->anchor() == this && window()) {
        group_->extend(mapToScene(at));
    }
    event->accept();
}

void MessageTextView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressIndex_) {
        event->ignore();
        return;
    }
    pressIndex_.reset();
    event->accept();
}

void MessageTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!selectable_ || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    if (linkIndex(at.x(), at.y()) >= 0) {
        event->accept();
        return;
    }
    // A double click selects the word under it.
    const QString& shown = text();
    const int index = std::clamp(indexAt(at.x(), at.y()), 0, int(shown.size()));
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, shown);
    words.setPosition(index);
    int start =
        words.isAtBoundary() && index < shown.size() ? index : int(words.toPreviousBoundary());
    words.setPosition(index);
    int end = int(words.toNextBoundary());
    if (start < 0) {
        start = 0;
    }
    if (end < 0) {
        end = int(shown.size());
    }
    setSelectedRange({start, end - start});
    pressIndex_ = start;
    event->accept();
}

void MessageTextView::hoverEnterEvent(QHoverEvent* event) {
    setCursorFor(event->position());
    QQuickItem::hoverEnterEvent(event);
}

void MessageTextView::hoverMoveEvent(QHoverEvent* event) {
    setCursorFor(event->position());
    QQuickItem::hoverMoveEvent(event);
}

void MessageTextView::setCursorFor(QPointF point) {
    if (linkIndex(point.x(), point.y()) >= 0) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setCursor(selectable_ ? Qt::IBeamCursor : Qt::ArrowCursor);
    }
}

void MessageTextView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        copy();
        event->accept();
        return;
    }
    if (event == QKeySequence::SelectAll && selectable_) {
        if (group_) {
            group_->begin(this);
        }
        select(0, length());
        event->accept();
        return;
    }
    QQuickItem::keyPressEvent(event);
}

void MessageTextView::focusOutEvent(QFocusEvent* event) {
    QQuickItem::focusOutEvent(event);
    // The window going to the back, or a menu of this view opening, keeps the selection.
    const auto reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
        reason == Qt::MenuBarFocusReason) {
        return;
    }
    if (group_ && group_->anchor() == this) {
        group_->clear();
    }
}

// ---- links ---------------------------------------------------------------------------------

void MessageTextView::updateLinks() {
    QVariantList links;
    if (document_) {
        const StyledText& shown = document_->text();
        QTextDocument& doc = document_->document();
        auto* layout = doc.documentLayout();
        // One link may span several runs (a bold word inside it).
        struct Link {
            int start;
            int end;
            QUrl url;
        };
        std::vector<Link> found;
        shown.forEachRun(0, shown.length(), [&](int start, int end, const TextAttributes& a) {
            if (!a.link) {
                return;
            }
            if (!found.empty() && found.back().end == start && found.back().url == *a.link) {
                found.back().end = end;
            } else {
                found.push_back({start, end, *a.link});
            }
        });
        for (const auto& [start, end, url] : found) {
            const int from = document_->positionOf(start);
            const QTextBlock block = doc.findBlock(from);
            QRectF box;
            if (block.isValid() && block.layout() && block.layout()->lineCount() > 0) {
                const QRectF blockBox = layout->blockBoundingRect(block);
                const int inBlock = from - block.position();
                const QTextLine line = block.layout()->lineForTextPosition(inBlock);
                if (line.isValid()) {
                    const int to = document_->positionOf(end) - block.position();
                    const double x1 = line.cursorToX(inBlock);
                    const double x2 = to <= line.textStart() + line.textLength()
                                          ? line.cursorToX(to)
                                          : line.x() + line.naturalTextWidth();
                    box = QRectF(blockBox.x() + std::min(x1, x2), blockBox.y() + line.y(),
                                 std::abs(x2 - x1), line.height());
                }
            }
            links.append(QVariantMap{{QStringLiteral("name"), shown.textMid(start, end - start)},
                                     {QStringLiteral("url"), url.toString(QUrl::FullyEncoded)},
                                     {QStringLiteral("x"), box.x()},
                                     {QStringLiteral("y"), box.y()},
                                     {QStringLiteral("width"), box.width()},
                                     {QStringLiteral("height"), box.height()}});
        }
    }
    if (links != links_) {
        links_ = std::move(links);
        emit linksChanged();
    }
}

} // namespace torvane::messages

#include "moc_MessageTextView.cpp"
