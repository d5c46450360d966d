#include "Torvane/runs/ArtifactPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QQmlEngine>
#include <QQuickWindow>

// Qt's global shared OpenGL context, which the web engine reads (exported by Qt GUI, declared
// only in its private headers).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace torvane::runs::ArtifactPages {

namespace {

constexpr const char* glIntegration = "QT_XCB_GL_INTEGRATION";
// Set by chooseRenderer() for the application object alone, taken back by prepare().
bool glIntegrationSet = false;

bool viewsDrawInSoftware() {
    const QByteArray backend = qgetenv("QT_QUICK_BACKEND");
    return backend.isEmpty() || backend == "software";
}

} // namespace

void chooseRenderer() {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    } else if (!viewsDrawInSoftware()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return;
    }
    // Nothing here draws with OpenGL, yet the web engine asks Qt whether OpenGL may be used from
    // several threads when it starts, and on X11 Qt answers by creating a trial GLX context: the
    // whole of Mesa. Without a GL integration the answer is no and nothing loads.
    if (qEnvironmentVariableIsEmpty(glIntegration)) {
        qputenv(glIntegration, "none");
        glIntegrationSet = true;
    }
}

void prepare(QQmlEngine& engine) {
    engine.addImportPath(
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../qml")));
    if (glIntegrationSet) {
        // The platform reads it once, on the first question about OpenGL, asked here; the
        // programs the app starts keep the user's own setting.
        QOpenGLContext::supportsThreadedOpenGL();
        qunsetenv(glIntegration);
        glIntegrationSet = false;
    }
    // Qt WebEngine 6.4 reads the format of the global shared context when it starts, whichever
    // renderer draws, and crashes when there is none. With the views in software it uses no
    // OpenGL at all: a context that is never created answers with the default format and loads
    // no driver, where a created one maps Mesa's software OpenGL (its compiler alone is 44 MB).
    if (!viewsDrawInSoftware() || qt_gl_global_share_context()) {
        return;
    }
    auto* placeholder = new QOpenGLContext(QCoreApplication::instance());
    qt_gl_set_global_share_context(placeholder);
    // The web engine's own end runs first (the routines run last added first), then Qt's.
    qAddPostRoutine([] { qt_gl_set_global_share_context(nullptr); });
}

} // namespace torvane::runs::ArtifactPages
