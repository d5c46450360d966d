// A window with one message text, for reading it from outside as screen readers and agents
// do. Links it opens are written to standard output ("opened <what> <target>") instead of
// reaching the desktop. "ready" follows the first frame.

#include "Torvane/kit/MessageLinks.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)

namespace {

using torvane::platform::workspace::LaunchRequest;
using torvane::platform::workspace::Workspace;

class PrintingWorkspace final : public Workspace {
public:
    QCoro::Task<bool> openURL(std::string url) override { co_return say("openURL", url); }
    QCoro::Task<bool> openFile(std::string path) override { co_return say("openFile", path); }
    QCoro::Task<bool> reveal(std::string path) override { co_return say("reveal", path); }
    std::optional<std::string> applicationPath(std::string_view) const override {
        return std::nullopt;
    }
    bool isRunning(std::string_view) const override { return false; }
    QCoro::Task<void> launch(LaunchRequest) override { co_return; }

private:
    static bool say(const char* what, const std::string& target) {
        std::printf("opened %s %s\n", what, target.c_str());
        std::fflush(stdout);
        return true;
    }
};

const char* view = R"qml(
import QtQuick
import QtQuick.Window
import Torvane.Messages

Window {
    title: "Message text"
    visible: true
    width: 520
    height: 420
    color: "#1c1c1f"
    SelectableText {
        x: 16
        y: 16
        width: 488
        labelColor: "#f2f2f4"
        secondaryLabelColor: "#a1a1aa"
        codeBackgroundColor: "#3a3a40"
        linkColor: "#6ea8ff"
        separatorColor: "#55555c"
        markdown: "# Quarterly numbers\n\nHello **there**, see [the site](https://example.com/a) and `code`.\n\n1. First step\n2. Second step with a longer line that wraps onto the next line of the view\n   - a nested point\n\n| Item | Q1 | Change |\n|:-|-:|:-:|\n| Line one | 1000 | +2% |\n| Line two |\n\n> A quoted note\n\n```\nprint(42)\n```"
    }
}
)qml";

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    torvane::messages::MessageLinks::shared().setWorkspace(std::make_unique<PrintingWorkspace>());
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    engine.loadData(view);
    auto* window = engine.rootObjects().isEmpty()
                       ? nullptr
                       : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        return 1;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [] {
            static bool said = false;
            if (said) {
                return;
            }
            said = true;
            std::printf("ready\n");
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
    return QGuiApplication::exec();
}
