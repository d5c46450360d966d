#pragma once
// The accessible role a control's QML gives it, kept. A Qt Quick control (and a text field)
// writes its type's own role over its Accessible.role when it completes with accessibility on
// and again whenever accessibility turns on, so that a screen reader hears a radio button made
// from a plain button as a "push button" and a menu's section header made from a menu item as a
// menu item. A control whose role is not its type's own sets it here instead
// (`ControlRole.role: Accessible.RadioButton`), and the role is written back each time the
// control's Accessible.role is changed from it.
// A Label is no use here: over the accessibility bus Qt 6.4 reports it as static text whatever
// its Accessible.role says, kept or not. A heading a screen reader must hear as one is a Text
// with `Accessible.role: Accessible.Heading`, which no type writes over.

#include <QObject>
#include <QQmlProperty>
#include <qqmlintegration.h>

namespace torvane::messages {

class ControlRole : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ControlRole is an attached property.")
    QML_ATTACHED(ControlRole)
    // A QAccessible::Role (QML's Accessible.* values); 0 leaves the control's role alone.
    Q_PROPERTY(int role READ role WRITE setRole NOTIFY roleChanged)

public:
    explicit ControlRole(QObject* control);
    static ControlRole* qmlAttachedProperties(QObject* control);

    int role() const { return role_; }
    void setRole(int role);

signals:
    void roleChanged();

private slots:
    void keep();

private:
    QQmlProperty accessibleRole_;
    int role_ = 0;
};

} // namespace torvane::messages
