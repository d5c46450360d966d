#include "Torvane/home/window/HomeKeys.h"

#include "Torvane/home/data/HomeNavigation.h"
#include "Torvane/home/folders/HomeOrganization.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace torvane::home {

namespace {

constexpr Qt::KeyboardModifiers counted =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

HomeKeyDecision act(std::string name) {
    return {true, std::move(name)};
}

} // namespace

HomeKeyDecision HomeKeys::decide(const HomeKeyPress& press, const HomeKeyContext& c) {
    // Keypad and other flags that some keys carry are no modifiers.
    const auto modifiers = press.modifiers & counted;
    const bool none = modifiers == Qt::NoModifier;
    const bool ctrlOnly = modifiers == Qt::ControlModifier;
    const bool focused = c.box != HomeTextBox::none;

    if (press.key == Qt::Key_Equal && ctrlOnly) {
        return c.canZoomIn ? act("zoom_in") : HomeKeyDecision{};
    }
    if (press.key == Qt::Key_Escape && none) {
        if (focused) {
            // A one-line field clears itself, an input method cancels what it composes, and an
            // inline edit cancels the edit.
            if (c.box != HomeTextBox::multiLine || c.editsSelectedItem) {
                return {};
            }
            return act("leave_box");
        }
        return c.showsThread ? act("close_chat") : HomeKeyDecision{};
    }
    if (focused) {
        return {};
    }
    if ((press.key == Qt::Key_Up || press.key == Qt::Key_Down) && none) {
        if (c.focusAnswersArrows) {
            return {};
        }
        if (press.isAutoRepeat) {
            return {true, std::nullopt};
        }
        return act(press.key == Qt::Key_Up ? "previous_chat" : "next_chat");
    }
    if ((press.key == Qt::Key_Return || press.key == Qt::Key_Enter) && none) {
        if (c.focusAnswersReturn) {
            return {};
        }
        return c.hasOpenChat ? act("reply") : HomeKeyDecision{};
    }
    if (press.key == Qt::Key_Backspace && ctrlOnly) {
        return c.hasOpenChat && c.openChatHasChat ? act("delete_chat") : HomeKeyDecision{};
    }
    if (press.key == Qt::Key_E && none) {
        if (!c.canArchiveOpenChat) {
            return {};
        }
        return press.isAutoRepeat ? HomeKeyDecision{true, std::nullopt} : act("archive");
    }
    if (press.key == Qt::Key_Z && ctrlOnly) {
        return c.offersUndo ? act("undo") : HomeKeyDecision{};
    }
    return {};
}

HomeTextBox HomeKeys::textBox(const QObject* focus) {
    if (!focus || focus->property("readOnly").toBool()) {
        return HomeTextBox::none;
    }
    if (focus->inherits("QQuickTextInput")) {
        return HomeTextBox::singleLine;
    }
    if (focus->inherits("QQuickTextEdit")) {
        return focus->property("preeditText").toString().isEmpty() ? HomeTextBox::multiLine
                                                                   : HomeTextBox::composing;
    }
    return HomeTextBox::none;
}

bool HomeKeys::popupOpen(const QWindow* window) {
    const auto* quick = qobject_cast<const QQuickWindow*>(window);
    if (!quick || !quick->contentItem()) {
        return false;
    }
    // Qt Quick Controls place the item of every open popup in the window's overlay, an item of
    // the content item, and make the popup that item's owner.
    for (const QQuickItem* layer : quick->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay")) {
            continue;
        }
        for (const QQuickItem* shown : layer->childItems()) {
            if (!shown->isVisible() || !shown->inherits("QQuickPopupItem")) {
                continue;
            }
            const QObject* popup = shown->parent();
            if (!popup || !popup->inherits("QQuickToolTip")) {
                return true;
            }
        }
    }
    return false;
}

void HomeKeys::leaveEmptyBox(QWindow* window) {
    auto* quick = qobject_cast<QQuickWindow*>(window);
    if (!quick) {
        return;
    }
    QObject* focus = quick->focusObject();
    const auto box = textBox(focus);
    if ((box == HomeTextBox::singleLine || box == HomeTextBox::multiLine) &&
        focus->property("text").toString().isEmpty()) {
        // The box gives up its focus to the scope around it: no box has it, and the window's
        // keys still arrive.
        if (auto* item = qobject_cast<QQuickItem*>(focus)) {
            item->setFocus(false, Qt::OtherFocusReason);
        }
    }
}

HomeKeys::HomeKeys(QObject* parent)
    : QObject(parent) {}

HomeKeys::~HomeKeys() {
    if (installed_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

void HomeKeys::setModel(HomeModel* model) {
    if (model_ != model) {
        model_ = model;
        emit modelChanged();
    }
}

void HomeKeys::setWindow(QWindow* window) {
    if (window_ != window) {
        window_ = window;
        updateFilter();
        emit windowChanged();
    }
}

void HomeKeys::setCovered(bool covered) {
    if (covered_ != covered) {
        covered_ = covered;
        emit coveredChanged();
    }
}

void HomeKeys::setOrganization(HomeOrganization* organization) {
    if (organization_ != organization) {
        organization_ = organization;
        emit organizationChanged();
    }
}

void HomeKeys::setZoom(QObject* zoom) {
    if (zoom_ != zoom) {
        zoom_ = zoom;
        emit zoomChanged();
    }
}

void HomeKeys::setFirstRun(QObject* firstRun) {
    if (firstRun_ != firstRun) {
        firstRun_ = firstRun;
        emit firstRunChanged();
    }
}

HomeKeys::FirstRunKey HomeKeys::firstRunKey(const HomeKeyPress& press) {
    if ((press.modifiers & counted) != Qt::NoModifier) {
        return FirstRunKey::none;
    }
    if (press.key == Qt::Key_Escape) {
        return FirstRunKey::close;
    }
    if (press.key == Qt::Key_Return || press.key == Qt::Key_Enter) {
        return press.isAutoRepeat ? FirstRunKey::none : FirstRunKey::pressDefault;
    }
    return FirstRunKey::none;
}

bool HomeKeys::firstRunShows() const {
    return firstRun_ && firstRun_->property("shown").toBool() && !covered_ && !popupOpen(window_);
}

void HomeKeys::updateFilter() {
    // The filter is in place exactly while the keys have a window.
    auto* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    if (window_ && !installed_) {
        app->installEventFilter(this);
        installed_ = true;
    } else if (!window_ && installed_) {
        app->removeEventFilter(this);
        installed_ = false;
    }
}

HomeKeyContext HomeKeys::context() {
    HomeKeyContext c;
    auto& model = *model_;
    const QObject* focus = window_->focusObject();
    c.box = textBox(focus);
    c.focusAnswersArrows = focus && focus->property("answersListKeys").toBool();
    c.focusAnswersReturn =
        c.focusAnswersArrows || (focus && focus->property("answersReturn").toBool());
    if (const auto selected = model.selected()) {
        c.editsSelectedItem = model.editing().contains(selected->id);
    }
    c.canZoomIn = zoom_ && zoom_->property("canZoomIn").toBool();
    c.showsThread = model.showsThread();
    const auto open = HomeNavigation::openChat(model);
    c.hasOpenChat = open.has_value();
    c.openChatHasChat = open && open->chatID;
    c.canArchiveOpenChat = open && HomeNavigation::canArchive(model, *open);
    c.offersUndo = model.undo().has_value();
    return c;
}

bool HomeKeys::isCovered() const {
    return covered_ || (organization_ && organization_->modal()) || popupOpen(window_);
}

bool HomeKeys::handle(QKeyEvent* event, QWindow* target) {
    if (window_ && target == window_ && firstRunShows()) {
        // The card covers the Home: its two keys act on it, and no other key reaches the Home.
        const HomeKeyPress press{event->key(), event->modifiers(), event->isAutoRepeat()};
        switch (firstRunKey(press)) {
        case FirstRunKey::close:
            QMetaObject::invokeMethod(firstRun_, "close");
            return true;
        case FirstRunKey::pressDefault: {
            bool pressed = false;
            QMetaObject::invokeMethod(firstRun_, "pressDefault", Q_RETURN_ARG(bool, pressed));
            return true;
        }
        case FirstRunKey::none:
            return false;
        }
    }
    if (!model_ || !window_ || target != window_ || isCovered()) {
        return false;
    }
    const auto decision =
        decide({event->key(), event->modifiers(), event->isAutoRepeat()}, context());
    if (decision.action) {
        perform(*decision.action);
    }
    return decision.taken;
}

void HomeKeys::perform(const std::string& action) {
    QPointer<HomeModel> model = model_;
    model_->analytics().action("HomeKeys." + action, "home", {}, [this, model, action] {
        if (!model) {
            return;
        }
        if (action == "zoom_in") {
            if (zoom_) {
                QMetaObject::invokeMethod(zoom_, "zoomIn");
            }
        } else if (action == "leave_box") {
            // The box keeps its text; only the focus leaves it.
            if (auto* focus = window_ ? window_->focusObject() : nullptr) {
                focus->setProperty("focus", false);
            }
        } else if (action == "close_chat") {
            model->closeThread();
        } else if (action == "previous_chat") {
            HomeNavigation::showAdjacent(*model, -1);
        } else if (action == "next_chat") {
            HomeNavigation::showAdjacent(*model, 1);
        } else if (action == "reply") {
            model->focus(HomeFocus::Box::reply);
        } else if (action == "delete_chat") {
            HomeNavigation::askToDeleteOpenChat(*model);
        } else if (action == "archive") {
            HomeNavigation::archiveOpenChat(*model);
        } else if (action == "undo") {
            model->performUndo();
        }
    });
}

bool HomeKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Asked of the focused item before any shortcut fires: a key the Home takes is no
        // shortcut of a menu or control inside the window.
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = QGuiApplication::focusWindow();
        if (target && target == window_ && firstRunShows() &&
            firstRunKey({key->key(), key->modifiers(), key->isAutoRepeat()}) != FirstRunKey::none) {
            event->accept();
            return false;
        }
        if (model_ && target && target == window_ && !isCovered() &&
            decide({key->key(), key->modifiers(), key->isAutoRepeat()}, context()).taken) {
            event->accept();
        }
        return false;
    }
    // A press reaches the window first and then its items; only the window's delivery counts.
    auto* target = qobject_cast<QWindow*>(watched);
    if (!target || event->type() != QEvent::KeyPress) {
        return false;
    }
    return handle(static_cast<QKeyEvent*>(event), target);
}

} // namespace torvane::home

#include "moc_HomeKeys.cpp" // NOLINT(bugprone-suspicious-include)
