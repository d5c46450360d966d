// A window holding the composer as an owner embeds it, for the desktop test to read and press
// through the accessibility bus: the files given as arguments start attached, each send is
// written to standard output as "sent <attachment count> <text>", and each change of whether a
// send is allowed as "canSend true" or "canSend false".

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QStringList>

Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

class Output : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE void canSend(bool can) {
        std::printf("canSend %s\n", can ? "true" : "false");
        std::fflush(stdout);
    }
    Q_INVOKABLE void sent(int files, const QString& text) {
        std::printf("sent %d %s\n", files, qPrintable(text));
        std::fflush(stdout);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    Output output;
    QStringList files = app.arguments().mid(1);
    engine.setInitialProperties({{QStringLiteral("files"), files},
                                 {QStringLiteral("output"), QVariant::fromValue(&output)}});
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import Torvane.Chat

ApplicationWindow {
    required property var files
    required property var output
    title: "Composer"
    width: 520
    height: 300
    visible: true

    ComposerAttachmentList { id: list }

    ChatComposer {
        id: composer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        placeholder: "Reply"
        attachments: list
        onSend: output.sent(list.count, text)
        onCanSendChanged: output.canSend(canSend)
        Component.onCompleted: add(files)
    }
}
)");
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "ComposerHost.moc"
