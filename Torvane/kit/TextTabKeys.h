#pragma once
// Tab in the app's multi-line text boxes, as in the forms of the desktop: Tab and Shift+Tab move
// the keyboard focus on to the next or previous control, so that the keyboard can leave the
// box; Ctrl+Tab (with or without Shift) writes a tab in its place. A box hands each key press
// to `press` from its `Keys.onPressed` and takes the answer as the event's `accepted`.
//
// GUI thread only.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace torvane::messages {

class TextTabKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Effect { none, moveForward, moveBack, insertTab };
    // What a press of `key` with `modifiers` does in a text box (the keypad's flag is ignored).
    static Effect effect(int key, Qt::KeyboardModifiers modifiers);

    // Acts on the press in `editor` (a Qt Quick TextEdit or TextArea); true when it was one of
    // the keys above. A read-only box takes no tab; the focus still moves on from it.
    Q_INVOKABLE bool press(QQuickItem* editor, int key, int modifiers);
};

} // namespace torvane::messages
