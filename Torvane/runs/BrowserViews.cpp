#include "Torvane/runs/BrowserViews.h"

namespace torvane::runs {

BrowserSetupState::BrowserSetupState(QObject* parent)
    : QObject(parent) {}

std::string BrowserSetupState::status(const contracts::BrowserConnectionSnapshot& connection) {
    if (connection.state != contracts::BrowserConnectionState::ready) {
        return "Not connected now. Torvane opens Chrome when a task needs it.";
    }
    if (connection.profiles.size() < 2) {
        return "Connected.";
    }
    return "Connected in " + std::to_string(connection.profiles.size()) +
           " Chrome profiles. New tasks start in the one you used last.";
}

void BrowserSetupState::setModel(BrowserModel* model) {
    if (model_ == model) {
        return;
    }
    if (model_) {
        QObject::disconnect(model_, nullptr, this, nullptr);
    }
    model_ = model;
    if (model) {
        for (auto signal :
             {&BrowserModel::snapshotChanged, &BrowserModel::isLoadingChanged,
              &BrowserModel::installedChanged, &BrowserModel::connectionErrorChanged}) {
            QObject::connect(model, signal, this, &BrowserSetupState::changed);
        }
    }
    emit changed();
}

bool BrowserSetupState::granted() const {
    return model_ && model_->isInstalled();
}

bool BrowserSetupState::busy() const {
    return model_ && model_->isLoading();
}

bool BrowserSetupState::showsStatus() const {
    return model_ && model_->snapshot() && model_->isInstalled();
}

QString BrowserSetupState::statusText() const {
    return showsStatus() ? QString::fromStdString(status(model_->snapshot()->connection))
                         : QString();
}

QString BrowserSetupState::error() const {
    return model_ ? model_->connectionErrorText() : QString();
}

void BrowserSetupState::install() {
    if (!model_ || busy()) {
        return;
    }
    QPointer<BrowserModel> model = model_;
    model_->analytics().action("PermissionsView.request", "settings", {{"permission", title}},
                               [model] {
                                   model->analytics().task([model]() -> identity::AppTask<void> {
                                       if (model) {
                                           auto connected = model->connect();
                                           co_await connected;
                                       }
                                   });
                               });
}

void BrowserSetupState::appeared() {
    if (model_) {
        model_->load();
    }
}

} // namespace torvane::runs

#include "moc_BrowserViews.cpp" // NOLINT(bugprone-suspicious-include)
