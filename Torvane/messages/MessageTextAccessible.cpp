#include "Torvane/messages/MessageTextAccessible.h"

#include "Torvane/kit/AccessibleAttached.h"
#include "Torvane/messages/MessageTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QAccessibleObject>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextLayout>

namespace torvane::messages {

namespace {

// Items that take part in the accessibility tree: they have the attached object and are not
// marked ignored.
bool isAccessibleItem(const QQuickItem* item) {
    const QObject* attached = accessibleAttached(item);
    return attached && !attached->property("ignored").toBool();
}

class MessageTextAccessible final : public QAccessibleObject, public QAccessibleTextInterface {
public:
    explicit MessageTextAccessible(MessageTextView* view)
        : QAccessibleObject(view) {}

    MessageTextView* view() const { return static_cast<MessageTextView*>(object()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleObject::interface_cast(type);
    }

    QWindow* window() const override { return view()->window(); }
    QAccessibleInterface* parent() const override {
        for (QQuickItem* p = view()->parentItem(); p; p = p->parentItem()) {
            if (isAccessibleItem(p)) {
                return QAccessible::queryAccessibleInterface(p);
            }
        }
        return view()->window() ? QAccessible::queryAccessibleInterface(view()->window()) : nullptr;
    }

    // The links: the accessible items inside the view.
    QList<QQuickItem*> children() const {
        QList<QQuickItem*> out;
        for (QQuickItem* child : view()->childItems()) {
            if (isAccessibleItem(child)) {
                out.append(child);
            }
        }
        return out;
    }
    QAccessibleInterface* child(int index) const override {
        const auto all = children();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index])
                                                : nullptr;
    }
    int childCount() const override { return int(children().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(children().indexOf(qobject_cast<QQuickItem*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (QQuickItem* child : children()) {
            if (auto* iface = QAccessible::queryAccessibleInterface(child);
                iface && iface->rect().contains(x, y)) {
                return iface;
            }
        }
        return nullptr;
    }

    QString text(QAccessible::Text t) const override {
        const QObject* attached = accessibleAttached(view());
        switch (t) {
        case QAccessible::Name:
            return attached ? attached->property("name").toString() : QString();
        case QAccessible::Description:
            return attached ? attached->property("description").toString() : QString();
        case QAccessible::Value:
            return view()->text();
        default:
            return QString();
        }
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = view()->isSelectable();
        s.focusable = view()->isSelectable();
        s.focused = view()->hasActiveFocus();
        s.invisible = !view()->isVisible() || !view()->window();
        s.disabled = !view()->isEnabled();
        return s;
    }
    QRect rect() const override {
        return screenRect(QRectF(0, 0, view()->width(), view()->height()));
    }

    // ---- text ----
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const auto range = view()->selectedRange();
        if (selectionIndex == 0 && range && range->length > 0) {
            *startOffset = range->location;
            *endOffset = range->end();
        } else {
            *startOffset = *endOffset = 0;
        }
    }
    int selectionCount() const override {
        const auto range = view()->selectedRange();
        return range && range->length > 0 ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override { view()->select(cursorPosition(), 0); }
    void setSelection(int, int startOffset, int endOffset) override {
        if (view()->isSelectable()) {
            view()->select(std::min(startOffset, endOffset), std::abs(endOffset - startOffset));
        }
    }
    int cursorPosition() const override {
        const auto range = view()->selectedRange();
        return range ? range->end() : 0;
    }
    void setCursorPosition(int position) override {
        if (view()->isSelectable()) {
            view()->select(position, 0);
        }
    }
    QString text(int startOffset, int endOffset) const override {
        return view()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return view()->length(); }
    QRect characterRect(int offset) const override {
        const MessageDocument* laid = document();
        if (!laid) {
            return {};
        }
        QTextDocument& doc = laid->document();
        const int position = laid->positionOf(offset);
        const QTextBlock block = doc.findBlock(position);
        if (!block.isValid() || !block.layout()) {
            return {};
        }
        const int inBlock = position - block.position();
        const QTextLine line = block.layout()->lineForTextPosition(inBlock);
        if (!line.isValid()) {
            return {};
        }
        const QRectF blockBox = doc.documentLayout()->blockBoundingRect(block);
        const double x1 = line.cursorToX(inBlock);
        const double x2 = line.cursorToX(inBlock + 1);
        return screenRect(QRectF(blockBox.x() + std::min(x1, x2), blockBox.y() + line.y(),
                                 std::max(1.0, std::abs(x2 - x1)), line.height()));
    }
    int offsetAtPoint(const QPoint& point) const override {
        if (!view()->window()) {
            return -1;
        }
        const QPointF local = view()->mapFromScene(view()->window()->mapFromGlobal(point));
        if (local.x() < 0 || local.y() < 0 || local.x() > view()->width() ||
            local.y() > view()->height()) {
            return -1;
        }
        return view()->indexAt(local.x(), local.y());
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return QString();
    }

private:
    const MessageDocument* document() const { return view()->laidDocument(); }

    QRect screenRect(const QRectF& local) const {
        if (!view()->window()) {
            return {};
        }
        const QRectF scene = view()->mapRectToScene(local);
        return QRect(view()->window()->mapToGlobal(scene.topLeft().toPoint()),
                     scene.size().toSize());
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<MessageTextView*>(object)) {
        return new MessageTextAccessible(view);
    }
    return nullptr;
}

} // namespace

void installMessageTextAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace torvane::messages
