#include "platform/cursor/SystemCursorImages.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>
#include <X11/Xcursor/Xcursor.h>

namespace torvane::platform::cursor {

namespace {

Display* x11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

QByteArray themeName() {
    QByteArray env = qgetenv("XCURSOR_THEME");
    if (!env.isEmpty()) {
        return env;
    }
    if (Display* display = x11Display()) {
        if (const char* theme = XcursorGetTheme(display)) {
            return QByteArray(theme);
        }
    }
    return QByteArrayLiteral("Adwaita");
}

int themeSize() {
    bool ok = false;
    const int env = qEnvironmentVariableIntValue("XCURSOR_SIZE", &ok);
    if (ok && env > 0) {
        return env;
    }
    if (Display* display = x11Display()) {
        if (const int size = XcursorGetDefaultSize(display); size > 0) {
            return size;
        }
    }
    return 24;
}

std::optional<SystemCursorImage> load(const QString& name) {
    const QByteArray theme = themeName();
    XcursorImage* image =
        XcursorLibraryLoadImage(name.toLatin1().constData(), theme.constData(), themeSize());
    if (!image && theme != "Adwaita") {
        image = XcursorLibraryLoadImage(name.toLatin1().constData(), "Adwaita", themeSize());
    }
    if (!image) {
        return std::nullopt;
    }
    SystemCursorImage out;
    // The pixels are premultiplied ARGB, one 32-bit word each.
    out.image = QImage(reinterpret_cast<const uchar*>(image->pixels), int(image->width),
                       int(image->height), QImage::Format_ARGB32_Premultiplied)
                    .copy();
    out.hotSpot = QPoint(int(image->xhot), int(image->yhot));
    XcursorImageDestroy(image);
    return out;
}

} // namespace

std::optional<SystemCursorImage> systemCursorImage(const QString& name) {
    static QHash<QString, std::optional<SystemCursorImage>> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd()) {
        return *found;
    }
    auto loaded = load(name);
    cache.insert(name, loaded);
    return loaded;
}

} // namespace torvane::platform::cursor
