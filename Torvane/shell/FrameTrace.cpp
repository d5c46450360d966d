#include "Torvane/shell/FrameTrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <functional>

Q_LOGGING_CATEGORY(framesLog, "torvane.frames", QtInfoMsg)

namespace torvane::shell {

namespace {

bool inherits(const QObject& object, const char* className) {
    for (const QMetaObject* m = object.metaObject(); m; m = m->superClass()) {
        if (qstrcmp(m->className(), className) == 0) {
            return true;
        }
    }
    return false;
}

bool isOn(const QObject& object, const char* property) {
    const QVariant value = object.property(property);
    return value.isValid() && value.toBool();
}

// Whether the object keeps asking for frames while nothing else changes.
bool keepsRunning(const QObject& object, const QQuickItem* item) {
    if (inherits(object, "QQuickAbstractAnimation")) {
        return isOn(object, "running") && !isOn(object, "paused");
    }
    if (inherits(object, "QQmlTimer")) {
        return isOn(object, "running") && isOn(object, "repeat");
    }
    // The app's spring: running, it asks for frames on its timers or on the animation clock.
    if (inherits(object, "torvane::messages::DockSpringAnimator")) {
        return isOn(object, "running");
    }
    if (item && inherits(object, "QQuickBusyIndicator")) {
        return isOn(object, "running") && item->isVisible();
    }
    return false;
}

QString describe(const QObject& object, const QQuickItem* around) {
    QString file;
    if (const QQmlContext* context = QQmlEngine::contextForObject(&object)) {
        file = context->baseUrl().fileName();
    }
    QString type = QString::fromLatin1(object.metaObject()->className());
    type.truncate(type.indexOf(QLatin1String("_QML")) > 0 ? type.indexOf(QLatin1String("_QML"))
                                                          : type.size());
    QString name;
    for (const QQuickItem* item = around; item && name.isEmpty(); item = item->parentItem()) {
        name = item->objectName();
    }
    QString text = type;
    if (!file.isEmpty()) {
        text += QLatin1String(" in ") + file;
    }
    if (!name.isEmpty()) {
        text += QLatin1String(" under \"") + name + QLatin1Char('"');
    }
    return text;
}

} // namespace

void FrameTrace::installIfEnabled() {
    if (qEnvironmentVariableIntValue("TORVANE_FRAME_TRACE") != 1 || !qApp) {
        return;
    }
    auto* trace = new FrameTrace(qApp);
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            trace->watch(quick);
        }
    }
    qApp->installEventFilter(trace);
    qCInfo(framesLog) << "[frames] tracing every frame of the app's windows";
}

FrameTrace::FrameTrace(QObject* parent)
    : QObject(parent) {}

bool FrameTrace::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::PlatformSurface) {
        if (auto* window = qobject_cast<QQuickWindow*>(watched);
            window && !window->property("torvaneFrameTraced").toBool()) {
            watch(window);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FrameTrace::watch(QQuickWindow* window) {
    window->setProperty("torvaneFrameTraced", true);
    connect(window, &QQuickWindow::frameSwapped, this, [window] {
        const QStringList running = runningIn(*window);
        qCInfo(framesLog).noquote()
            << "[frames] window" << QLatin1Char('"') + windowName(*window) + QLatin1Char('"')
            << "swapped a frame; running:"
            << (running.isEmpty() ? QStringLiteral("nothing found")
                                  : running.join(QLatin1String(", ")));
    });
}

QString FrameTrace::windowName(const QQuickWindow& window) {
    if (!window.title().isEmpty()) {
        return window.title();
    }
    if (!window.objectName().isEmpty()) {
        return window.objectName();
    }
    QString type = QString::fromLatin1(window.metaObject()->className());
    if (const QQmlContext* context = QQmlEngine::contextForObject(&window)) {
        type += QLatin1String(" in ") + context->baseUrl().fileName();
    }
    return type;
}

QStringList FrameTrace::runningIn(const QQuickWindow& window) {
    QStringList found;
    const std::function<void(QObject*, const QQuickItem*)> visit = [&](QObject* object,
                                                                       const QQuickItem* around) {
        auto* item = qobject_cast<QQuickItem*>(object);
        const QQuickItem* here = item ? item : around;
        if (keepsRunning(*object, item)) {
            found << describe(*object, here);
        }
        for (QObject* child : object->children()) {
            // Items are reached through their own parent item below.
            if (!qobject_cast<QQuickItem*>(child)) {
                visit(child, here);
            }
        }
        if (item) {
            for (QQuickItem* child : item->childItems()) {
                visit(child, child);
            }
        }
    };
    if (window.contentItem()) {
        visit(window.contentItem(), window.contentItem());
    }
    return found;
}

} // namespace torvane::shell
