#pragma once
// The text view of every message: Markdown rendered (or a pre-styled text), read-only,
// optionally selectable, with links that open by the one link rule, a hand over links,
// optional truncation to a number of lines with an ellipsis, and a height for any width.
// Inside a message list it joins the list's selection group, so one selection can run across
// messages.
//
// The view lays its text into the document of a Qt Quick text item, its `surface`, which draws
// it; the view takes the pointer and the keys itself. Updating the view with a text that only
// grew replaces the document from the first changed paragraph on, so a streaming reply is laid
// out again only at its end.
//
// Main thread only.

#include "Torvane/messages/MessageDocument.h"
#include "Torvane/messages/StyledText.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QTextDocument>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <memory>
#include <optional>

namespace torvane::identity {
class NativeAnalytics;
}

namespace torvane::messages {

class TextSelectionGroup;

class MessageTextView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The Markdown source, and the base font of its rendering (the desktop's body font unless
    // given).
    Q_PROPERTY(QString markdown READ markdown WRITE setMarkdown NOTIFY markdownChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(bool isSelectable READ isSelectable WRITE setSelectable NOTIFY isSelectableChanged)
    // The most lines shown; 0 or less: no limit.
    Q_PROPERTY(int lineLimit READ lineLimit WRITE setLineLimit NOTIFY lineLimitChanged)
    // A colour that replaces every text colour; unset: the text's own colours.
    Q_PROPERTY(QColor color READ color WRITE setColor RESET resetColor NOTIFY colorChanged)
    // Applied to every paragraph unless 0 (the natural alignment): Qt.AlignLeft, Qt.AlignRight,
    // Qt.AlignHCenter or Qt.AlignJustify.
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    // A pre-styled text shown instead of the Markdown (a StyledText).
    Q_PROPERTY(QVariant styled READ styled WRITE setStyled NOTIFY styledChanged)
    // The selection group of the enclosing list, and the chat the text belongs to.
    Q_PROPERTY(
        torvane::messages::TextSelectionGroup* group READ group WRITE setGroup NOTIFY groupChanged)
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY chatIDChanged)
    // The Qt Quick TextEdit that draws the text (read-only, not enabled, persistent selection).
    Q_PROPERTY(QQuickItem* surface READ surface WRITE setSurface NOTIFY surfaceChanged)

    // The colours of the roles.
    Q_PROPERTY(QColor labelColor READ labelColor WRITE setLabelColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor secondaryLabelColor READ secondaryLabelColor WRITE setSecondaryLabelColor
                   NOTIFY paletteChanged)
    Q_PROPERTY(QColor codeBackgroundColor READ codeBackgroundColor WRITE setCodeBackgroundColor
                   NOTIFY paletteChanged)
    Q_PROPERTY(QColor linkColor READ linkColor WRITE setLinkColor NOTIFY paletteChanged)
    Q_PROPERTY(
        QColor separatorColor READ separatorColor WRITE setSeparatorColor NOTIFY paletteChanged)

    // What is shown, as plain text, and the selection in it (UTF-16 units).
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(int selectionStart READ selectionStart NOTIFY selectionChanged)
    Q_PROPERTY(int selectionEnd READ selectionEnd NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    // The links shown: [{"name", "url", "x", "y", "width", "height"}], the box of each link's
    // first line, in the view's coordinates.
    Q_PROPERTY(QVariantList links READ links NOTIFY linksChanged)
    // The text runs out past the line limit.
    Q_PROPERTY(bool truncated READ truncated NOTIFY textChanged)

public:
    explicit MessageTextView(QQuickItem* parent = nullptr);
    ~MessageTextView() override;

    // Where copies report their "copy_selection" action (the process's analytics unless set).
    static void setAnalytics(identity::NativeAnalytics* analytics);

    const QString& markdown() const { return markdown_; }
    void setMarkdown(const QString& markdown);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable);
    int lineLimit() const { return lineLimit_; }
    void setLineLimit(int lineLimit);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    void resetColor();
    int alignment() const { return alignment_; }
    void setAlignment(int alignment);
    QVariant styled() const;
    void setStyled(const QVariant& styled);
    TextSelectionGroup* group() const;
    void setGroup(TextSelectionGroup* group);
    const QString& chatID() const { return chatID_; }
    void setChatID(const QString& chatID);
    QQuickItem* surface() const { return surface_; }
    void setSurface(QQuickItem* surface);

    QColor labelColor() const { return palette_.label; }
    void setLabelColor(const QColor& c) { setPaletteColor(palette_.label, c); }
    QColor secondaryLabelColor() const { return palette_.secondaryLabel; }
    void setSecondaryLabelColor(const QColor& c) { setPaletteColor(palette_.secondaryLabel, c); }
    QColor codeBackgroundColor() const { return palette_.quaternaryLabel; }
    void setCodeBackgroundColor(const QColor& c) { setPaletteColor(palette_.quaternaryLabel, c); }
    QColor linkColor() const { return palette_.controlAccent; }
    void setLinkColor(const QColor& c) { setPaletteColor(palette_.controlAccent, c); }
    QColor separatorColor() const { return palette_.separator; }
    void setSeparatorColor(const QColor& c) { setPaletteColor(palette_.separator, c); }

    // What is shown: the rendering with the view's colour, alignment and line limit applied.
    const StyledText& styledText() const;
    QString text() const { return styledText().text(); }
    int length() const { return styledText().length(); }
    // None before anything was selected or after a clear.
    std::optional<TextRange> selectedRange() const { return selection_; }
    void setSelectedRange(TextRange range);
    int selectionStart() const { return selection_ ? selection_->location : 0; }
    int selectionEnd() const { return selection_ ? selection_->end() : 0; }
    QString selectedText() const;
    const QVariantList& links() const { return links_; }
    bool truncated() const { return truncated_; }

    // Selects [start, start + length).
    Q_INVOKABLE void select(int start, int length);
    // Copies the selection (across messages when this view anchors a group's selection).
    Q_INVOKABLE void copy();
    // The size the text takes at a width (unconstrained when the width is not finite or not
    // positive); measured sizes are kept per width until the content changes.
    Q_INVOKABLE QSizeF sizeThatFits(qreal width);
    // The character index of the link under a point of the view, or -1.
    Q_INVOKABLE int linkIndex(qreal x, qreal y) const;
    // The insertion index for a point of the view: 0 above, the length below.
    Q_INVOKABLE int indexAt(qreal x, qreal y) const;
    // Follows the n-th link of `links`, as a click on it does.
    Q_INVOKABLE void activateLink(int n);
    // Opens an address the user agreed to after linkConfirmationRequested.
    Q_INVOKABLE void openConfirmed(const QString& target);

    // How often the document was laid in anew, and from where the last time (tests and the
    // streaming benchmark).
    int applyCount() const { return applyCount_; }
    MessageDocument::Change lastChange() const { return lastChange_; }
    // The document the text is laid into; none without a surface.
    const MessageDocument* laidDocument() const { return document_.get(); }
    // How often a width was measured rather than answered from the store.
    int measureCount() const { return measureCount_; }

signals:
    void markdownChanged();
    void fontChanged();
    void isSelectableChanged();
    void lineLimitChanged();
    void colorChanged();
    void alignmentChanged();
    void styledChanged();
    void groupChanged();
    void chatIDChanged();
    void surfaceChanged();
    void paletteChanged();
    void textChanged();
    void selectionChanged();
    void linksChanged();
    // A link needs the user's agreement: `target` is the address in full.
    void linkConfirmationRequested(const QString& target);
    // A right click on a selection: the view's menu at this point.
    void menuRequested(qreal x, qreal y);

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void setPaletteColor(QColor& slot, const QColor& color);
    // Renders when an input changed (and only then), and lays the result in.
    void refresh();
    void layOut();
    void showSelection();
    void updateLinks();
    void setCursorFor(QPointF point);
    QTextDocument* surfaceDocument() const;
    double layoutWidth() const;
    // `full` cut to the line limit at a width; `cut` tells whether anything was cut.
    StyledText limited(const StyledText& full, double width, bool* cut) const;
    QSizeF measure(const StyledText& text, double width) const;
    void emitSelectionChanged();
    void shareSelection();

    QString markdown_;
    QFont font_;
    bool selectable_ = true;
    int lineLimit_ = 0;
    QColor color_;
    int alignment_ = 0;
    std::optional<StyledText> styled_;
    QPointer<TextSelectionGroup> group_;
    QString chatID_;
    QPointer<QQuickItem> surface_;
    TextPalette palette_;

    // The inputs of the last rendering.
    struct Rendered {
        QString markdown;
        QFont font;
        std::optional<StyledText> styled;
        QColor color;
        int alignment = 0;
        int lineLimit = 0;
        TextPalette palette;
        bool operator==(const Rendered&) const = default;
    };
    std::optional<Rendered> rendered_;
    // The text with the view's colour and alignment, before the line limit.
    StyledText full_;
    double shownWidth_ = -2;
    bool truncated_ = false;
    std::unique_ptr<MessageDocument> document_;
    std::map<double, QSizeF> measuredSizes_;
    std::optional<TextRange> selection_;
    QVariantList links_;

    // The press that started a selection: its index; a double click selects words.
    std::optional<int> pressIndex_;
    bool selectingWords_ = false;
    int applyCount_ = 0;
    MessageDocument::Change lastChange_;
    mutable int measureCount_ = 0;
};

} // namespace torvane::messages
