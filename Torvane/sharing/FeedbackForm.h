#pragma once
// The feedback form of one request: what the user writes, the category, whether the task
// worked, whether the request's attachment goes along, and the thank-you state after Send; the
// heading, the placeholder and the sentence that says what is sent; when Send is possible. Its
// appearance and an unsent leaving are reported once each (FeedbackSurvey).
//
// A form answers one request for its whole life: the window makes a new form for every newly
// opened request. Every property notifies only on a real change. GUI thread only.

#include "Torvane/kit/FeedbackRequests.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace torvane::sharing {

class FeedbackForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The store whose current request the form answers; set once, when the form is made.
    Q_PROPERTY(
        torvane::sharing::FeedbackRequests* store READ store WRITE setStore NOTIFY requestChanged)
    Q_PROPERTY(QString requestID READ requestID NOTIFY requestChanged)
    Q_PROPERTY(QString shown READ shown NOTIFY requestChanged)
    Q_PROPERTY(bool hasChat READ hasChat NOTIFY requestChanged)
    // "chat", "message" or empty without an attachment.
    Q_PROPERTY(QString attachmentKind READ attachmentKind NOTIFY requestChanged)
    Q_PROPERTY(QString attachmentText READ attachmentText NOTIFY requestChanged)
    Q_PROPERTY(QString attachmentLabel READ attachmentLabel NOTIFY requestChanged)
    Q_PROPERTY(bool isAboutProblem READ isAboutProblem NOTIFY requestChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY requestChanged)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)

    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString outcome READ outcome WRITE setOutcome NOTIFY outcomeChanged)
    Q_PROPERTY(bool includesAttachment READ includesAttachment WRITE setIncludesAttachment NOTIFY
                   includesAttachmentChanged)
    Q_PROPERTY(bool sent READ sent NOTIFY sentChanged)
    // Under the text: its length against the limit once the limit nears, or that a paste was
    // shortened to the limit; empty otherwise.
    Q_PROPERTY(QString lengthNote READ lengthNote NOTIFY lengthNoteChanged)

    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString disclosure READ disclosure NOTIFY disclosureChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    // The pickers' rows: [{label, value}].
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(QVariantList outcomes READ outcomes CONSTANT)

public:
    static constexpr int textLimit = 4000;
    // The length shows from here on.
    static constexpr int textNearLimit = 3600;

    explicit FeedbackForm(QObject* parent = nullptr);
    ~FeedbackForm() override;

    FeedbackRequests* store() const { return store_; }
    // Takes the store's current request, once.
    void setStore(FeedbackRequests* store);
    // The request to answer, for a form made in code; the store then is the process's own
    // unless one was set.
    void setRequest(FeedbackRequest request);
    const std::optional<FeedbackRequest>& request() const { return request_; }

    QString requestID() const;
    QString shown() const;
    bool hasChat() const { return request_ && request_->chatID; }
    QString attachmentKind() const;
    QString attachmentText() const;
    QString attachmentLabel() const;
    bool isAboutProblem() const { return request_ && request_->isAboutProblem(); }
    QString placeholder() const;
    bool available() const;

    QString text() const { return text_; }
    void setText(const QString& text);
    QString category() const { return category_; }
    void setCategory(const QString& category);
    QString outcome() const { return outcome_; }
    void setOutcome(const QString& outcome);
    bool includesAttachment() const { return includesAttachment_; }
    void setIncludesAttachment(bool includes);
    bool sent() const { return sent_; }
    QString lengthNote() const { return lengthNote_; }

    QString title() const;
    QString disclosure() const;
    bool canSend() const;
    static QVariantList categories();
    static QVariantList outcomes();

    // The form came on screen; reported once.
    Q_INVOKABLE void appeared();
    // The form left the screen (its window closed, or a newer request's form took its place);
    // reported once, and only while the report was not sent.
    Q_INVOKABLE void disappeared();
    // The buttons, each a user action of the "app" surface. Send does nothing while canSend is
    // false; Done and Cancel only report themselves (the window closes).
    Q_INVOKABLE void send();
    Q_INVOKABLE void done();
    Q_INVOKABLE void cancel();

    // "Sends " + the list of what goes along + "." and what does not.
    static QString disclosureOf(bool shows, std::optional<FeedbackRequest::Attachment::Kind> kind);

signals:
    void requestChanged();
    void availableChanged();
    void textChanged();
    void categoryChanged();
    void outcomeChanged();
    void includesAttachmentChanged();
    void sentChanged();
    void lengthNoteChanged();
    void titleChanged();
    void disclosureChanged();
    void canSendChanged();

private:
    FeedbackRequests& requests() const { return store_ ? *store_ : FeedbackRequests::shared(); }
    identity::NativeAnalytics& analytics() const;
    void watchAvailability();
    void updateCanSend();
    void setLengthNote(int length, bool shortened);

    QPointer<FeedbackRequests> store_;
    QMetaObject::Connection availability_;
    std::optional<FeedbackRequest> request_;
    QString text_;
    QString lengthNote_;
    QString category_ = QStringLiteral("problem");
    QString outcome_ = QStringLiteral("unspecified");
    bool includesAttachment_ = true;
    bool sent_ = false;
    bool canSend_ = false;
    bool appeared_ = false;
    bool ended_ = false;
};

} // namespace torvane::sharing
