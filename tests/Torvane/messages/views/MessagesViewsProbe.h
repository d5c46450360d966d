#pragma once
// The view tests' handle on what the views reach outside themselves (QML singleton `Probe` of
// module MessagesTest): the clipboard, the desktop's workspace behind the link rule, the
// copies' analytics, and what a message text view holds inside.

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/messages/MessageTextView.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

namespace messages_views_test {

class Probe : public QObject {
    Q_OBJECT

public:
    Probe();
    ~Probe() override;

    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE QString clipboardHtml() const;
    Q_INVOKABLE QString clipboardRtf() const;
    // Puts a marker on the clipboard, to tell whether a copy replaced it.
    Q_INVOKABLE void markClipboard() const;
    // What the links asked of the desktop: "openURL https://…", in order.
    Q_INVOKABLE QStringList workspaceCalls() const;
    Q_INVOKABLE void forgetWorkspaceCalls();
    // The properties of the newest "ui_action", and how many there were.
    Q_INVOKABLE QVariantMap lastAction() const;
    Q_INVOKABLE int actionCount() const;

    Q_INVOKABLE bool hasBackground(torvane::messages::MessageTextView* view) const;
    Q_INVOKABLE QString foregroundAt(torvane::messages::MessageTextView* view, int index) const;
    Q_INVOKABLE int alignmentAt(torvane::messages::MessageTextView* view, int index) const;
    Q_INVOKABLE int applyCount(torvane::messages::MessageTextView* view) const;
    Q_INVOKABLE int lastChangeFrom(torvane::messages::MessageTextView* view) const;
    Q_INVOKABLE bool lastChangeWhole(torvane::messages::MessageTextView* view) const;
    Q_INVOKABLE int measureCount(torvane::messages::MessageTextView* view) const;
    Q_INVOKABLE int cursorShape(QQuickItem* item) const;
    // A pre-styled text: the words in bold.
    Q_INVOKABLE QVariant boldText(const QString& words) const;

private:
    torvane::identity::test::ManualClock clock_;
    torvane::identity::test::ManualScheduler scheduler_;
    torvane::identity::test::FakeAnalyticsClient client_;
    QTemporaryDir dir_;
    torvane::identity::UserDefaults defaults_;
    torvane::identity::NativeAnalytics analytics_;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        // The last file's probe goes first: it unhooks the analytics this one hooks in.
        probe_.reset();
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("MessagesTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace messages_views_test
