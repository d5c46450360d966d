// A small Home window on the real Home model and the stand-in host, for the keyboard and
// accessibility test on the test desktop: the list toolbar with its search bar, the listed
// chats, the chat toolbar and the chat pane, the Home keys and the Home's menus. Lines on
// standard input ask for the Home's state:
//   open        answers "open <the open item's id, or none>"
//   hidden <id> answers "hidden <id> <true|false>"
//   deleting    answers "deleting <the item awaiting the delete confirmation, or none>"
//   search      answers "search <the search text>"
//   openchat <id> opens that item and answers "openchat <id>"
//   shot <path>  saves a picture of the window there and answers "shot saved"
//   focus       answers "focus <the class and name of the object with the keyboard focus>"

#include "Torvane/home/data/HomeNavigation.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <iostream>
#include <string>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

namespace {

constexpr const char* window = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Torvane.Home
import Torvane.Kit
import HomeHost

ApplicationWindow {
    id: window
    title: "Home Desktop"
    width: 1100
    height: 700
    visible: true

    menuBar: MenuBar {
        AppMenu { id: editMenu; title: "Edit" }
        AppMenu { id: chatMenu; title: "Chat" }
    }
    HomeMenuItems { menu: editMenu; commands: commands }
    HomeMenuItems { menu: chatMenu; commands: commands }
    HomeMenuCommands {
        id: commands
        model: Host.home
        home: window.active ? Host.home : null
    }
    HomeNavigation {
        id: navigation
        model: Host.home
    }
    HomeKeys {
        model: Host.home
        window: window
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        ColumnLayout {
            Layout.preferredWidth: 560
            Layout.maximumWidth: 560
            Layout.fillHeight: true
            HomeListToolbar {
                Layout.fillWidth: true
                model: Host.home
                searchFocusRequest: navigation.searchFocusRequest
            }
            ListView {
                objectName: "homeList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: Host.home.log
                Accessible.role: Accessible.List
                Accessible.name: "Home"
                delegate: ItemDelegate {
                    required property string itemId
                    required property string title
                    width: ListView.view.width
                    text: title
                    highlighted: Host.home.selectedID === itemId && Host.home.showsThread
                    focusPolicy: Qt.NoFocus
                    Accessible.role: Accessible.ListItem
                    Accessible.name: title
                    Accessible.selected: highlighted
                    Accessible.onPressAction: Host.home.openThreadOf(itemId)
                    onClicked: Host.home.openThreadOf(itemId)
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            HomeChatToolbar {
                Layout.fillWidth: true
                model: Host.home
                splitWidth: window.width
                appearsActive: window.active
            }
            HomeChatPane {
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: Host.home
                chats: Host.chats
                appearsActive: window.active
                replyFocusRequest: navigation.replyFocusRequest
            }
        }
    }
}
)";

class Host : public QObject {
    Q_OBJECT
    Q_PROPERTY(torvane::home::HomeModel* home MEMBER home CONSTANT)
    Q_PROPERTY(torvane::chat::ChatModel* chats MEMBER chats CONSTANT)

public:
    torvane::home::HomeModel* home = nullptr;
    torvane::chat::ChatModel* chats = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    using namespace torvane::home::testing;
    // The host holds the chats, so that archiving and deleting them reach its store.
    std::vector<Chat> records;
    std::vector<ChatSummary> chats;
    for (const char* id : {"a", "b", "c"}) {
        auto record = chatRecord(id, {});
        record.title = std::string("Chat ") + id;
        records.push_back(record);
        auto s = chatSummary(id);
        s.title = record.title;
        s.shortLabel.reset();
        chats.push_back(s);
    }
    HomeHarness harness(holding(records));
    harness.chat.pushSnapshot(stateOf(chats));
    Host host;
    host.home = harness.model.get();
    host.chats = harness.chat.model.get();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    qmlRegisterSingletonInstance("HomeHost", 1, 0, "Host", &host);
    engine.loadData(window);
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    auto& model = *harness.model;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        const auto space = line.find(' ');
        const std::string command = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        if (command == "open") {
            const auto open = torvane::home::HomeNavigation::openChat(model);
            std::cout << "open " << (open ? open->id : "none") << std::endl;
        } else if (command == "hidden") {
            std::cout << "hidden " << argument << " "
                      << (model.chat().isHidden(argument) ? "true" : "false") << std::endl;
        } else if (command == "deleting") {
            std::cout << "deleting " << (model.deleting() ? model.deleting()->id : "none")
                      << std::endl;
        } else if (command == "focus") {
            auto* focus = QGuiApplication::focusObject();
            std::cout << "focus " << (focus ? focus->metaObject()->className() : "none") << " "
                      << (focus ? focus->objectName().toStdString() : "") << std::endl;
        } else if (command == "openchat") {
            model.openThreadOf(QString::fromStdString(argument));
            std::cout << "openchat " << argument << std::endl;
        } else if (command == "shot") {
            // A picture of the window as it is drawn now, for a person to look at.
            auto* shown = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
            const bool saved = shown && shown->grabWindow().save(QString::fromStdString(argument));
            std::cout << "shot " << (saved ? "saved" : "failed") << std::endl;
        } else if (command == "search") {
            std::cout << "search " << model.searchText() << std::endl;
        }
    });
    std::cout << "ready" << std::endl;
    return app.exec();
}

#include "HomeDesktopHost.moc"
