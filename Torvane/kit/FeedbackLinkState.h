#pragma once
// What a "Share feedback" link decides: whether it shows (only while analytics is configured,
// since a report travels as analytics events), the request it opens, and the one report of the
// error it stands beside. An error link tells analytics "error_shown" when it comes on screen
// and whenever its text changes, once per process for each source, chat and text.
//
// The link's chat is the one its request names, else the chat of the view it sits in, which
// that view passes down (`chatID`).
//
// GUI thread only.

#include "Torvane/kit/FeedbackRequests.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <set>
#include <string>

namespace torvane::sharing {

class FeedbackLinkState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    // The text on screen the feedback is about; empty for none.
    Q_PROPERTY(QString shown READ shown WRITE setShown NOTIFY inputChanged)
    // The chat of the surrounding view; empty for none.
    Q_PROPERTY(QString chatID READ chatID WRITE setChatID NOTIFY inputChanged)
    // The call site that placed the link ("Module/File.qml") and its line.
    Q_PROPERTY(QString fileID READ fileID WRITE setFileID NOTIFY inputChanged)
    Q_PROPERTY(int line READ line WRITE setLine NOTIFY inputChanged)
    // "error" beside an error text, "slow" in the slow-task prompt.
    Q_PROPERTY(QString trigger READ trigger WRITE setTrigger NOTIFY inputChanged)
    // The link is on screen.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY inputChanged)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)

public:
    explicit FeedbackLinkState(QObject* parent = nullptr);

    // The store the link opens into; the process's own unless a test sets one.
    FeedbackRequests& store() const { return store_ ? *store_ : FeedbackRequests::shared(); }
    void setStore(FeedbackRequests* store);

    QString shown() const { return shown_; }
    void setShown(const QString& shown);
    QString chatID() const { return chatID_; }
    void setChatID(const QString& chatID);
    QString fileID() const { return fileID_; }
    void setFileID(const QString& fileID);
    int line() const { return line_; }
    void setLine(int line);
    QString trigger() const { return trigger_; }
    void setTrigger(const QString& trigger);
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool onScreen);
    bool available() const { return store().available(); }

    // The request the link stands for (its chat left to open()).
    FeedbackRequest request() const;
    // The user pressed the link: the request, with the surrounding chat unless it names its own,
    // goes to the store inside the user action "FeedbackLink.open".
    Q_INVOKABLE void open();

    // The error texts reported so far in this process, as their keys.
    static const std::set<std::string>& reported();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void inputChanged();
    void availableChanged();

private:
    template <class T>
    void setInput(T& field, const T& value);
    void reportShown();

    QPointer<FeedbackRequests> store_;
    QMetaObject::Connection availability_;
    QString shown_;
    QString chatID_;
    QString fileID_;
    int line_ = 0;
    QString trigger_ = QStringLiteral("error");
    bool onScreen_ = true;
    bool complete_ = false;
};

} // namespace torvane::sharing
