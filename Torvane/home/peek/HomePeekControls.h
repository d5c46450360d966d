#pragma once
// What the peek card's controls do in the controller, each as the user's action on the "home"
// surface when the peek has a Home model: the close button closes the peek ("HomePeek.close";
// nothing while the walkthrough locks the draft), the open button opens the Home
// ("HomePeek.expand"), which grows an open peek into the Home window. The card's composer also
// loads the Home when it comes on screen.
//
// GUI thread only.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvane::chat {
class ChatModel;
}

namespace torvane::home::peek {

class HomePeek;

class HomePeekControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::peek::HomePeek* peek READ peek WRITE setPeek NOTIFY peekChanged)
    // The chat model of the peek's Home model, whose analytics hear of the composer's sends.
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats NOTIFY chatsChanged)

public:
    explicit HomePeekControls(QObject* parent = nullptr);

    HomePeek* peek() const { return peek_; }
    void setPeek(HomePeek* peek);
    chat::ChatModel* chats() const;

    Q_INVOKABLE void close();
    Q_INVOKABLE void open();
    // Loads the Home model's lists, as the Home window does when it comes on screen.
    Q_INVOKABLE void appeared();

signals:
    void peekChanged();
    void chatsChanged();

private:
    void userAction(const char* controlID, void (HomePeek::*perform)());

    QPointer<HomePeek> peek_;
    QMetaObject::Connection modelWatch_;
};

} // namespace torvane::home::peek
