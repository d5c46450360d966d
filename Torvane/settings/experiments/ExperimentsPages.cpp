#include "Torvane/settings/experiments/ExperimentsPages.h"

#include "Torvane/settings/SettingsPages.h"

#include <QUrl>

namespace torvane::settings::experiments {

void registerPages() {
    SettingsPages::setDestinationPage(
        QStringLiteral("interactions"),
        QUrl(QStringLiteral(
            "qrc:/qt/qml/Torvane/Settings/Experiments/InteractionPlaygroundView.qml")));
}

} // namespace torvane::settings::experiments
