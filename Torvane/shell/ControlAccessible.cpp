#include "Torvane/shell/ControlAccessible.h"

#include "Torvane/shell/QuickItemAccessible.h"
#include "Torvane/shell/TextFieldAccessible.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>

namespace torvane::shell {

namespace {

// The name a control shows: its text without the "&" of a mnemonic.
QString plainText(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

class ControlAccessible : public QuickItemAccessible, public QAccessibleActionInterface {
public:
    using QuickItemAccessible::QuickItemAccessible;

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return QuickItemAccessible::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = attached("name").toString();
            return name.isEmpty() ? plainText(item()->property("text").toString()) : name;
        }
        if (t == QAccessible::Description) {
            return attached("description").toString();
        }
        return QString();
    }
    QAccessible::Role role() const override {
        const auto r = QAccessible::Role(attached("role").toInt());
        return r == QAccessible::NoRole ? fallbackRole() : r;
    }
    // A menu item's keys, as it shows them beside its title.
    QStringList keyBindingsForAction(const QString& action) const override {
        const QString keys = item()->property("shortcutText").toString();
        return action == pressAction() && !keys.isEmpty() ? QStringList{keys} : QStringList{};
    }

protected:
    virtual QAccessible::Role fallbackRole() const { return QAccessible::Client; }
    // Whether the user could act on the control now: enabled and on screen.
    bool actionable() const {
        const auto s = state();
        return !s.disabled && !s.invisible;
    }
    void setFocusIfAsked(const QString& action) {
        if (action == setFocusAction() && state().focusable) {
            item()->forceActiveFocus(Qt::OtherFocusReason);
        }
    }
};

// Buttons and everything built on them.
class ButtonAccessible final : public ControlAccessible {
public:
    using ControlAccessible::ControlAccessible;

    QAccessible::Role role() const override {
        // Qt gives a menu-bar item the role of the bar; it is an item of the bar.
        if (item()->inherits("QQuickMenuBarItem")) {
            return QAccessible::MenuItem;
        }
        return ControlAccessible::role();
    }
    QAccessible::State state() const override {
        QAccessible::State s = itemState();
        // A button whose press selects it without toggling it can say it is checkable through
        // its Accessible; but Qt's control writes its own checkable over that once the bus is
        // on, so a segment the bus must hear checked is checkable itself (its press's toggle
        // undone by its binding).
        s.checkable = item()->property("checkable").toBool() || attached("checkable").toBool();
        s.checked = s.checkable && item()->property("checked").toBool();
        s.pressed = item()->property("pressed").toBool();
        const auto r = role();
        if (r == QAccessible::PageTab || r == QAccessible::ListItem) {
            // A tab is selected when it is the current one, a row when it is highlighted.
            s.selectable = true;
            s.selected =
                r == QAccessible::PageTab ? s.checked : item()->property("highlighted").toBool();
        }
        s.hasPopup = item()->inherits("QQuickMenuBarItem") ||
                     item()->property("subMenu").value<QObject*>() != nullptr;
        // A disclosure (a button that opens and closes what it names) says whether it is open
        // through a property `expanded` of its own.
        if (item()->metaObject()->indexOfProperty("expanded") >= 0) {
            s.expandable = true;
            s.expanded = item()->property("expanded").toBool();
        }
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        if (state().checkable) {
            names << toggleAction();
        }
        names << pressAction();
        if (state().focusable) {
            names << setFocusAction();
        }
        return names;
    }
    void doAction(const QString& action) override {
        if ((action == pressAction() || action == toggleAction()) && actionable()) {
            click();
        }
        setFocusIfAsked(action);
    }

protected:
    QAccessible::Role fallbackRole() const override {
        return item()->property("checkable").toBool() ? QAccessible::CheckBox : QAccessible::Button;
    }

private:
    // The keyboard's click, sent to the control itself: it goes through everything a click
    // does (the press and release, the next check state with its exclusive group, the Action,
    // the click handlers) without taking the keyboard focus from where the user left it.
    void click() {
        QPointer<QQuickItem> target = item();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(target, &press);
        if (target) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                              QStringLiteral(" "));
            QCoreApplication::sendEvent(target, &release);
        }
    }
};

// A busy indicator is a progress bar without a value, busy while it runs.
class BusyIndicatorAccessible final : public ControlAccessible {
public:
    using ControlAccessible::ControlAccessible;

    QAccessible::State state() const override {
        QAccessible::State s = itemState();
        s.focusable = false;
        s.busy = !s.invisible && item()->property("running").toBool();
        return s;
    }
    // Qt calls it an "indicator", which the accessibility bus knows no role for.
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString&) override {}
};

// A scroll bar: its position from 0 to the end (1 less the visible part) is its value. A
// scroll indicator is one that only shows where the view is.
class ScrollBarAccessible final : public ControlAccessible, public QAccessibleValueInterface {
public:
    using ControlAccessible::ControlAccessible;

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return ControlAccessible::interface_cast(t);
    }
    // Qt calls an indicator an "indicator", which the accessibility bus knows no role for.
    QAccessible::Role role() const override { return QAccessible::ScrollBar; }
    QAccessible::State state() const override {
        QAccessible::State s = itemState();
        s.focusable = s.focusable && movable();
        s.readOnly = !movable();
        return s;
    }
    QStringList actionNames() const override {
        return movable() ? QStringList{increaseAction(), decreaseAction()} : QStringList{};
    }
    void doAction(const QString& action) override {
        if (!movable() || !actionable()) {
            return;
        }
        if (action == increaseAction()) {
            QMetaObject::invokeMethod(item(), "increase");
        } else if (action == decreaseAction()) {
            QMetaObject::invokeMethod(item(), "decrease");
        }
    }

    QVariant currentValue() const override { return item()->property("position").toReal(); }
    void setCurrentValue(const QVariant& value) override {
        if (movable() && actionable()) {
            const qreal end = maximumValue().toReal();
            item()->setProperty("position", std::clamp(value.toReal(), 0.0, end));
        }
    }
    QVariant maximumValue() const override {
        return std::max(0.0, 1.0 - item()->property("size").toReal());
    }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override {
        // A scroll bar without a step of its own moves by a tenth, as its increase() does.
        const qreal step = item()->property("stepSize").toReal();
        return step > 0 ? step : 0.1;
    }

private:
    bool movable() const {
        return item()->inherits("QQuickScrollBar") && item()->property("interactive").toBool();
    }
};

// An item made into a control of a role Qt offers no press for (a heading that is the window's
// title bar): it says so with a property `accessiblePress` set to true and handles
// `Accessible.onPressAction`, which the press then reaches.
class PressableAccessible final : public ControlAccessible {
public:
    using ControlAccessible::ControlAccessible;

    QAccessible::State state() const override { return itemState(); }
    QStringList actionNames() const override {
        if (!pressable()) {
            return {};
        }
        return {pressAction()};
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && pressable() && actionable()) {
            QMetaObject::invokeMethod(attachedOf(item()), "pressAction");
        }
    }

protected:
    QAccessible::Role fallbackRole() const override { return QAccessible::StaticText; }

private:
    bool pressable() const { return item()->property("accessiblePress").toBool(); }
};

QAccessibleInterface* controlFactory(const QString&, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    // Only items that take part in accessibility; the others stay out of the tree.
    if (!item || !QuickItemAccessible::isAccessibleItem(item)) {
        return nullptr;
    }
    if (item->inherits("QQuickAbstractButton")) {
        return new ButtonAccessible(item);
    }
    if (item->inherits("QQuickBusyIndicator")) {
        return new BusyIndicatorAccessible(item);
    }
    if (item->inherits("QQuickScrollBar") || item->inherits("QQuickScrollIndicator")) {
        return new ScrollBarAccessible(item);
    }
    if (isTextItem(item)) {
        return makeTextFieldAccessible(item);
    }
    // By the property's declaration, which the item has from the start; its value is read
    // when asked.
    if (item->metaObject()->indexOfProperty("accessiblePress") >= 0) {
        return new PressableAccessible(item);
    }
    return nullptr;
}

} // namespace

void installControlAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace torvane::shell
