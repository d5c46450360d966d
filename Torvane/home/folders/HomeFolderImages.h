#pragma once
// How a folder looks everywhere: the colour of a palette index under the palette in force (an
// index outside the palette draws as its gray), and the images of the menus that pick a colour
// (a filled circle) or a folder (a filled folder), each carrying its colour in its pixels, so a
// menu's own tint does not touch it. The images come from the image provider "homefolders",
// keyed by symbol, palette, index and appearance, which the QML singleton `HomeFolderImages`
// installs on its engine.
//
// GUI thread only.

#include "Torvane/home/folders/FolderPalette.h"

#include <QColor>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace torvane::home {

namespace HomeFolderGlyphs {
// The palette named ("finder", "earth", "nord", "scheme"); an unknown name is the first.
organization::FolderPalette paletteNamed(const QString& name);
// The colour of `index` in the palette for the appearance.
QColor color(const QString& palette, qint64 index, bool dark, const QColor& accent);
// The provider's image of `symbol` ("circle.fill" or "folder.fill") in that colour.
QString imageURL(const QString& symbol, const QString& palette, qint64 index, bool dark,
                 const QColor& accent);
struct ImageKey {
    QString symbol;
    QString palette;
    qint64 index = 0;
    bool dark = false;
    QColor accent;
};
// Reads an id of the provider; none for one that names no symbol of the menus.
std::optional<ImageKey> readKey(const QString& id);
} // namespace HomeFolderGlyphs

class HomeFolderImageProvider : public QQuickImageProvider {
public:
    HomeFolderImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

class HomeFolderImages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr const char* providerName = "homefolders";

    explicit HomeFolderImages(QObject* parent = nullptr);
    static HomeFolderImages* create(QQmlEngine* engine, QJSEngine*);
    // Installs the image provider on `engine` once; the engine's owner calls it before any view
    // that shows the images is made.
    static void install(QQmlEngine& engine);

    Q_INVOKABLE QColor color(const QString& palette, qint64 index, bool dark,
                             const QColor& accent) const;
    // A palette colour's image for a colour menu, and a folder's for a folder menu.
    Q_INVOKABLE QString colorImage(const QString& palette, qint64 index, bool dark,
                                   const QColor& accent) const;
    Q_INVOKABLE QString folderImage(const QString& palette, qint64 index, bool dark,
                                    const QColor& accent) const;
};

} // namespace torvane::home
