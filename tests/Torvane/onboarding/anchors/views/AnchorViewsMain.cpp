// Runs the marks' view tests (Qt Quick Test). QML reaches the registry through the singleton
// `Registry` of module AnchorViewsTest: the frame of a target on screen, and whether a window
// holds a mark.

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

namespace anchor_views_test {

using namespace torvane::onboarding::anchors;

class Registry : public QObject {
    Q_OBJECT

public:
    // The target's frame on screen, or an empty rectangle without one.
    Q_INVOKABLE QRectF frame(const QVariant& target) const {
        const auto t = FirstSuggestionTarget::from(target);
        const auto f = t ? FirstSuggestionAnchor::screenFrame(*t) : std::nullopt;
        return f.value_or(QRectF());
    }
    Q_INVOKABLE bool contains(QQuickItem* item) const {
        return FirstSuggestionAnchor::contains(item ? item->window() : nullptr);
    }
    Q_INVOKABLE int entries() const {
        return static_cast<int>(FirstSuggestionAnchors::shared().entryCount());
    }
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine*) {
        qmlRegisterSingletonType<Registry>(
            "AnchorViewsTest", 1, 0, "Registry",
            [](QQmlEngine*, QJSEngine*) -> QObject* { return new Registry; });
    }
};

} // namespace anchor_views_test

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    anchor_views_test::Setup setup;
    return quick_test_main_with_setup(argc, argv, "anchor_views", TORVANE_VIEW_TESTS, &setup);
}

#include "AnchorViewsMain.moc"
