#include "Torvane/shell/ThemePalette.h"

#include <QApplication>
#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStyleFactory>
#include <memory>

namespace torvane::shell {

namespace {

// The theme singleton of the engine's views. Asked for through QML, which imports the module
// first when no view has yet.
QObject* themeOf(QQmlEngine& engine) {
    QQmlComponent reader(&engine);
    reader.setData("import QtQml\nimport Torvane.Shell\n"
                   "QtObject { readonly property QtObject theme: Theme }",
                   QUrl());
    std::unique_ptr<QObject> read(reader.create());
    return read ? read->property("theme").value<QObject*>() : nullptr;
}

} // namespace

QPalette themePalette(QQmlEngine& engine) {
    QObject* theme = themeOf(engine);
    if (!theme) {
        qWarning("the app's theme is missing: the widgets keep the desktop's palette");
        return QApplication::palette();
    }
    const auto color = [&](const char* name) { return theme->property(name).value<QColor>(); };
    QPalette p;
    const auto set = [&](QPalette::ColorRole role, const char* name) {
        p.setColor(QPalette::All, role, color(name));
    };
    set(QPalette::Window, "background");
    set(QPalette::WindowText, "foreground");
    set(QPalette::Base, "field");
    set(QPalette::AlternateBase, "background");
    set(QPalette::Text, "foreground");
    set(QPalette::Button, "control");
    set(QPalette::ButtonText, "foreground");
    set(QPalette::PlaceholderText, "secondary");
    set(QPalette::ToolTipBase, "field");
    set(QPalette::ToolTipText, "foreground");
    set(QPalette::Highlight, "accent");
    set(QPalette::Link, "accent");
    set(QPalette::Light, "light");
    set(QPalette::Midlight, "midlight");
    set(QPalette::Mid, "mid");
    set(QPalette::Dark, "dark");
    set(QPalette::Shadow, "shadow");
    p.setColor(QPalette::All, QPalette::BrightText, Qt::white);
    p.setColor(QPalette::All, QPalette::HighlightedText, Qt::white);
    for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        p.setColor(QPalette::Disabled, role, color("secondary"));
    }
    // Fusion etches disabled text: a copy in the light colour below and to the right, meant for
    // a light menu. On a dark one that copy is brighter than the text itself, so it is left out.
    p.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    return p;
}

void applyWidgetTheme(QQmlEngine& engine) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(themePalette(engine));
}

} // namespace torvane::shell
