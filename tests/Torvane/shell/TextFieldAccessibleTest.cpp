// The app's text fields as screen readers and agents reach them, through the accessible interface
// the accessibility bus asks (the bus's own side is read on the test desktop): which fields can be
// edited, what each edit does to the field and its caret, the writes a field refuses, its caret
// and selection, and the character boxes.

#include "Torvane/shell/TextFieldAccessible.h"

#include "Torvane/kit/AppStyle.h"
#include "Torvane/shell/ControlAccessible.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace torvane::shell;

namespace {

// One window of fields of every kind the app has.
constexpr const char* fieldsQml = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 600; height: 500; visible: true
    Column {
        TextField { objectName: "field"; width: 300; leftPadding: 30; Accessible.name: "Field"
                    property int edits: 0; onTextEdited: edits++ }
        TextArea { objectName: "area"; width: 300; leftPadding: 30
                   textFormat: TextEdit.PlainText; Accessible.name: "Area" }
        TextArea { objectName: "autoArea"; width: 300; Accessible.name: "Auto" }
        TextField { objectName: "unnamed"; width: 300; placeholderText: "Search"
                    Accessible.description: "Finds chats" }
        TextArea { objectName: "readOnly"; width: 300; readOnly: true; text: "Fixed"
                   Accessible.name: "Fixed" }
        TextEdit { objectName: "caption"; width: 300; readOnly: true; text: "Caption"
                   Accessible.role: Accessible.EditableText; Accessible.name: "Caption"
                   Accessible.readOnly: true }
        TextField { objectName: "disabled"; width: 300; enabled: false; text: "Off"
                    Accessible.name: "Off" }
        TextField { objectName: "hidden"; width: 300; visible: false; text: "Hidden"
                    Accessible.name: "Hidden" }
        TextField { objectName: "password"; width: 300; echoMode: TextInput.Password
                    text: "hunter2"; Accessible.name: "Password" }
        TextField { objectName: "marked"; width: 300; text: "1234-5678"
                    readonly property bool torvaneSecret: true; Accessible.name: "Code" }
        TextEdit { objectName: "static"; width: 300; readOnly: true; text: "Static"
                   Accessible.role: Accessible.StaticText; Accessible.name: text }
    }
}
)";

class TextFields : public ::testing::Test {
protected:
    void SetUp() override {
        installControlAccessibility();
        QQmlComponent component(&engine_);
        component.setData(fieldsQml, QUrl());
        window_.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(window_) << component.errorString().toStdString();
    }

    QQuickItem* item(const char* name) { return window_->findChild<QQuickItem*>(name); }
    QAccessibleInterface* reader(const char* name) {
        return QAccessible::queryAccessibleInterface(item(name));
    }
    QString text(const char* name) { return item(name)->property("text").toString(); }
    int caret(const char* name) { return item(name)->property("cursorPosition").toInt(); }

    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(TextFields, OnlyEditableFieldsOfferEditingAndSecretsOfferNoText) {
    struct Case {
        const char* field;
        QAccessible::Role role;
        const char* name;
        bool editing;
        bool text;
        bool readOnly;
    };
    const Case cases[] = {
        {"field", QAccessible::EditableText, "Field", true, true, false},
        {"area", QAccessible::EditableText, "Area", true, true, false},
        // Named by what it asks for when nothing else names it.
        {"unnamed", QAccessible::EditableText, "Search", true, true, false},
        {"readOnly", QAccessible::EditableText, "Fixed", false, true, true},
        {"caption", QAccessible::EditableText, "Caption", false, true, true},
        {"disabled", QAccessible::EditableText, "Off", false, true, false},
        // Editable, though it takes no write while hidden (below).
        {"hidden", QAccessible::EditableText, "Hidden", true, true, false},
        {"password", QAccessible::EditableText, "Password", false, false, false},
        {"marked", QAccessible::EditableText, "Code", false, false, false},
        {"static", QAccessible::StaticText, "Static", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QAccessibleInterface* r = reader(c.field);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->role(), c.role);
        EXPECT_EQ(r->text(QAccessible::Name), c.name);
        EXPECT_EQ(r->editableTextInterface() != nullptr, c.editing);
        EXPECT_EQ(r->textInterface() != nullptr, c.text);
        EXPECT_EQ(r->state().readOnly, c.readOnly);
        EXPECT_EQ(r->state().editable && r->role() == QAccessible::EditableText &&
                      !r->state().passwordEdit,
                  c.editing);
    }
    EXPECT_EQ(reader("unnamed")->text(QAccessible::Description), "Finds chats");
    EXPECT_EQ(reader("area")->state().focusable, true);
    EXPECT_EQ(reader("disabled")->state().focusable, false);
    for (const char* secret : {"password", "marked"}) {
        EXPECT_TRUE(isSecretField(item(secret))) << secret;
        EXPECT_TRUE(reader(secret)->state().passwordEdit) << secret;
        EXPECT_TRUE(reader(secret)->text(QAccessible::Value).isEmpty()) << secret;
        EXPECT_EQ(reader(secret)->valueInterface(), nullptr) << secret;
    }
    EXPECT_EQ(reader("static")->text(QAccessible::Value), "Static");

    // A field that turns secret after the bus first met it (a mode switch, or its QML still
    // being set) is silent from then on.
    item("field")->setProperty("text", "1234");
    QAccessibleInterface* field = reader("field");
    item("field")->setProperty("echoMode", 2);
    EXPECT_EQ(field->textInterface(), nullptr);
    EXPECT_EQ(field->editableTextInterface(), nullptr);
    EXPECT_TRUE(field->text(QAccessible::Value).isEmpty());
    field->setText(QAccessible::Value, "5678");
    EXPECT_EQ(text("field"), "1234");
    item("field")->setProperty("echoMode", 0);

    // A field that locks and unlocks (the composer while a turn runs) offers editing only while
    // it is open.
    item("field")->setProperty("readOnly", true);
    EXPECT_EQ(reader("field")->editableTextInterface(), nullptr);
    EXPECT_TRUE(reader("field")->state().readOnly);
    item("field")->setProperty("readOnly", false);
    EXPECT_NE(reader("field")->editableTextInterface(), nullptr);
}

// What the bus's calls come to: SetTextContents replaces everything, InsertText and PasteText
// insert, DeleteText and CutText delete.
TEST_F(TextFields, EachEditChangesTheFieldAsTheUsersOwnAndLeavesTheCaretAfterIt) {
    using Edit = std::function<void(QAccessibleEditableTextInterface&, int length)>;
    struct Case {
        const char* what;
        QString before;
        Edit edit;
        QString after;
        int caret;
    };
    const Case cases[] = {
        {"set the contents", "hello", [](auto& e, int n) { e.replaceText(0, n, "Plan my trip"); },
         "Plan my trip", 12},
        {"set the contents of an empty field", "",
         [](auto& e, int n) { e.replaceText(0, n, "Plan"); }, "Plan", 4},
        {"clear the field", "hello", [](auto& e, int n) { e.replaceText(0, n, ""); }, "", 0},
        {"insert in the middle", "hello", [](auto& e, int) { e.insertText(2, "XY"); }, "heXYllo",
         4},
        {"insert past the end", "hello", [](auto& e, int) { e.insertText(99, "!"); }, "hello!", 6},
        {"insert two lines", "ab", [](auto& e, int) { e.insertText(1, "1\n2"); }, "a1\n2b", 4},
        {"delete a range", "hello world", [](auto& e, int) { e.deleteText(5, 11); }, "hello", 5},
        {"delete with the ends reversed", "hello world", [](auto& e, int) { e.deleteText(11, 5); },
         "hello", 5},
        {"delete to the end", "hello world", [](auto& e, int) { e.deleteText(5, -1); }, "hello", 5},
        {"replace a word", "hello world", [](auto& e, int) { e.replaceText(6, 11, "there"); },
         "hello there", 11},
    };
    for (const char* field : {"field", "area"}) {
        for (const auto& c : cases) {
            // A single-line field holds what it is given, line break and all.
            SCOPED_TRACE(std::string(field) + ": " + c.what);
            item(field)->setProperty("text", c.before);
            item(field)->setProperty("cursorPosition", 0);
            const int edits = item("field")->property("edits").toInt();
            QSignalSpy changed(item(field), SIGNAL(textChanged()));
            auto* editing = reader(field)->editableTextInterface();
            ASSERT_TRUE(editing);
            c.edit(*editing, reader(field)->textInterface()->characterCount());
            EXPECT_EQ(text(field), c.after);
            EXPECT_EQ(reader(field)->text(QAccessible::Value), c.after);
            EXPECT_EQ(caret(field), c.caret);
            EXPECT_GE(changed.count(), 1);
            if (std::string(field) == "field") {
                EXPECT_GT(item("field")->property("edits").toInt(), edits)
                    << "its owner hears of it as of typing";
            }
        }
    }

    // The text area's edit is one step the user can take back.
    item("area")->setProperty("text", "hello world");
    QSignalSpy changed(item("area"), SIGNAL(textChanged()));
    reader("area")->editableTextInterface()->replaceText(0, 11, "Plan my trip");
    EXPECT_EQ(changed.count(), 1) << "one change, not an empty field on the way";
    QMetaObject::invokeMethod(item("area"), "undo");
    EXPECT_EQ(text("area"), "hello world");
    // Whatever its format, a text area takes what is written as plain text.
    reader("autoArea")->editableTextInterface()->insertText(0, "<b>bold</b>");
    EXPECT_EQ(reader("autoArea")->text(QAccessible::Value), "<b>bold</b>");

    // Writing the text a field already holds changes nothing, and leaves the caret.
    item("field")->setProperty("text", "same");
    item("field")->setProperty("cursorPosition", 1);
    QSignalSpy untouched(item("field"), SIGNAL(textChanged()));
    reader("field")->editableTextInterface()->replaceText(0, 4, "same");
    EXPECT_EQ(untouched.count(), 0);
    EXPECT_EQ(caret("field"), 1);
}

TEST_F(TextFields, AFieldThatIsReadOnlyDisabledOrHiddenTakesNoWrite) {
    for (const char* field :
         {"readOnly", "caption", "disabled", "hidden", "password", "marked", "static"}) {
        SCOPED_TRACE(field);
        const QString before = text(field);
        QAccessibleInterface* r = reader(field);
        // What the bus does with a field that offers no editing: it sets the value.
        r->setText(QAccessible::Value, "Overwritten");
        if (auto* editing = r->editableTextInterface()) {
            editing->replaceText(0, -1, "Overwritten");
            editing->insertText(0, "x");
            editing->deleteText(0, -1);
        }
        EXPECT_EQ(text(field), before);
    }
}

TEST_F(TextFields, TheCaretAndTheSelectionAreSetAndReadThroughTheText) {
    for (const char* field : {"field", "area"}) {
        SCOPED_TRACE(field);
        item(field)->setProperty("text", "hello world");
        QAccessibleTextInterface* t = reader(field)->textInterface();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->characterCount(), 11);
        EXPECT_EQ(t->text(6, 11), "world");
        EXPECT_EQ(t->text(6, -1), "world");
        EXPECT_EQ(t->text(9, 99), "ld");

        t->setSelection(0, 1, 4);
        int start = -1;
        int end = -1;
        t->selection(0, &start, &end);
        EXPECT_EQ(t->selectionCount(), 1);
        EXPECT_EQ(std::pair(start, end), std::pair(1, 4));
        EXPECT_EQ(item(field)->property("selectedText").toString(), "ell");
        // A second selection is the same one: a field has one.
        t->addSelection(6, 11);
        t->selection(0, &start, &end);
        EXPECT_EQ(std::pair(start, end), std::pair(6, 11));
        t->removeSelection(0);
        EXPECT_EQ(t->selectionCount(), 0);

        t->setCursorPosition(3);
        EXPECT_EQ(t->cursorPosition(), 3);
        EXPECT_EQ(caret(field), 3);
        t->setCursorPosition(99);
        EXPECT_EQ(t->cursorPosition(), 11);
    }
}

TEST_F(TextFields, EachCharactersBoxIsOnTheFieldAndLeadsBackToIt) {
    item("field")->setProperty("text", "abc");
    item("area")->setProperty("text", "ab\ncd");
    for (const char* field : {"field", "area"}) {
        SCOPED_TRACE(field);
        QAccessibleInterface* r = reader(field);
        QAccessibleTextInterface* t = r->textInterface();
        const QRect frame = r->rect();
        ASSERT_FALSE(frame.isEmpty());
        QRect previous;
        for (int i = 0; i < t->characterCount(); ++i) {
            SCOPED_TRACE(i);
            const QRect box = t->characterRect(i);
            ASSERT_FALSE(box.isEmpty());
            EXPECT_TRUE(frame.contains(box)) << "inside the field";
            // The padding is left of the text.
            EXPECT_GE(box.left(), frame.left() + 30);
            if (i > 0 && box.top() == previous.top()) {
                EXPECT_GE(box.left(), previous.right()) << "after the one before on its line";
            }
            EXPECT_EQ(t->offsetAtPoint(box.center()), i);
            previous = box;
        }
        EXPECT_TRUE(t->characterRect(t->characterCount()).isEmpty());
        EXPECT_EQ(t->offsetAtPoint(frame.topLeft() - QPoint(5, 5)), -1) << "outside the field";
    }
    EXPECT_GT(reader("area")->textInterface()->characterRect(3).top(),
              reader("area")->textInterface()->characterRect(0).top())
        << "the second line is below the first";
}

TEST(TextChange, IsTheSmallestChangeBetweenTwoTexts) {
    struct Case {
        QString before;
        QString after;
        TextChange change;
    };
    const Case cases[] = {
        {"", "a", {0, "", "a"}},
        {"x", "", {0, "x", ""}},
        {"hello", "help", {3, "lo", "p"}},
        {"abc", "xbc", {0, "a", "x"}},
        {"aaa", "aa", {2, "a", ""}},
        {"abc", "abc", {3, "", ""}},
        {"Plan trip", "Plan my trip", {5, "", "my "}},
        // A character of two UTF-16 units changes whole.
        {QString::fromUtf8("a\U0001F600b"),
         QString::fromUtf8("a\U0001F601b"),
         {1, QString::fromUtf8("\U0001F600"), QString::fromUtf8("\U0001F601")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textChangeBetween(c.before, c.after), c.change)
            << c.before.toStdString() << " -> " << c.after.toStdString();
    }
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws them: its style, and Qt Quick's software renderer.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
