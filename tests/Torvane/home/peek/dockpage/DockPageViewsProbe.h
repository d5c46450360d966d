#pragma once
// The dock page view tests' handle on the world around the view (QML singleton `Probe` of
// module DockPageTest): the Home and the dock's models on the stand-in host, the chats the host
// holds, the Home's loading, and where pictures go.

#include "tests/Torvane/home/peek/DockPageHarness.h"

#include <QDir>
#include <QQmlEngine>
#include <QStringList>
#include <memory>

namespace dock_page_views_test {

using namespace torvane::home;
using namespace torvane::home::testing;

class Probe : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE QObject* home() { return owned(harness().model.get()); }
    Q_INVOKABLE QObject* dock() { return owned(harness().dock.get()); }
    // The host holds these chats, the first the newest; the rail lists them by its rules.
    Q_INVOKABLE void hold(const QStringList& ids) {
        std::vector<std::string> list;
        for (const auto& id : ids) {
            list.push_back(id.toStdString());
        }
        harness().hold(list);
    }
    // Starts the Home's load, which runs until the host has answered.
    Q_INVOKABLE void load() { load_.emplace(harness().model->load()); }
    // The folder feature is on, and its "all chats" hook counts its calls.
    Q_INVOKABLE void foldersOn() {
        auto& model = *harness().model;
        model.folders.enabled = [] { return true; };
        model.folders.showAllChats = [this] { ++allChats_; };
    }
    Q_INVOKABLE int allChats() const { return allChats_; }
    Q_INVOKABLE void showDock() { harness().model->setShowsDock(true); }
    Q_INVOKABLE QString lastAction() {
        const auto actions = harness().chat.recorded("ui_action");
        if (actions.empty()) {
            return {};
        }
        const auto& last = actions.back();
        return QString::fromStdString(std::string(last.at("controlId").as_string()) + " on " +
                                      std::string(last.at("surface").as_string()));
    }
    // Where to save the picture `name`: build/screenshots/home-dock-<name>.png.
    Q_INVOKABLE QString picturePath(const QString& name) const {
        const auto dir = qEnvironmentVariable("TORVANE_SCREENSHOTS");
        if (dir.isEmpty()) {
            return {};
        }
        QDir().mkpath(dir);
        return dir + "/home-dock-" + name + ".png";
    }

private:
    template <class T>
    QObject* owned(T* object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    }
    DockPageHarness& harness() {
        if (!harness_) {
            harness_ = std::make_unique<DockPageHarness>();
        }
        return *harness_;
    }
    std::unique_ptr<DockPageHarness> harness_;
    std::optional<torvane::identity::AppTask<void>> load_;
    int allChats_ = 0;
};

class Setup : public QObject {
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) {
        engine->addImportPath(QStringLiteral(":/qt/qml"));
        probe_ = std::make_unique<Probe>();
        qmlRegisterSingletonInstance("DockPageTest", 1, 0, "Probe", probe_.get());
    }
    void cleanupTestCase() { probe_.reset(); }

private:
    std::unique_ptr<Probe> probe_;
};

} // namespace dock_page_views_test
