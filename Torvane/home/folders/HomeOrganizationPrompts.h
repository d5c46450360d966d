#pragma once
// The folder questions the Home asks while the folder model holds a prompt: the name of a new
// folder, a folder's new name and whether to remove a folder as an alert, a folder's description
// as a sheet. It never decides when to ask: it shows the model's prompt, carries the answer to
// the model and clears the prompt when the question closes. The name field starts empty, or with
// the folder's name for a rename, each time another prompt comes.
//
// GUI thread only.

#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace torvane::home {

namespace HomeOrganizationPromptTexts {
// What the alert of a prompt says; the sheet's prompt has no alert.
struct Alert {
    std::string title;
    std::string message;
    // A name field with a confirm button ("Create" or "Rename"), else the removal's buttons.
    bool asksName = false;
    std::string confirm;
    friend bool operator==(const Alert&, const Alert&) = default;
};
std::optional<Alert> alert(const HomeOrganization& folders,
                           const std::optional<organization::Prompt>& prompt);
// The chats filed in the folder by the book in force.
std::int64_t chatsIn(const HomeOrganization& folders, const std::string& folderID);
// What the name field says of the typed name: whether Create or Rename takes it as typed (a
// name of nothing but spaces, or one past the folder names' limit, is not taken), and a line
// that says why not, or what a name already in use does.
struct NameCheck {
    bool accepted = false;
    std::string note;
    friend bool operator==(const NameCheck&, const NameCheck&) = default;
};
NameCheck checkName(const HomeOrganization& folders, const organization::Prompt& prompt,
                    const std::string& name);
// Carries out a prompt with the typed name: makes, renames, describes or removes. A folder
// made from the sidebar (no chat) becomes the Home's scope.
void commit(HomeOrganization& folders, const organization::Prompt& prompt, const std::string& name);
} // namespace HomeOrganizationPromptTexts

class HomeOrganizationPromptsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    Q_PROPERTY(bool alertShown READ alertShown NOTIFY promptChanged)
    Q_PROPERTY(bool sheetShown READ sheetShown NOTIFY promptChanged)
    Q_PROPERTY(QString promptID READ promptID NOTIFY promptChanged)
    Q_PROPERTY(QString title READ title NOTIFY promptChanged)
    Q_PROPERTY(QString message READ message NOTIFY promptChanged)
    Q_PROPERTY(bool asksName READ asksName NOTIFY promptChanged)
    Q_PROPERTY(QString confirmText READ confirmText NOTIFY promptChanged)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString removeText READ removeText CONSTANT)
    Q_PROPERTY(QString dontAskText READ dontAskText CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool nameAccepted READ nameAccepted NOTIFY nameCheckChanged)
    Q_PROPERTY(QString nameNote READ nameNote NOTIFY nameCheckChanged)
    // "Don't ask again" is checked while removals no longer ask.
    Q_PROPERTY(bool dontAsk READ dontAsk WRITE setDontAsk NOTIFY dontAskChanged)
    // The described folder's id, its description and the sheet's texts.
    Q_PROPERTY(QString describing READ describing NOTIFY promptChanged)
    Q_PROPERTY(QString description READ description NOTIFY promptChanged)
    Q_PROPERTY(QString describeTitle READ describeTitle CONSTANT)
    Q_PROPERTY(QString describePlaceholder READ describePlaceholder CONSTANT)
    Q_PROPERTY(QString describeSave READ describeSave CONSTANT)

public:
    explicit HomeOrganizationPromptsState(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);

    bool alertShown() const { return alert_.has_value(); }
    bool sheetShown() const;
    QString promptID() const;
    QString title() const;
    QString message() const;
    bool asksName() const { return alert_ && alert_->asksName; }
    QString confirmText() const;
    QString placeholder() const { return QStringLiteral("Folder name"); }
    QString removeText() const;
    QString dontAskText() const;
    QString name() const { return name_; }
    void setName(const QString& name);
    bool nameAccepted() const { return nameCheck_.accepted; }
    QString nameNote() const { return QString::fromStdString(nameCheck_.note); }
    bool dontAsk() const;
    void setDontAsk(bool dontAsk);
    QString describing() const;
    QString description() const;
    QString describeTitle() const;
    QString describePlaceholder() const;
    QString describeSave() const;

    // "Create" or "Rename": the prompt carried out with the name; the name is emptied. A name
    // that is not accepted changes nothing, and false says so (the question stays).
    Q_INVOKABLE bool commit();
    // "Remove".
    Q_INVOKABLE void remove();
    // "Save" of the sheet.
    Q_INVOKABLE void saveDescription(const QString& text);
    // The alert or the sheet closed, by any of its buttons or Escape: the prompt it showed goes
    // (a prompt the other one shows by then stays).
    Q_INVOKABLE void alertClosed();
    Q_INVOKABLE void sheetClosed();

signals:
    void organizationChanged();
    void promptChanged();
    void nameChanged();
    void nameCheckChanged();
    void dontAskChanged();

private:
    void promptMoved();
    void recheckName();

    QPointer<HomeOrganization> organization_;
    std::optional<HomeOrganizationPromptTexts::Alert> alert_;
    std::optional<std::string> lastID_;
    QString name_;
    HomeOrganizationPromptTexts::NameCheck nameCheck_;
    bool dontAsk_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace torvane::home
