#pragma once
// Where the Settings window finds what it shows, so that areas built later place their pages
// and sections without editing the hub:
//
//   - a tab's page ("general", "access", ...): one component a tab; a later registration
//     replaces the earlier one;
//   - sections inside a page, by slot name: "access", "privacy", "account" and "timeBack" are
//     the slots the built-in pages show, in ascending order (ties in registration order);
//   - developer pages by destination ("recording", "knowledge", "interactions", "generation",
//     "versions"): the Developer tab lists a row for each destination that has a page.
//
// Every component is created with the properties `session` (the app session) and `hub` (the
// window's SettingsHub) when it declares them. A section shown by a search result names its root
// item's objectName after its anchor ("phoneSection" for `phone`) and lights its header while
// `hub.highlight` equals the anchor.
//
// Registration happens once at start-up, before the first window (GUI thread).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace torvane::settings {

class SettingsPages : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The module's own components, by file name.
    static QUrl builtIn(const QString& file);

    static void setPage(const QString& tab, const QUrl& component);
    static void addSection(const QString& slot, const QUrl& component, int order = 0);
    static void setDestinationPage(const QString& destination, const QUrl& component);
    // Forgets every registration but the module's own (tests).
    static void restoreBuiltIns();

    // The page of a tab; empty when none is registered.
    Q_INVOKABLE QUrl page(const QString& tab) const;
    // The sections of a slot, in order.
    Q_INVOKABLE QVariantList sections(const QString& slot) const;
    // The developer pages that exist, in the Developer tab's order.
    Q_INVOKABLE QStringList destinations() const;
    Q_INVOKABLE QUrl destinationPage(const QString& destination) const;

    static SettingsPages* create(QQmlEngine*, QJSEngine*);
};

} // namespace torvane::settings
