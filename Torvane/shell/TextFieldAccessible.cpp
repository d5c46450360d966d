#include "Torvane/shell/TextFieldAccessible.h"

#include "Torvane/shell/QuickItemAccessible.h"

#include <QAccessible>
#include <QQuickTextDocument>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <initializer_list>

namespace torvane::shell {

namespace {

int fieldLength(const QQuickItem* field) {
    return field->property("length").toInt();
}

// The field's text as the user reads it, without a rich text's markup.
QString fieldText(const QQuickItem* field, int start, int end) {
    QString text;
    QMetaObject::invokeMethod(const_cast<QQuickItem*>(field), "getText",
                              Q_RETURN_ARG(QString, text), Q_ARG(int, start), Q_ARG(int, end));
    return text;
}
QString fieldText(const QQuickItem* field) {
    return fieldText(field, 0, fieldLength(field));
}

// The first of the texts that is not empty (a secret field names itself in its own properties).
QString firstOf(std::initializer_list<QVariant> texts) {
    for (const auto& text : texts) {
        if (!text.toString().isEmpty()) {
            return text.toString();
        }
    }
    return QString();
}

class TextFieldAccessible final : public QuickItemAccessible,
                                  public QAccessibleTextInterface,
                                  public QAccessibleEditableTextInterface,
                                  public QAccessibleActionInterface {
public:
    explicit TextFieldAccessible(QQuickItem* item)
        : QuickItemAccessible(item) {
        TextFieldEvents::watch(item);
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        switch (t) {
        case QAccessible::TextInterface:
            return secret() ? nullptr : static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            // Only editable text the user could edit now: a read-only text offers no editing.
            return editing() ? static_cast<QAccessibleEditableTextInterface*>(this) : nullptr;
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface*>(this);
        default:
            return QuickItemAccessible::interface_cast(t);
        }
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            // A field that names itself nowhere else is named by what it asks for.
            return firstOf({attached("name"), item()->property("accessibleName"),
                            item()->property("placeholderText")});
        case QAccessible::Description:
            return firstOf({attached("description"), item()->property("accessibleDescription")});
        case QAccessible::Value:
            return secret() ? QString() : fieldText(item());
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value) {
            replaceText(0, -1, text);
        }
    }
    QAccessible::Role role() const override {
        const auto r = QAccessible::Role(attached("role").toInt());
        return r == QAccessible::NoRole || secret() ? QAccessible::EditableText : r;
    }
    QAccessible::State state() const override {
        QAccessible::State s = itemState();
        s.readOnly = item()->property("readOnly").toBool() || attached("readOnly").toBool();
        s.editable = !s.readOnly && !s.disabled;
        s.focusable = !s.disabled;
        s.passwordEdit = secret();
        s.selectableText = !s.passwordEdit;
        return s;
    }

    // ---- actions ----
    QStringList actionNames() const override {
        return state().focusable ? QStringList{setFocusAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        if (action == setFocusAction() && state().focusable) {
            item()->forceActiveFocus(Qt::OtherFocusReason);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // ---- text ----
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1) {
            *startOffset = item()->property("selectionStart").toInt();
            *endOffset = item()->property("selectionEnd").toInt();
        }
    }
    int selectionCount() const override {
        return item()->property("selectionStart").toInt() !=
                       item()->property("selectionEnd").toInt()
                   ? 1
                   : 0;
    }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override { QMetaObject::invokeMethod(item(), "deselect"); }
    // A field has one selection, whichever the bus names.
    void setSelection(int, int startOffset, int endOffset) override {
        const int length = characterCount();
        QMetaObject::invokeMethod(item(), "select", Q_ARG(int, std::clamp(startOffset, 0, length)),
                                  Q_ARG(int, std::clamp(endOffset, 0, length)));
    }
    int cursorPosition() const override { return item()->property("cursorPosition").toInt(); }
    void setCursorPosition(int position) override {
        item()->setProperty("cursorPosition", std::clamp(position, 0, characterCount()));
    }
    QString text(int startOffset, int endOffset) const override {
        const int length = characterCount();
        if (endOffset < 0) {
            endOffset = length;
        }
        startOffset = std::clamp(startOffset, 0, length);
        endOffset = std::clamp(endOffset, startOffset, length);
        return startOffset == endOffset ? QString() : fieldText(item(), startOffset, endOffset);
    }
    int characterCount() const override { return fieldLength(item()); }
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= characterCount()) {
            return {};
        }
        return screenRect(characterBox(offset));
    }
    int offsetAtPoint(const QPoint& point) const override {
        if (!item()->window()) {
            return -1;
        }
        const QPointF local = item()->mapFromGlobal(QPointF(point));
        if (!QRectF(0, 0, item()->width(), item()->height()).contains(local)) {
            return -1;
        }
        // The character whose box holds the point, by the same boxes characterRect gives.
        const int length = characterCount();
        for (int i = 0; i < length; ++i) {
            if (characterBox(i).contains(local)) {
                return i;
            }
        }
        return -1;
    }
    // A field shows its caret; it scrolls only with the caret, which stays where it is.
    void scrollToSubstring(int, int) override {}
    // Plain text: one run without attributes.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // ---- editing ----
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        // As the user could: in a field that is editable and shown.
        if (!editing() || state().invisible) {
            return;
        }
        const int length = characterCount();
        if (endOffset < 0) {
            endOffset = length; // the bus's -1: to the end
        }
        int start = std::clamp(std::min(startOffset, endOffset), 0, length);
        int end = std::clamp(std::max(startOffset, endOffset), 0, length);
        if ((start == end && text.isEmpty()) || this->text(start, end) == text) {
            return;
        }
        TextFieldEvents* events = TextFieldEvents::watch(item());
        if (QTextDocument* doc = document()) {
            // One edit of the document: one change, one undo step, plain text whatever the
            // field's format.
            events->expect({start, this->text(start, end), text});
            QTextCursor cursor(doc);
            cursor.setPosition(start);
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.insertText(text);
        } else {
            // The field's own edits, which tell its owner as typing does ("textEdited").
            if (end > start) {
                events->expect({start, this->text(start, end), QString()});
                QMetaObject::invokeMethod(item(), "remove", Q_ARG(int, start), Q_ARG(int, end));
            }
            if (!text.isEmpty()) {
                events->expect({start, QString(), text});
                QMetaObject::invokeMethod(item(), "insert", Q_ARG(int, start),
                                          Q_ARG(QString, text));
            }
        }
        // The caret after what the field took (it may hold less than it was given).
        const int written = characterCount() - (length - (end - start));
        item()->setProperty("cursorPosition", start + std::max(0, written));
    }

private:
    bool secret() const { return isSecretField(item()); }
    bool editing() const {
        return !secret() && role() == QAccessible::EditableText && state().editable;
    }
    QTextDocument* document() const {
        auto* doc = item()->property("textDocument").value<QQuickTextDocument*>();
        return doc ? doc->textDocument() : nullptr;
    }
    // The box of one character in the item's coordinates: from its caret place to the next.
    QRectF characterBox(int offset) const {
        const QRectF at = caretBox(offset);
        const QRectF next = caretBox(offset + 1);
        const bool sameLine = qFuzzyCompare(at.y() + 1, next.y() + 1);
        if (!sameLine || qFuzzyCompare(at.x() + 1, next.x() + 1)) {
            // The last character of a line, a line break: as wide as the caret.
            return at;
        }
        return QRectF(std::min(at.x(), next.x()), at.y(), std::abs(next.x() - at.x()), at.height());
    }
    QRectF caretBox(int position) const {
        QRectF box;
        QMetaObject::invokeMethod(item(), "positionToRectangle", Q_RETURN_ARG(QRectF, box),
                                  Q_ARG(int, position));
        if (item()->inherits("QQuickTextInput")) {
            // A text input answers inside its padding, a text edit in its own coordinates.
            box.translate(item()->property("leftPadding").toReal(),
                          item()->property("topPadding").toReal());
        }
        return box;
    }
};

} // namespace

bool isSecretField(const QQuickItem* item) {
    if (item->property("torvaneSecret").toBool()) {
        return true;
    }
    // TextInput.Normal is 0; the other echo modes hide the text, or show it only as typed.
    const QVariant echo = item->property("echoMode");
    return echo.isValid() && echo.toInt() != 0;
}

bool isTextItem(const QQuickItem* item) {
    // By its class alone, which is settled when the item is made: the bus may ask for an item's
    // interface while its QML is still being set, and keeps the first it gets.
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
           QuickItemAccessible::isAccessibleItem(item);
}

QAccessibleInterface* makeTextFieldAccessible(QQuickItem* item) {
    return new TextFieldAccessible(item);
}

TextChange textChangeBetween(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shorter && before[start] == after[start]) {
        ++start;
    }
    qsizetype end = 0;
    while (end < shorter - start &&
           before[before.size() - 1 - end] == after[after.size() - 1 - end]) {
        ++end;
    }
    // A change never cuts a character that takes two units in half.
    if (start > 0 && before[start - 1].isHighSurrogate()) {
        --start;
    }
    if (end > 0 && after[after.size() - end].isLowSurrogate()) {
        --end;
    }
    return {int(start), before.mid(start, before.size() - start - end),
            after.mid(start, after.size() - start - end)};
}

TextFieldEvents* TextFieldEvents::watch(QQuickItem* field) {
    auto* events = field->findChild<TextFieldEvents*>(QString(), Qt::FindDirectChildrenOnly);
    return events ? events : new TextFieldEvents(field);
}

void TextFieldEvents::expect(TextChange change) {
    expected_ = std::move(change);
}

TextFieldEvents::TextFieldEvents(QQuickItem* field)
    : QObject(field)
    , field_(field)
    , text_(isSecretField(field) ? QString() : fieldText(field))
    , selectionStart_(field->property("selectionStart").toInt())
    , selectionEnd_(field->property("selectionEnd").toInt()) {
    auto* doc = field->property("textDocument").value<QQuickTextDocument*>();
    if (doc && doc->textDocument()) {
        // Told as the document changes, before the caret it moves is told.
        connect(doc->textDocument(), &QTextDocument::contentsChange, this,
                &TextFieldEvents::textChanged);
    } else {
        connect(field, SIGNAL(textChanged()), this, SLOT(textChanged()));
    }
    connect(field, SIGNAL(selectionStartChanged()), this, SLOT(selectionChanged()));
    connect(field, SIGNAL(selectionEndChanged()), this, SLOT(selectionChanged()));
}

void TextFieldEvents::textChanged() {
    if (isSecretField(field_)) {
        text_.clear();
        return;
    }
    QString now = fieldText(field_);
    TextChange change = textChangeBetween(text_, now);
    if (expected_) {
        const TextChange& e = *expected_;
        // The edit as it was made, when it is what came to pass (the field took all it was given).
        if (e.position >= 0 && e.position + e.removed.size() <= text_.size() &&
            text_.mid(e.position, e.removed.size()) == e.removed &&
            text_.left(e.position) + e.inserted + text_.mid(e.position + e.removed.size()) == now) {
            change = e;
        }
        expected_.reset();
    }
    text_ = std::move(now);
    if (QAccessible::isActive() && (!change.removed.isEmpty() || !change.inserted.isEmpty())) {
        QAccessibleTextUpdateEvent event(field_, change.position, change.removed, change.inserted);
        QAccessible::updateAccessibility(&event);
    }
}

void TextFieldEvents::selectionChanged() {
    if (isSecretField(field_)) {
        return;
    }
    const int start = field_->property("selectionStart").toInt();
    const int end = field_->property("selectionEnd").toInt();
    // Without a selection its ends follow the caret, whose moves are told as such.
    const bool told = start != end || selectionStart_ != selectionEnd_;
    if ((start == selectionStart_ && end == selectionEnd_) || !told) {
        selectionStart_ = start;
        selectionEnd_ = end;
        return;
    }
    selectionStart_ = start;
    selectionEnd_ = end;
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent event(field_, start, end);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace torvane::shell

#include "moc_TextFieldAccessible.cpp" // NOLINT(bugprone-suspicious-include)
