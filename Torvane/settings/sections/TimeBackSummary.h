#pragma once
// The time-back page's figures from the chats: the saved minutes and the runs that saved them,
// over the entries of every chat summary the chat model holds (none before its first
// snapshot), counted again whenever the summaries change. `minutes` and `runs` notify only
// when they really change. GUI thread only.

#include "Torvane/chat/ChatModel.h"
#include "Torvane/settings/sections/TimeBackContent.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvane::settings {

class TimeBackSummary : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::chat::ChatModel* chats READ chats WRITE setChats NOTIFY chatsChanged)
    Q_PROPERTY(qint64 minutes READ minutes NOTIFY summaryChanged)
    Q_PROPERTY(qint64 runs READ runs NOTIFY summaryChanged)

public:
    explicit TimeBackSummary(QObject* parent = nullptr);

    chat::ChatModel* chats() const { return chats_; }
    void setChats(chat::ChatModel* chats);
    qint64 minutes() const { return summary_.minutes; }
    qint64 runs() const { return summary_.runs; }

signals:
    void chatsChanged();
    void summaryChanged();

private:
    void recount();

    QPointer<chat::ChatModel> chats_;
    TimeBackContent::Summary summary_;
};

} // namespace torvane::settings
