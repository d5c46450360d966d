#include "Torvane/overlays/dock/AmbientDockRailState.h"

#include "Torvane/chat/ChatModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/suggestions/SuggestionsModel.h"

namespace torvane::overlays {

AmbientDockRailState::AmbientDockRailState(QObject* parent)
    : QObject(parent) {}

QString AmbientDockRailState::hideShortcut() {
    return QString::fromUtf8(AmbientDockLayout::hideShortcut);
}

QString AmbientDockRailState::hideHint() {
    return QStringLiteral("Press Super twice to show or hide the dock");
}

void AmbientDockRailState::setModel(AmbientDockModel* model) {
    if (model == model_) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    model_ = model;
    if (model) {
        const auto changes = [this] { emit changed(); };
        for (const auto signal :
             {&AmbientDockModel::labelFontSizeChanged, &AmbientDockModel::isRepositioningChanged,
              &AmbientDockModel::hoveredItemIDChanged, &AmbientDockModel::pinnedItemIDChanged,
              &AmbientDockModel::isRailHoveredChanged, &AmbientDockModel::isCardHoveredChanged,
              &AmbientDockModel::isCardAwayChanged, &AmbientDockModel::itemsChanged,
              &AmbientDockModel::placementChanged, &AmbientDockModel::metricsChanged}) {
            connections_.push_back(connect(model, signal, this, changes));
        }
        // The rows' titles set the label column; their pill states the dismiss controls.
        auto* rows = model->itemList();
        const auto rowsChanged = [this] {
            emit changed();
            bump();
        };
        connections_.push_back(connect(rows, &QAbstractItemModel::rowsInserted, this, rowsChanged));
        connections_.push_back(connect(rows, &QAbstractItemModel::rowsRemoved, this, rowsChanged));
        connections_.push_back(connect(rows, &QAbstractItemModel::rowsMoved, this, rowsChanged));
        connections_.push_back(connect(rows, &QAbstractItemModel::dataChanged, this, rowsChanged));
        connections_.push_back(connect(rows, &QAbstractItemModel::modelReset, this, rowsChanged));
        const auto states = [this] { bump(); };
        auto& suggestions = model->home().suggestions();
        for (const auto signal : {&suggestions::SuggestionsModel::snapshotChanged,
                                  &suggestions::SuggestionsModel::listChanged,
                                  &suggestions::SuggestionsModel::executionRequestsChanged,
                                  &suggestions::SuggestionsModel::actionChanged}) {
            connections_.push_back(connect(&suggestions, signal, this, states));
        }
        connections_.push_back(
            connect(&model->home().chat(), &chat::ChatModel::threadsChanged, this, states));
    }
    emit modelChanged();
    emit changed();
    bump();
}

void AmbientDockRailState::bump() {
    // Many changes in one turn move the revision once.
    if (bumpScheduled_) {
        return;
    }
    bumpScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            bumpScheduled_ = false;
            ++revision_;
            emit revisionChanged();
        },
        Qt::QueuedConnection);
}

bool AmbientDockRailState::isLeft() const {
    return model_ && overlays::isLeft(model_->placement().corner);
}

bool AmbientDockRailState::isTop() const {
    return model_ && overlays::isTop(model_->placement().corner);
}

bool AmbientDockRailState::showsIconLabels() const {
    return model_ && model_->showsIconLabels();
}

bool AmbientDockRailState::showsHideRow() const {
    return model_ && model_->showsHideRow();
}

int AmbientDockRailState::itemCount() const {
    return model_ ? static_cast<int>(model_->items().size()) : 0;
}

double AmbientDockRailState::labelFontSize() const {
    return model_ ? model_->labelFontSize() : 13;
}

double AmbientDockRailState::rowHeight() const {
    return model_ ? model_->rowHeight() : dockRowHeight(labelFontSize());
}

double AmbientDockRailState::labelContentWidth() const {
    return model_ ? model_->labelContentWidth() : 0;
}

double AmbientDockRailState::labelIconGap() const {
    return model_ ? model_->labelIconGap() : 2;
}

double AmbientDockRailState::askInkShift() const {
    return model_ ? model_->askInkShift() : 0;
}

double AmbientDockRailState::openPanelHeight() const {
    return model_ ? model_->openPanelSize().height : 0;
}

double AmbientDockRailState::foldedDockHeight() const {
    return model_ ? model_->dockHeight(model_->metrics().placedVisibleFrame.value_or(Rect{}), false)
                  : 0;
}

double AmbientDockRailState::openDockHeight() const {
    return model_ ? model_->dockHeight(model_->metrics().placedVisibleFrame.value_or(Rect{}), true)
                  : 0;
}

QVariantMap AmbientDockRailState::dismissal(const QString& itemID) const {
    QVariantMap out{{QStringLiteral("label"), QString()}, {QStringLiteral("enabled"), false}};
    if (!model_) {
        return out;
    }
    const auto id = itemID.toStdString();
    for (const auto& row : model_->items()) {
        if (row.id() != id) {
            continue;
        }
        const auto state = model_->state(row);
        if (state.dismissal() == PillState::Dismissal::rejectSuggestion) {
            out[QStringLiteral("label")] = QStringLiteral("Reject suggestion");
        } else if (state.railDismissalVersion()) {
            out[QStringLiteral("label")] = QStringLiteral("Hide activity");
        }
        out[QStringLiteral("enabled")] = state.canDismiss();
        break;
    }
    return out;
}

} // namespace torvane::overlays

#include "moc_AmbientDockRailState.cpp" // NOLINT(bugprone-suspicious-include)
