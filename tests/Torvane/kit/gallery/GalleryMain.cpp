// Draws the kit's gallery in the theme's dark and light forms and saves the pictures:
// kit-gallery <folder> writes gallery-dark.png and gallery-light.png there, and
// kit-gallery <folder> 2 the same drawn at twice the scale, gallery-dark@2x.png and
// gallery-light@2x.png. kit-gallery --show shows it in a window titled "Torvane kit" until
// closed, for a person or a screen reader.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/MotionPreference.h"
#include "Torvane/kit/Theme.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

using namespace torvane::messages;

int main(int argc, char** argv) {
    useAppStyle();
    // The scale is the display's, so it is set before the application reads it.
    const QByteArray scale = argc > 2 ? QByteArray(argv[2]) : QByteArray("1");
    if (scale != "1") {
        qputenv("QT_SCALE_FACTOR", scale);
    }
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: kit-gallery <folder> [<scale>] | --show");
        return 2;
    }
    if (qstrcmp(argv[1], "--show") == 0) {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(TORVANE_GALLERY)));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) {
            qWarning("%s", qPrintable(component.errorString()));
            return 1;
        }
        QQuickWindow window;
        window.setTitle(QStringLiteral("Torvane kit"));
        window.resize(static_cast<int>(item->width()), static_cast<int>(item->height()));
        item->setParentItem(window.contentItem());
        window.show();
        return QCoreApplication::exec();
    }
    // The pictures show each control at rest, so reduced motion holds the marks still.
    MotionPreference::shared().setAnimationsEnabled(false);
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const auto scheme : {Theme::Scheme::dark, Theme::Scheme::light}) {
        Theme::shared().setScheme(scheme);
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral(":/qt/qml"));
        QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(TORVANE_GALLERY)));
        auto* item = qobject_cast<QQuickItem*>(component.create());
        if (!item) {
            qWarning("%s", qPrintable(component.errorString()));
            return 1;
        }
        QQuickWindow window;
        window.resize(static_cast<int>(item->width()), static_cast<int>(item->height()));
        item->setParentItem(window.contentItem());
        window.show();
        QCoreApplication::processEvents();
        window.resize(static_cast<int>(item->width()), static_cast<int>(item->height()));
        QCoreApplication::processEvents();
        const QString name =
            QStringLiteral("gallery-%1%2.png")
                .arg(scheme == Theme::Scheme::dark ? QStringLiteral("dark")
                                                   : QStringLiteral("light"),
                     scale == "1" ? QString()
                                  : QStringLiteral("@%1x").arg(QString::fromLatin1(scale)));
        if (!window.grabWindow().save(out.filePath(name))) {
            qWarning("could not write %s", qPrintable(name));
            return 1;
        }
        delete item;
    }
    return 0;
}
