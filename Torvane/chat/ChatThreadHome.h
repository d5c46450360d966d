#pragma once
// What the Home keeps for the threads it shows and adds to their rows: the item's own sources of
// rows (its runs and revisions, a run the user has just asked for, the times the chat went to the
// phone), each thread's reply draft, files and open edit, the entry an open thread should reveal,
// the user's first name and the item's mark, and the analytics the thread reports to.
//
// The Home's library builds on this one, so the Home model hands a thread what it knows through
// this class, which the Home derives once; a thread without it has the chat model's rows only and
// keeps its draft with its owner.
//
// GUI thread only.

#include "Torvane/chat/ChatThreadRows.h"
#include "Torvane/chat/ComposerAttachment.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <vector>

namespace torvane::identity {
class NativeAnalytics;
}

namespace torvane::chat {

class ChatThreadHome : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Home model provides what it keeps for its threads.")

public:
    struct Edit {
        std::string messageID;
        std::string text;
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    using QObject::QObject;

    // Adds the rows the Home knows of for `sources.itemID`: the sent-to-phone times, the
    // revisions with their runs and a requested run. An item the Home does not hold adds none.
    virtual void addSources(ChatThreadSources& sources) const = 0;

    virtual std::string draft(const std::string& itemID) const = 0;
    virtual void setDraft(const std::string& itemID, std::string text) = 0;
    virtual std::vector<ComposerAttachment> attachments(const std::string& itemID) const = 0;
    virtual void setAttachments(const std::string& itemID,
                                std::vector<ComposerAttachment> attachments) = 0;
    virtual std::optional<Edit> edit(const std::string& itemID) const = 0;
    // Opens the edit of a message (replacing any other of the thread), or changes its text.
    virtual void setEdit(const std::string& itemID, Edit edit) = 0;
    virtual void cancelEditing(const std::string& itemID) = 0;
    // Both start their work and return at once; what happens shows through the models.
    virtual void reply(const std::string& itemID) = 0;
    virtual void sendEdit(const std::string& itemID) = 0;

    // The message or row id the open thread should reveal and highlight, and the request (a new
    // value each time) to expand the run activity of that entry.
    virtual std::optional<std::string> entryID() const = 0;
    virtual std::optional<QUuid> expansionRequest() const = 0;
    virtual std::optional<std::string> firstName() const = 0;
    // The symbol of the item's own mark beside the agent's rows.
    virtual std::string symbol(const std::string& itemID) const = 0;
    // The words of a one-line event, as the Home's log says them.
    virtual std::string words(ChatRowEcho echo) const = 0;

    virtual identity::NativeAnalytics& analytics() const = 0;
    // Seconds of uptime: how long a thread was open and in front.
    virtual double uptime() const = 0;
    // Waits on the continuous clock: how long a revealed entry stays highlighted.
    virtual runtime::TimerSource& timers() const = 0;

signals:
    // The item's rows may have changed (runs, revisions, requests, phone times).
    void sourcesChanged();
    void draftsChanged();
    void editingChanged();
    void entryChanged();
    void firstNameChanged();
};

} // namespace torvane::chat
