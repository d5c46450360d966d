#include "Torvane/home/folders/HomeFolderImages.h"

#include "Torvane/kit/AppIcons.h"

#include <QQmlEngine>
#include <QStringList>

namespace torvane::home {

namespace HomeFolderGlyphs {

organization::FolderPalette paletteNamed(const QString& name) {
    using organization::FolderPalette;
    for (auto p : {FolderPalette::finder, FolderPalette::earth, FolderPalette::nord,
                   FolderPalette::scheme}) {
        const auto n = contracts::jsonString(p);
        if (name == QLatin1String(n.data(), qsizetype(n.size()))) {
            return p;
        }
    }
    return FolderPalette::finder;
}

QColor color(const QString& palette, qint64 index, bool dark, const QColor& accent) {
    return organization::folderColor(paletteNamed(palette), index, {dark, accent});
}

QString imageURL(const QString& symbol, const QString& palette, qint64 index, bool dark,
                 const QColor& accent) {
    // image://homefolders/<symbol>/<palette>/<index>/<dark|light>/<accent as #rrggbb>
    return QStringLiteral("image://%1/%2/%3/%4/%5/%6")
        .arg(QLatin1String(HomeFolderImages::providerName), symbol, palette, QString::number(index),
             dark ? QStringLiteral("dark") : QStringLiteral("light"),
             accent.name(QColor::HexRgb).mid(1));
}

std::optional<ImageKey> readKey(const QString& id) {
    const auto parts = id.split(QLatin1Char('/'));
    if (parts.size() != 5 ||
        (parts[0] != QLatin1String("circle.fill") && parts[0] != QLatin1String("folder.fill"))) {
        return std::nullopt;
    }
    bool number = false;
    ImageKey key;
    key.symbol = parts[0];
    key.palette = parts[1];
    key.index = parts[2].toLongLong(&number);
    if (!number) {
        return std::nullopt;
    }
    key.dark = parts[3] == QLatin1String("dark");
    key.accent = QColor(QLatin1Char('#') + parts[4]);
    return key;
}

} // namespace HomeFolderGlyphs

HomeFolderImageProvider::HomeFolderImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage HomeFolderImageProvider::requestImage(const QString& id, QSize* size,
                                             const QSize& requestedSize) {
    const auto key = HomeFolderGlyphs::readKey(id);
    const int side = requestedSize.isValid() && requestedSize.width() > 0
                         ? std::max(requestedSize.width(), requestedSize.height())
                         : 16;
    QImage image;
    if (key) {
        const auto colour =
            HomeFolderGlyphs::color(key->palette, key->index, key->dark, key->accent);
        image = messages::AppIcons::tinted(key->symbol, side, colour);
    }
    if (image.isNull()) {
        // Without its drawing the symbol shows as nothing rather than as a broken image.
        image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size) {
        *size = image.size();
    }
    return image;
}

HomeFolderImages::HomeFolderImages(QObject* parent)
    : QObject(parent) {}

void HomeFolderImages::install(QQmlEngine& engine) {
    if (!engine.imageProvider(QLatin1String(providerName))) {
        engine.addImageProvider(QLatin1String(providerName), new HomeFolderImageProvider);
    }
}

HomeFolderImages* HomeFolderImages::create(QQmlEngine* engine, QJSEngine*) {
    if (engine) {
        install(*engine);
    }
    return new HomeFolderImages;
}

QColor HomeFolderImages::color(const QString& palette, qint64 index, bool dark,
                               const QColor& accent) const {
    return HomeFolderGlyphs::color(palette, index, dark, accent);
}

QString HomeFolderImages::colorImage(const QString& palette, qint64 index, bool dark,
                                     const QColor& accent) const {
    return HomeFolderGlyphs::imageURL(QStringLiteral("circle.fill"), palette, index, dark, accent);
}

QString HomeFolderImages::folderImage(const QString& palette, qint64 index, bool dark,
                                      const QColor& accent) const {
    return HomeFolderGlyphs::imageURL(QStringLiteral("folder.fill"), palette, index, dark, accent);
}

} // namespace torvane::home

#include "moc_HomeFolderImages.cpp" // NOLINT(bugprone-suspicious-include)
