#pragma once
// What screen readers and computer-use agents can do with the app's text items (TextField,
// TextArea and the TextInput and TextEdit under them). Qt Quick 6.4's own accessible item gives
// a field no EditableText interface, reports an editable field as not editable and lets a
// read-only one be written over the bus all the same, selects nothing when asked to, has no
// character boxes, tells the bus nothing of what changes in the field, and answers a password
// field's plain text. The app's interface takes its place for every text item:
//
//  - its role as its QML gives it (editable text where it gives none), its text, caret,
//    selection and character boxes through the Text interface;
//  - while it is editable text that the user could edit (enabled and not read-only) the
//    EditableText interface: setting, inserting, deleting, cutting and pasting text as the
//    user's own edit of the field, with its signals ("textEdited" included) and undo, the caret
//    left after the text written or where text was taken out; a field that is read-only,
//    disabled or hidden takes no write;
//  - each change of its text and selection told to the bus as it happens, whoever made it (the
//    caret's moves Qt tells itself).
//
// A field that holds a secret (isSecretField) is a password field with its name and state and
// nothing else: no text, no length, no caret, no editing, no events. Whether an item is one is
// asked at every turn, so a field is never heard before it is known to be secret.

#include <QObject>
#include <QString>
#include <optional>

class QAccessibleInterface;
class QQuickItem;

namespace torvane::shell {

// Whether the item holds a secret (a recovery or pairing code, a password): it carries the
// property "torvaneSecret", or it hides what is typed (a password echo mode). The one test of it.
bool isSecretField(const QQuickItem* item);

// Whether the item gets the text interface: a text input or text edit that takes part in
// accessibility.
bool isTextItem(const QQuickItem* item);
// The interface of an item for which isTextItem holds.
QAccessibleInterface* makeTextFieldAccessible(QQuickItem* item);

// One change of a text as the bus hears it: at `position`, `removed` gave way to `inserted`.
struct TextChange {
    int position = 0;
    QString removed;
    QString inserted;

    bool operator==(const TextChange&) const = default;
};
// The smallest change that turns `before` into `after` (their common start and end kept).
TextChange textChangeBetween(const QString& before, const QString& after);

// Tells the accessibility bus of a field's changes of text and selection (Qt tells its caret
// moves itself), each change before the caret move it makes. One lives with each field once its
// interface exists, and goes with the field.
class TextFieldEvents final : public QObject {
    Q_OBJECT
public:
    // The field's watcher, made when it has none yet.
    static TextFieldEvents* watch(QQuickItem* field);
    // The change the next edit makes, when the one who makes it knows it: a text tells the bus
    // where it changed only by its text before and after, and "Please " put before "Plan" reads
    // as "ease Pl" put after "Pl". Told as it is when the field's text comes to what it gives.
    void expect(TextChange change);

private:
    explicit TextFieldEvents(QQuickItem* field);

private slots:
    void textChanged();
    void selectionChanged();

private:
    QQuickItem* field_;
    // What the bus last heard of the field.
    QString text_;
    std::optional<TextChange> expected_;
    int selectionStart_ = 0;
    int selectionEnd_ = 0;
};

} // namespace torvane::shell
