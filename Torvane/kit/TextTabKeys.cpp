#include "Torvane/kit/TextTabKeys.h"

#include <QQuickItem>
#include <QVariant>

namespace torvane::messages {

TextTabKeys::Effect TextTabKeys::effect(int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Tab && key != Qt::Key_Backtab) {
        return Effect::none;
    }
    const auto held = modifiers & ~Qt::KeypadModifier;
    const auto others = held & ~Qt::ShiftModifier;
    if (others == Qt::ControlModifier) {
        return Effect::insertTab;
    }
    if (others != Qt::NoModifier) {
        return Effect::none;
    }
    // Shift+Tab arrives as Backtab on X11, and as Tab with Shift elsewhere.
    return key == Qt::Key_Backtab || (held & Qt::ShiftModifier) ? Effect::moveBack
                                                                : Effect::moveForward;
}

bool TextTabKeys::press(QQuickItem* editor, int key, int modifiers) {
    if (!editor) {
        return false;
    }
    const auto e = effect(key, Qt::KeyboardModifiers(modifiers));
    switch (e) {
    case Effect::none:
        return false;
    case Effect::insertTab: {
        if (editor->property("readOnly").toBool()) {
            return true;
        }
        const int start = editor->property("selectionStart").toInt();
        const int end = editor->property("selectionEnd").toInt();
        if (end > start) {
            QMetaObject::invokeMethod(editor, "remove", Q_ARG(int, start), Q_ARG(int, end));
        }
        QMetaObject::invokeMethod(editor, "insert",
                                  Q_ARG(int, editor->property("cursorPosition").toInt()),
                                  Q_ARG(QString, QStringLiteral("\t")));
        return true;
    }
    case Effect::moveForward:
    case Effect::moveBack: {
        const bool forward = e == Effect::moveForward;
        if (QQuickItem* next = editor->nextItemInFocusChain(forward); next && next != editor) {
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        return true;
    }
    }
    return false;
}

} // namespace torvane::messages

#include "moc_TextTabKeys.cpp" // NOLINT(bugprone-suspicious-include)
