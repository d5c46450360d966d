#pragma once
// What the privacy exclusions editor decides, kept out of QML: the typed text, the installed
// apps it suggests, whether "Add" may be pressed, and what a submission excludes (the best
// matching installed app, else the trimmed text as a website). The list itself lives in the
// runtime host; the editor changes it only through the privacy model, and every user action
// runs inside an analytics action of the editor's surface.
//
// GUI thread only.

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/KeyedRowsModel.h"
#include "Torvane/permissions/PrivacyModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace torvane::permissions {

class PrivacyExclusionsEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        torvane::permissions::PrivacyModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    // The text in the field; each change clears the model's error.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    // The installed apps the text matches: {"id", "name", "icon"}.
    Q_PROPERTY(torvane::kit::KeyedRowsModel* suggestions READ suggestions CONSTANT)
    // "Add" may be pressed: the trimmed text is not empty.
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY draftChanged)
    Q_PROPERTY(QString fieldHelp READ fieldHelp CONSTANT)

public:
    explicit PrivacyExclusionsEditor(QObject* parent = nullptr);

    PrivacyModel* model() const { return model_; }
    void setModel(PrivacyModel* model);
    const QString& surface() const { return surface_; }
    void setSurface(const QString& surface);
    const QString& draft() const { return draft_; }
    void setDraft(const QString& draft);
    kit::KeyedRowsModel* suggestions() const { return suggestions_.get(); }
    bool canAdd() const { return !draft_.trimmed().isEmpty(); }
    QString fieldHelp() const;

    // Excludes `app` when given, else the best match of the text, else the text as a website.
    // Nothing for blank text or while a save runs. On success the field empties and asks for
    // the focus.
    void submit(std::optional<PrivacyInstalledApp> app);

    // The user's actions.
    Q_INVOKABLE void add();
    Q_INVOKABLE void chooseApp(const QString& id);
    Q_INVOKABLE void submitFromField() { submit(std::nullopt); }
    Q_INVOKABLE void remove(const QString& entryID);
    Q_INVOKABLE void retry();

signals:
    void modelChanged();
    void surfaceChanged();
    void draftChanged();
    // A successful add: the view puts the focus back into the field.
    void focusField();

private:
    identity::NativeAnalytics& analytics() const;
    void act(const char* control, const std::function<void()>& perform);
    void resuggest();

    QPointer<PrivacyModel> model_;
    QString surface_ = QStringLiteral("settings");
    QString draft_;
    std::unique_ptr<kit::KeyedRowsModel> suggestions_;
    QMetaObject::Connection appsWatch_;
    QMetaObject::Connection snapshotWatch_;
};

} // namespace torvane::permissions
