// The Home peek on the test desktop, on the real Home model and the stand-in host, with one
// just-in-time suggestion listed, for the desktop test to read and press its card through the
// accessibility bus and for pictures of it. Prints "ready" once the peek is made, "home" each
// time it asks for the Home window and "sent <chat id>" when its composer sent a chat into the
// dock. Lines on standard input:
//   open          opens the peek under the pointer and answers "open"
//   peeking       answers "peeking <true|false>"
//   draft <text>  sets the Home's draft and answers "draft"
//   zoom <factor> sets the card's zoom and answers "zoom"
//   shot <path>   saves a picture of the peek's panel there and answers "shot saved"
//   frame         answers "frame <x> <y> <width> <height>" of the peek's panel on the screen
//   grip          answers "grip <x> <y>", a point of the composer row's drag area on the screen

#include "Torvane/home/log/HomeLog.h"
#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "tests/Torvane/home/HomeHarness.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QRegion>
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <iostream>
#include <string>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(Torvane_Home_PeekPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    using namespace torvane;
    using namespace torvane::home::testing;

    HomeHarness harness;
    contracts::JustInTimeSuggestion suggestion;
    suggestion.id = "jit-1";
    suggestion.title = "Reply to Sam about the venue";
    suggestion.message = "Sam asked twice whether Thursday still works for everyone.";
    harness.setRightNow({suggestion});

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    home::peek::HomePeek peek;
    peek.setEngine(&engine);
    peek.setModel(harness.model.get());
    // With TORVANE_PEEK_GROWN_PICTURE set, the panel grown to the Home's frame is pictured as it
    // hands over to the Home window, before it fades.
    peek.onShowWindow = [&peek] {
        const auto grown = qEnvironmentVariable("TORVANE_PEEK_GROWN_PICTURE");
        if (auto* panel = peek.panel(); panel && panel->isVisible() && !grown.isEmpty()) {
            panel->grabWindow().save(grown);
        }
        std::cout << "home" << std::endl;
    };

    // The card, once the first open made it.
    const auto card = [&peek]() -> QQuickItem* {
        auto* panel = peek.panel();
        if (!panel) {
            return nullptr;
        }
        const auto items = panel->contentItem()->childItems();
        for (auto* item : items) {
            if (item->objectName() == QLatin1String("peekCard")) {
                return item;
            }
        }
        return nullptr;
    };
    bool watching = false;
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
            peek.ask(false);
            if (auto* shown = card(); shown && !watching) {
                watching = true;
                auto* log = qobject_cast<home::HomeLog*>(shown->property("log").value<QObject*>());
                if (log) {
                    QObject::connect(log, &home::HomeLog::sentFromPeek, &app,
                                     [](const QString& chatID) {
                                         std::cout << "sent " << chatID.toStdString() << std::endl;
                                     });
                }
            }
            std::cout << "open" << std::endl;
        } else if (command == "peeking") {
            std::cout << "peeking " << (peek.isPeeking() ? "true" : "false") << std::endl;
        } else if (command == "draft") {
            harness.model->setDraft(argument);
            std::cout << "draft" << std::endl;
        } else if (command == "zoom") {
            if (auto* shown = card()) {
                shown->setProperty("zoom", QString::fromStdString(argument).toDouble());
            }
            // Answers once the panel has taken the card's new height and drawn it.
            auto* settle = new QTimer(&app);
            QObject::connect(settle, &QTimer::timeout, &app, [&peek, settle] {
                auto* panel = peek.panel();
                if (panel && std::abs(panel->height() - peek.peekHeight()) >= 1) {
                    return;
                }
                settle->deleteLater();
                if (!panel) {
                    std::cout << "zoom" << std::endl;
                    return;
                }
                QObject::connect(
                    panel, &QQuickWindow::frameSwapped, panel,
                    [] { std::cout << "zoom" << std::endl; }, Qt::SingleShotConnection);
                panel->update();
            });
            settle->start(50);
        } else if (command == "frame") {
            const QRect f = peek.panel() ? peek.panel()->geometry() : QRect();
            std::cout << "frame " << f.x() << " " << f.y() << " " << f.width() << " " << f.height()
                      << std::endl;
        } else if (command == "grip") {
            // In the row's margin before the close button, halfway up the row.
            const QRect f = peek.panel() ? peek.panel()->geometry() : QRect();
            std::cout << "grip " << f.x() + 4 << " "
                      << f.y() + f.height() - int(peek.composerHeight() / 2) << std::endl;
        } else if (command == "mask") {
            // Whether the panel is translucent, and whether its cut takes in its top left
            // corner and its middle (a panel with no cut takes in both).
            auto* panel = peek.panel();
            const QRegion mask = panel ? panel->mask() : QRegion();
            const QRect all = panel ? QRect(QPoint(), panel->size()) : QRect();
            const auto has = [&](QPoint p) { return mask.isEmpty() || mask.contains(p); };
            std::cout << "mask " << (panel && panel->translucent() ? 1 : 0) << " "
                      << (has(all.topLeft()) ? 1 : 0) << " " << (has(all.center()) ? 1 : 0)
                      << std::endl;
        } else if (command == "shot") {
            auto* panel = peek.panel();
            const bool saved = panel && panel->grabWindow().save(QString::fromStdString(argument));
            std::cout << "shot " << (saved ? "saved" : "failed") << std::endl;
        }
    });
    std::cout << "ready" << std::endl;
    return app.exec();
}
