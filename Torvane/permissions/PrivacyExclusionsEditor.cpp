#include "Torvane/permissions/PrivacyExclusionsEditor.h"

namespace torvane::permissions {

PrivacyExclusionsEditor::PrivacyExclusionsEditor(QObject* parent)
    : QObject(parent)
    , suggestions_(
          std::make_unique<kit::KeyedRowsModel>(QList<QByteArray>{"id", "name", "iconSource"})) {}

void PrivacyExclusionsEditor::setModel(PrivacyModel* model) {
    if (model_ == model) {
        return;
    }
    disconnect(appsWatch_);
    disconnect(snapshotWatch_);
    model_ = model;
    if (model_) {
        // New apps or a changed list (an app excluded meanwhile) change the suggestions.
        appsWatch_ = connect(model_, &PrivacyModel::installedAppsChanged, this,
                             &PrivacyExclusionsEditor::resuggest);
        snapshotWatch_ = connect(model_, &PrivacyModel::snapshotChanged, this,
                                 &PrivacyExclusionsEditor::resuggest);
    }
    emit modelChanged();
    resuggest();
}

void PrivacyExclusionsEditor::setSurface(const QString& surface) {
    if (surface_ != surface) {
        surface_ = surface;
        emit surfaceChanged();
    }
}

void PrivacyExclusionsEditor::setDraft(const QString& draft) {
    if (draft_ == draft) {
        return;
    }
    draft_ = draft;
    if (model_) {
        model_->clearError();
    }
    emit draftChanged();
    resuggest();
}

QString PrivacyExclusionsEditor::fieldHelp() const {
    return QStringLiteral(
        "Choose an installed app, or enter a website such as example.com and press Return.");
}

identity::NativeAnalytics& PrivacyExclusionsEditor::analytics() const {
    return model_ ? model_->analytics() : identity::NativeAnalytics::shared();
}

void PrivacyExclusionsEditor::act(const char* control, const std::function<void()>& perform) {
    analytics().action(control, surface_.toStdString(), {}, perform);
}

void PrivacyExclusionsEditor::resuggest() {
    QList<QVariantMap> rows;
    if (model_) {
        for (const auto& app : model_->appSuggestions(draft_.toStdString())) {
            auto icon = model_->icon(app);
            rows << QVariantMap{{"id", QString::fromStdString(app.id)},
                                {"name", QString::fromStdString(app.name)},
                                {"iconSource", icon ? icon->toString() : QString()}};
        }
    }
    suggestions_->update(std::move(rows));
}

void PrivacyExclusionsEditor::submit(std::optional<PrivacyInstalledApp> app) {
    const auto text = draft_.trimmed().toStdString();
    if (text.empty() || !model_ || model_->isSaving()) {
        return;
    }
    if (!app) {
        auto matches = model_->appSuggestions(draft_.toStdString());
        if (!matches.empty()) {
            app = matches.front();
        }
    }
    QPointer<PrivacyExclusionsEditor> self(this);
    QPointer<PrivacyModel> model(model_);
    analytics().task([self, model, app, text]() -> identity::AppTask<void> {
        if (!model) {
            co_return;
        }
        auto added = app ? model->addApp(*app) : model->addWebsite(text);
        const bool ok = co_await added;
        if (ok && self) {
            self->setDraft(QString());
            emit self->focusField();
        }
    });
}

void PrivacyExclusionsEditor::add() {
    act("PrivacyExclusions.add", [this] { submit(std::nullopt); });
}

void PrivacyExclusionsEditor::chooseApp(const QString& id) {
    if (!model_) {
        return;
    }
    for (const auto& app : model_->appSuggestions(draft_.toStdString())) {
        if (QString::fromStdString(app.id) == id) {
            act("PrivacyExclusions.choose_app", [this, app] { submit(app); });
            return;
        }
    }
}

void PrivacyExclusionsEditor::remove(const QString& entryID) {
    if (!model_ || !model_->snapshot()) {
        return;
    }
    for (const auto& entry : model_->snapshot()->entries) {
        if (entry.excluded && QString::fromStdString(PrivacyModel::id(entry)) == entryID) {
            QPointer<PrivacyModel> model(model_);
            act("PrivacyExclusions.remove", [this, model, entry] {
                analytics().task([model, entry]() -> identity::AppTask<void> {
                    if (model) {
                        auto removed = model->removeEntry(entry);
                        co_await removed;
                    }
                });
            });
            return;
        }
    }
}

void PrivacyExclusionsEditor::retry() {
    QPointer<PrivacyModel> model(model_);
    act("PrivacyExclusions.retry", [this, model] {
        analytics().task([model]() -> identity::AppTask<void> {
            if (model) {
                auto loaded = model->load();
                co_await loaded;
            }
        });
    });
}

} // namespace torvane::permissions

#include "moc_PrivacyExclusionsEditor.cpp"
